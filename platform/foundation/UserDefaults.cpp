/*
 * Keeps settings in memory as one dictionary and writes the whole of it to a property-list file.
 * Reads hand out copies, while changes mark the dictionary dirty and queue at most one write for
 * the end of the main loop's turn. Both the queued write and the immediate durable one go through
 * Impl::writeLocked, which must run with the store's mutex held. The queued call refers to Impl
 * weakly, so a store can be destroyed while a write is still queued. The shared store sits behind
 * a second mutex, taken before the store's own.
 */
#include "platform/foundation/UserDefaults.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

struct UserDefaults::Impl {
    explicit Impl(std::string p) : path(std::move(p)) {}

    const std::string path;
    // Guards the values, the flags and writeAsked. It is not recursive, so code that holds it must
    // not call a public method that locks it again.
    mutable std::mutex mu;
    Dict values = Dictionary::make();
    bool dirty = false;       // changes not yet in the file
    bool unflushed = false;   // the file was written but not flushed to the disk
    bool lastWriteOk = true;  // the last write succeeded
    // Alive while a write is asked for at the end of a turn: the call holds it, so it goes
    // when the call has run, or when a loop that goes away drops it unrun.
    std::weak_ptr<int> writeAsked;

    // Writes the values when they changed (mutex held). `durable`: the file is on the disk
    // when it returns (background, quit, close); otherwise the end of a turn writes it
    // atomically and leaves the flushing to the system, and a later durable call flushes it.
    bool writeLocked(bool durable) {
        // With nothing changed, only a durable call can still have work: an earlier end-of-turn
        // write may not have been flushed. A failed flush keeps unflushed set, so the next durable
        // call tries again.
        if (!dirty) {
            if (!durable || !unflushed) return true;
            Status s = Files::flush(path);
            if (s.isError()) log("Settings could not be flushed: " + s.message());
            unflushed = !s.isOk();
            return s.isOk();
        }
        auto slash = path.rfind('/');
        if (slash != std::string::npos) Files::createDirectories(path.substr(0, slash));
        Status s =
            PropertyList::writeFile(Value(values), path, PropertyList::Format::Xml, 0600,
                                    durable ? Files::Sync::kFileAndName : Files::Sync::kNone);
        // On failure dirty stays true, so the next change or durable call writes the full
        // dictionary again, and callers see the failure through lastWriteOk.
        lastWriteOk = s.isOk();
        if (!lastWriteOk) {
            log("Settings could not be written: " + s.message());
            return false;
        }
        dirty = false;
        unflushed = !durable;
        return true;
    }
};

namespace {

// Held while the shared store writes or is destroyed, both of which lock the store's own mutex.
// Code holding that inner mutex must therefore not ask for the shared store.
std::mutex g_mu;
std::unique_ptr<UserDefaults> g_standard;

// Copies v leaving out nulls (and None) at every level.
Value withoutNulls(const Value& v) {
    if (auto d = v.asDict()) {
        auto out = Dictionary::make();
        for (auto& e : *d) {
            if (!e.second.isNil()) out->setObject(withoutNulls(e.second), e.first);
        }
        return Value(out);
    }
    if (auto l = v.asList()) {
        auto out = Array::make();
        for (auto& e : *l) {
            if (!e.isNil()) out->addObject(withoutNulls(e));
        }
        return Value(out);
    }
    return v;
}

// Stops at the first null found, so setObject makes the second, filtered copy only for values that
// need it.
bool containsNull(const Value& v) {
    if (auto d = v.asDict()) {
        for (auto& e : *d) {
            if (e.second.isNil() || containsNull(e.second)) return true;
        }
    } else if (auto l = v.asList()) {
        for (auto& e : *l) {
            if (e.isNil() || containsNull(e)) return true;
        }
    }
    return false;
}

}  // namespace

UserDefaults& UserDefaults::standardUserDefaults() {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!g_standard) {
        g_standard =
            std::make_unique<UserDefaults>(Paths::join(Paths::preferences(), "finlive.plist"));
    }
    return *g_standard;
}

// Destroying the store writes its pending changes first. References obtained earlier from
// standardUserDefaults() are dangling afterwards.
void UserDefaults::resetStandardUserDefaults() {
    std::lock_guard<std::mutex> lock(g_mu);
    g_standard.reset();
}

