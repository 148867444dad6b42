#include "core/store/DamagedFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/foundation/Log.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kJournals[] = {"-wal", "-shm"};
// The name's end of a damaged file set aside for good.
constexpr const char* kSetAside = ".failed";

bool present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// 0 when nothing has the name (a name too long for the folder is nobody's), EEXIST when
// something has, else why it cannot be told.
int lookUp(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return EEXIST;
    return errno == ENOENT || errno == ENAMETOOLONG ? 0 : errno;
}

// The longest name of an entry of the folder.
size_t longestName(const fs::path& folder) {
    const long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? size_t(longest) : size_t(NAME_MAX);
}

bool regularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Renames without ever replacing what has the new name: 0, or the error (EEXIST when the name
// is taken).
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot say so itself: the name is looked at first (one process at a
    // time has the data folder).
    if (present(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// The decimal number one above `n`.
std::string increment(std::string n) {
    for (size_t i = n.size(); i-- > 0;) {
        if (n[i] != '9') {
            ++n[i];
            return n;
        }
        n[i] = '0';
    }
    return "1" + n;
}

}  // namespace

bool DamagedFiles::lower(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

std::string DamagedFiles::nameOf(const std::string& number, bool toCarry) const {
    return file_ + ".damaged" + (number == "0" ? std::string() : "." + number) +
           (toCarry ? ".carry" : "");
}

std::vector<DamagedFiles::Entry> DamagedFiles::list() const {
    std::vector<Entry> out;
    const fs::path path(file_);
    const std::string prefix = path.filename().string() + ".damaged";
    std::error_code ec;
    for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        name.erase(0, prefix.size());
        Entry e;
        e.path = it->path().string();
        if (name.size() >= 6 && name.compare(name.size() - 6, 6, ".carry") == 0) {
            e.toCarry = true;
            name.resize(name.size() - 6);
        } else if (name.size() >= 7 && name.compare(name.size() - 7, 7, kSetAside) == 0) {
            e.setAside = true;
            name.resize(name.size() - 7);
        }
        if (name.empty()) {
            e.number = "0";
        } else {
            // ".N": digits without a leading zero (a name this program gives).
            if (name[0] != '.' || name.size() < 2 || name[1] == '0' ||
                name.find_first_not_of("0123456789", 1) != std::string::npos)
                continue;
            e.number = name.substr(1);
        }
        struct stat st {};
        if (::lstat(e.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            e.regular = true;
            e.identity = {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                          int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
        }
        out.push_back(std::move(e));
    }
    // Of one number: the carried file, the waiting one, the one set aside.
    auto rank = [](const Entry& e) { return e.setAside ? 2 : e.toCarry ? 1 : 0; };
    std::sort(out.begin(), out.end(), [&](const Entry& a, const Entry& b) {
        return a.number != b.number ? lower(a.number, b.number) : rank(a) < rank(b);
    });
    return out;
}

platform::Result<std::string> DamagedFiles::moveAside() const {
    const std::vector<Entry> kept = list();
    const size_t longest = longestName(fs::path(file_).parent_path());
    // Whether each name of the number fits in the folder (the longest is that of a journal of
    // "<file>.damaged.N.carry").
    auto fits = [&](const std::string& number) {
        return fs::path(nameOf(number, true) + "-wal").filename().string().size() <= longest;
    };
    // The number after the highest taken, so that the numbers go on telling the files' age: of
    // a name too long to be followed (one planted there), after the highest that can be; when
    // the numbers after it are too long too, the lowest free number.
    std::string number = "0";
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (!fits(increment(it->number))) continue;
        number = increment(it->number);
        break;
    }
    bool fromLowest = false;
    for (;;) {
        int rc = fits(number) ? 0 : ENAMETOOLONG;
        const std::string target = nameOf(number, true);
        // A free number: no name of it (a file set aside for good among them), nor a journal
        // file of one, is there.
        for (const std::string& name :
             {nameOf(number, false), nameOf(number, false) + kSetAside, target})
            for (const char* side : {"", "-wal", "-shm"})
                if (rc == 0) rc = lookUp(name + side);
        if (rc == 0) rc = renameNoReplace(file_, target);
        if (rc == EEXIST) {
            number = increment(number);
            continue;
        }
        if (rc == ENAMETOOLONG && !fromLowest) {
            fromLowest = true;
            number = "0";
            continue;
        }
        if (rc == ENAMETOOLONG)
            return platform::Status::Error("no name short enough for a damaged file");
        if (rc != 0) return platform::Status::Error(std::strerror(rc));
        for (const char* side : kJournals) {
            const std::string from = file_ + side;
            if (!present(from) || renameNoReplace(from, target + side) == 0) continue;
            platform::log("message database: " + from + " removed: it cannot go with " + target);
            std::error_code ec;
            fs::remove(from, ec);
        }
        return target;
    }
}

platform::Status DamagedFiles::markCarried(const Entry& entry) const {
    if (!entry.toCarry || !entry.regular) return platform::Status::OK();
    const std::string done = nameOf(entry.number, false);
    if (const int rc = renameNoReplace(entry.path, done); rc != 0)
        return platform::Status::Error(std::strerror(rc));
    for (const char* side : kJournals)
        if (regularFile(entry.path + side)) (void)renameNoReplace(entry.path + side, done + side);
    return platform::Status::OK();
}

int DamagedFiles::numberFree(const std::string& number, const std::string& except) const {
    for (const std::string& name :
         {nameOf(number, false), nameOf(number, false) + kSetAside, nameOf(number, true)}) {
        for (const char* side : {"", "-wal", "-shm"}) {
            if (name == except) continue;
            if (const int rc = lookUp(name + side); rc != 0) return rc;
        }
    }
    return 0;
}

platform::Result<std::string> DamagedFiles::setAside(const Entry& entry) const {
    if (!entry.toCarry || !entry.regular) return platform::Status::Error("not a file to carry");
    const size_t longest = longestName(fs::path(file_).parent_path());
    auto fits = [&](const std::string& number) {
        return fs::path(nameOf(number, false) + kSetAside + "-wal").filename().string().size() <=
               longest;
    };
    // Its own number while nothing else has a name of it; else the lowest free one.
    std::string number = entry.number;
    bool fromLowest = false;
    for (int tries = 0;; ++tries) {
        int rc = fits(number) ? numberFree(number, fromLowest ? "" : entry.path) : ENAMETOOLONG;
        const std::string aside = nameOf(number, false) + kSetAside;
        if (rc == 0) rc = renameNoReplace(entry.path, aside);
        if (rc == 0) {
            for (const char* side : kJournals)
                if (regularFile(entry.path + side))
                    (void)renameNoReplace(entry.path + side, aside + side);
            return aside;
        }
        if ((rc == EEXIST || rc == ENAMETOOLONG) && !fromLowest) {
            fromLowest = true;
            number = "0";
            continue;
        }
        if (rc == EEXIST && tries < 100000) {
            number = increment(number);
            continue;
        }
        return platform::Status::Error(std::strerror(rc));
    }
}

void DamagedFiles::remove(const Entry& entry) const {
    if (!entry.regular || !regularFile(entry.path)) return;
    ::unlink(entry.path.c_str());
    for (const char* side : kJournals)
        if (regularFile(entry.path + side)) ::unlink((entry.path + side).c_str());
}
