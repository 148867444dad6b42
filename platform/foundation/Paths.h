// Paths: the app's sandbox on disk. One data directory (from --data-dir; default
// $XDG_DATA_HOME/finlive or ~/.local/share/finlive) holding Documents, Library,
// Library/Caches, Library/Preferences and tmp, created on first use. Any thread
// (setDataDir only at start-up or in tests).
#pragma once

#include <string>

namespace platform {

class Paths {
  public:
    static std::string dataDir();
    // Sets the data directory (start-up, tests); the folders are created. "" goes back to
    // the default. Returns the previous setting ("" when none was chosen yet).
    static std::string setDataDir(const std::string& dir);

    static std::string documents();    // <data>/Documents
    static std::string library();      // <data>/Library
    static std::string caches();       // <data>/Library/Caches
    static std::string preferences();  // <data>/Library/Preferences
    static std::string tmp();          // <data>/tmp
    // dir + "/" + name.
    static std::string join(const std::string& dir, const std::string& name);
};

}  // namespace platform
