/*
 * Resolves one data directory and derives the sandbox folders from it. The setting is a string
 * behind a mutex, filled in on the first dataDir() call; the folder getters join onto it on each
 * call, so they follow a later setDataDir. createFolders runs with that mutex held and so must not
 * call dataDir() or the getters.
 */
#include "platform/foundation/Paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/foundation/Files.h"

namespace platform {

namespace {

std::mutex g_mu;
std::string g_dataDir;

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A variable that is set but empty counts as unset.
    if (xdg && *xdg) return std::string(xdg) + "/finlive";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/finlive";
    return std::filesystem::temp_directory_path().string() + "/finlive";
}

// The data folder is the owner's alone, also when an earlier run left it open to others.
void createFolders(const std::string& root) {
    Files::createDirectories(root);
    ::chmod(root.c_str(), 0700);
    for (const char* sub : {"Documents", "Library/Caches", "Library/Preferences", "tmp"}) {
        Files::createDirectories((std::filesystem::path(root) / sub).string());
    }
}

std::string sub(const char* name) {
    return Paths::join(Paths::dataDir(), name);
}

}  // namespace

std::string Paths::dataDir() {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_dataDir.empty()) {
        g_dataDir = defaultDataDir();
        createFolders(g_dataDir);
    }
    return g_dataDir;
}

std::string Paths::setDataDir(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_mu);
    std::string previous = g_dataDir;
    // Trailing slashes go, so "/data//" becomes "/data", while "/" alone stays.
    g_dataDir = dir;
    while (g_dataDir.size() > 1 && g_dataDir.back() == '/') g_dataDir.pop_back();
    // An empty setting creates nothing now; the next dataDir() picks the default and creates its
    // folders.
    if (!g_dataDir.empty()) createFolders(g_dataDir);
    return previous;
}

std::string Paths::documents() {
    return sub("Documents");
}
std::string Paths::library() {
    return sub("Library");
}
std::string Paths::caches() {
    return sub("Library/Caches");
}
std::string Paths::preferences() {
    return sub("Library/Preferences");
}
std::string Paths::tmp() {
    return sub("tmp");
}

// Adds a slash only where dir lacks one: "/a" and "/a/" with "b" both give "/a/b".
std::string Paths::join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace platform