void UserDefaults::writePendingChangesOfStandardUserDefaults() {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_standard) (void)g_standard->writePendingChanges();
}

UserDefaults::UserDefaults(std::string path)
    : path_(std::move(path)), impl_(std::make_shared<Impl>(path_)) {
    // A missing file is the normal first start: the store stays empty and nothing is logged.
    if (!Files::exists(path_)) return;
    auto v = PropertyList::readFile(path_);
    if (v.isOk() && v.value().isDict()) {
        impl_->values = v.value().asDict();
        return;
    }
    // The file is moved away before anything can be saved, since the next write goes to the same
    // path and would replace it.
    std::string aside =
        path_ + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    if (std::rename(path_.c_str(), aside.c_str()) == 0) {
        log("Settings file was damaged; kept as " + aside + ", starting with empty settings");
    } else {
        log("Settings file was damaged and could not be moved aside: " + path_);
    }
}

UserDefaults::~UserDefaults() {
    (void)writePendingChanges();
}

Value UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    // The copy is made under the lock. Returning the stored value itself would share its
    // containers, and the caller could then change settings without the mutex or the dirty mark.
    return impl_->values->objectForKey(key).deepCopy();
}

std::string UserDefaults::stringForKey(std::string_view key) const {
    Value v = objectForKey(key);
    if (v.isString()) return v.string();
    // A stored true reads as "1" here, because Bool counts as a number.
    if (v.isNumber()) return v.description();
    return std::string();
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    return objectForKey(key).integerValue();
}

double UserDefaults::doubleForKey(std::string_view key) const {
    return objectForKey(key).doubleValue();
}

bool UserDefaults::boolForKey(std::string_view key) const {
    return objectForKey(key).boolValue();
}

Dict UserDefaults::dictionaryForKey(std::string_view key) const {
    return objectForKey(key).asDict();
}

List UserDefaults::arrayForKey(std::string_view key) const {
    return objectForKey(key).asList();
}

bool UserDefaults::hasKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->values->hasKey(key);
}

bool UserDefaults::setObject(const Value& value, std::string_view key) {
    // Handled before the lock below is taken, because removeObjectForKey locks the same mutex.
    if (value.isNil()) return removeObjectForKey(key);
    if (value.isObject()) {
        log("Settings: refused to store an object that is not a property-list value under " +
            std::string(key));
        return false;
    }
    Value stored = value.deepCopy();
    if (containsNull(stored)) {
        log("Settings: null entries left out of the value stored under " + std::string(key));
        stored = withoutNulls(stored);
    }
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->values->setObject(std::move(stored), key);
    return changedLocked();
}

bool UserDefaults::removeObjectForKey(std::string_view key) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    // Removing an absent key is no change, so it queues no write and returns true whatever the
    // last write did.
    if (!impl_->values->hasKey(key)) return true;
    impl_->values->removeObjectForKey(key);
    return changedLocked();
}

bool UserDefaults::changedLocked() {
    impl_->dirty = true;
    // The queued call owns the token, so the token's life tells whether a request is pending.
    // Three changes in one turn queue one call: the first creates the token, the other two find it
    // alive and only set dirty.
    if (impl_->writeAsked.expired()) {
        auto asked = std::make_shared<int>(0);
        impl_->writeAsked = asked;
        std::weak_ptr<Impl> weak = impl_;
        RunLoop::main().atEndOfTurn([weak, asked] {
            if (auto impl = weak.lock()) {
                std::lock_guard<std::mutex> lock(impl->mu);
                // Cleared before writing, so a change made once the mutex is free queues a new
                // call even though this one still holds its token.
                impl->writeAsked.reset();
                (void)impl->writeLocked(false);
            }
        });
    }
    // Reports the last finished write, not the one just queued; a failure to save this change
    // shows only in a later result.
    return impl_->lastWriteOk;
}

bool UserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->lastWriteOk;
}

bool UserDefaults::writePendingChanges() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->writeLocked(true);
}

bool UserDefaults::removePersistentDomain() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->values->removeAllObjects();
    // With both flags cleared, a write already queued and the one in the destructor find nothing
    // to do and do not bring the file back.
    impl_->dirty = impl_->unflushed = false;
    return Files::removeAll(path_);
}

Dict UserDefaults::dictionaryRepresentation() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->values->deepCopy();
}

}  // namespace platform
