// UserDefaults: the settings store. One property-list file,
// <data>/Library/Preferences/finlive.plist, rewritten atomically. Changes are kept in memory
// and written once at the end of the main run loop's turn in which they were made (many
// changes in one turn cost one write, and the system flushes it to the disk later); the
// application writes and flushes them at once when it goes to the background and when it
// quits, and a store that goes away does the same with what it still holds. A
// damaged file is kept aside (renamed *.damaged-<unix time>) with a log line and the store
// starts empty. Main thread (calls are serialised, so other threads are safe).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

class UserDefaults {
  public:
    // The store of Paths::dataDir(), opened on first use.
    static UserDefaults& standardUserDefaults();
    // Drops the shared store so the next call reopens it (tests, a changed data dir).
    static void resetStandardUserDefaults();

    // A store on its own file.
    explicit UserDefaults(std::string path);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // A copy of the stored value (containers are new), None when missing.
    Value objectForKey(std::string_view key) const;
    // A String, or a number in decimal; else "".
    std::string stringForKey(std::string_view key) const;
    // A number, or a numeric text; else 0.
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    // A number, or a text like "YES"/"true"/"1"; else false.
    bool boolForKey(std::string_view key) const;
    Dict dictionaryForKey(std::string_view key) const;  // nullptr when not a dictionary
    List arrayForKey(std::string_view key) const;       // nullptr when not a list
    bool hasKey(std::string_view key) const;

    // Stores a deep copy; the file is written at the end of the turn. None or Null removes
    // the key. Nulls inside containers are left out (a property list cannot hold them).
    // Returns false when the value was refused (it is no property-list value) or the last
    // write of the file failed (the value stays in memory and is written again with the next
    // change).
    bool setObject(const Value& value, std::string_view key);
    bool setInteger(std::int64_t value, std::string_view key) {
        return setObject(Value(value), key);
    }
    bool setDouble(double value, std::string_view key) { return setObject(Value(value), key); }
    bool setBool(bool value, std::string_view key) { return setObject(Value(value), key); }
    bool removeObjectForKey(std::string_view key);
    // Changes already reach the file at the end of the turn: this only reports whether the
    // last write failed (false), as a change does.
    bool synchronize();
    // Writes the changes not yet written, and flushes the file to the disk, at once
    // (background, quit). True when that succeeded.
    bool writePendingChanges();
    // writePendingChanges() of the shared store, if it is open.
    static void writePendingChangesOfStandardUserDefaults();
    // Removes every key and the file itself.
    bool removePersistentDomain();
    // A copy of everything.
    Dict dictionaryRepresentation() const;
    const std::string& path() const { return path_; }

    struct Impl;

  private:
    // Notes a change (mutex held) and asks the main run loop for a write at the end of the
    // turn; the result for the caller.
    bool changedLocked();
    std::string path_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
