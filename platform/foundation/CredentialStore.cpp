/*
 * Keeps text credentials in a dictionary in memory, loaded once at construction and saved whole by
 * set and remove. Reads are answered from memory alone, so a change made to the file by other
 * means is not seen until the store is reopened. The instance mutex covers each change together
 * with its save; a separate global mutex covers creating and dropping the shared store.
 */
#include "platform/foundation/CredentialStore.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

namespace platform {

struct CredentialStore::Impl {
    mutable std::mutex mu;
    Dict values = Dictionary::make();
};

namespace {
std::mutex g_mu;
std::unique_ptr<CredentialStore> g_shared;
}  // namespace

CredentialStore& CredentialStore::shared() {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!g_shared) {
        g_shared = std::make_unique<CredentialStore>(
            Paths::join(Paths::library(), "Credentials/credentials.plist"));
    }
    return *g_shared;
}

// A reference obtained from shared() earlier dangles after this, so none may be held across a
// reset.
void CredentialStore::resetShared() {
    std::lock_guard<std::mutex> lock(g_mu);
    g_shared.reset();
}

CredentialStore::CredentialStore(std::string path)
    : path_(std::move(path)), impl_(std::make_unique<Impl>()) {
    // No file is a normal first start: the store begins empty and nothing is written until the
    // first set.
    if (!Files::exists(path_)) return;
    auto v = PropertyList::readFile(path_);
    if (v.isOk() && v.value().isDict()) {
        for (auto& e : *v.value().asDict()) {
            // Entries that are not text are left out here, so the next save drops them from the
            // file too.
            if (e.second.isString()) impl_->values->setObject(e.second, e.first);
        }
        return;
    }
    // Reached for an unreadable file and for one whose top value is not a dictionary. The rename
    // keeps the old bytes, which the next save would otherwise replace.
    std::string aside =
        path_ + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::rename(path_.c_str(), aside.c_str());
    warn("Credential file was damaged; moved aside, starting empty");
}

CredentialStore::~CredentialStore() = default;

bool CredentialStore::set(std::string_view key, std::string_view value) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->values->setObject(Value(value), key);
    // On failure the new value stays in memory and get still returns it.
    return writeLocked();
}

std::string CredentialStore::get(std::string_view key) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->values->stringForKey(key);
}

bool CredentialStore::has(std::string_view key) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->values->hasKey(key);
}

bool CredentialStore::remove(std::string_view key) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    if (!impl_->values->hasKey(key)) return true;
    impl_->values->removeObjectForKey(key);
    return writeLocked();
}

bool CredentialStore::clear() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->values->removeAllObjects();
    return Files::removeAll(path_);
}

// The caller must hold impl_->mu; std::mutex is not recursive, so locking again here would
// deadlock.
bool CredentialStore::writeLocked() {
    auto slash = path_.rfind('/');
    if (slash != std::string::npos) {
        std::string dir = path_.substr(0, slash);
        Files::createDirectories(dir);
        ::chmod(dir.c_str(), 0700);
    }
    Status s =
        PropertyList::writeFile(Value(impl_->values), path_, PropertyList::Format::Binary, 0600);
    if (s.isError()) {
        warn("Credentials could not be written: " + s.message());
        return false;
    }
    return true;
}

}  // namespace platform
