// CredentialStore: the secure store for session credentials ("Token", "LoginToken").
// A property-list file of texts, <data>/Library/Credentials/credentials.plist, created
// with mode 0600 (owner only) in a 0700 folder and rewritten atomically. Values are never
// logged. Any thread (calls are serialised).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class CredentialStore {
  public:
    static CredentialStore& shared();
    // Drops the shared store so the next call reopens it (tests, a changed data dir).
    static void resetShared();

    explicit CredentialStore(std::string path);
    ~CredentialStore();
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;

    // Stores value under key; false when the file could not be written.
    bool set(std::string_view key, std::string_view value);
    // The stored text, "" when none.
    std::string get(std::string_view key) const;
    bool has(std::string_view key) const;
    bool remove(std::string_view key);
    // Removes every credential and the file.
    bool clear();
    const std::string& path() const { return path_; }

  private:
    bool writeLocked();
    std::string path_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
