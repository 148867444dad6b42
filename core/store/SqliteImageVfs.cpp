#include "core/store/SqliteImageVfs.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/store/SqliteDb.h"

struct SqliteImageVfs::State {
    sqlite3_vfs vfs{};
    std::string name;
    std::shared_ptr<const SqliteFileImage> image;
    uint64_t budget = 0;
    uint64_t reads = 0;
    std::function<bool()> stop;
    bool stopped = false;
    std::string header;  // empty: the image's own

    // Takes a read of `bytes` from the budget; false when it may not be made.
    bool take(uint64_t bytes) {
        if (stopped || bytes > budget - std::min(budget, reads)) {
            reads = budget;
            return false;
        }
        if (stop && stop()) {
            stopped = true;
            return false;
        }
        reads += bytes;
        return true;
    }
    // The header as the connection reads it, over the bytes read at `offset`: the one set, and
    // a file in write-ahead journal mode read as one without (its journal's pages are in the
    // image already).
    void overlayHeader(char* bytes, uint64_t offset, size_t length) const {
        if (offset >= 100) return;
        const size_t end = size_t(std::min<uint64_t>(100, offset + length));
        for (size_t at = size_t(offset); at < end; ++at) {
            char& b = bytes[at - offset];
            if (at < header.size()) b = header[at];
            if ((at == 18 || at == 19) && b == 2) b = 1;
        }
    }
};

namespace {

struct ImageFile {
    sqlite3_file base;
    SqliteImageVfs::State* state;
};

SqliteImageVfs::State& stateOf(sqlite3_file* file) {
    return *reinterpret_cast<ImageFile*>(file)->state;
}

int imageClose(sqlite3_file*) {
    return SQLITE_OK;
}

// A page that cannot be read (a read of the file failed, or the file is shorter now) is a read
// error: SQLite takes the page for damaged.
int imageRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    SqliteImageVfs::State& s = stateOf(file);
    if (amount < 0 || offset < 0) return SQLITE_IOERR_READ;
    if (!s.take(uint64_t(amount))) return SQLITE_IOERR_READ;
    char* bytes = static_cast<char*>(out);
    const std::optional<size_t> got = s.image->copy(uint64_t(offset), bytes, size_t(amount));
    if (!got) {
        std::memset(bytes, 0, size_t(amount));
        return SQLITE_IOERR_READ;
    }
    s.overlayHeader(bytes, uint64_t(offset), *got);
    if (*got < size_t(amount)) {
        std::memset(bytes + *got, 0, size_t(amount) - *got);
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int imageWrite(sqlite3_file*, const void*, int, sqlite3_int64) {
    return SQLITE_READONLY;
}
int imageTruncate(sqlite3_file*, sqlite3_int64) {
    return SQLITE_READONLY;
}
int imageSync(sqlite3_file*, int) {
    return SQLITE_OK;
}
int imageFileSize(sqlite3_file* file, sqlite3_int64* size) {
    *size = sqlite3_int64(stateOf(file).image->size());
    return SQLITE_OK;
}
int imageLock(sqlite3_file*, int) {
    return SQLITE_OK;
}
int imageCheckReservedLock(sqlite3_file*, int* reserved) {
    *reserved = 0;
    return SQLITE_OK;
}
int imageFileControl(sqlite3_file*, int, void*) {
    return SQLITE_NOTFOUND;
}
int imageSectorSize(sqlite3_file*) {
    return 4096;
}
int imageDeviceCharacteristics(sqlite3_file*) {
    return 0;
}

// Version 1: no shared memory (never a write-ahead journal) and no pages handed over in place
// (SQLite reads each page into its own cache).
const sqlite3_io_methods kMethods = {
    1,
    imageClose,
    imageRead,
    imageWrite,
    imageTruncate,
    imageSync,
    imageFileSize,
    imageLock,
    imageLock,
    imageCheckReservedLock,
    imageFileControl,
    imageSectorSize,
    imageDeviceCharacteristics,
};

int vfsOpen(sqlite3_vfs* vfs, sqlite3_filename, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<ImageFile*>(file);
    f->base.pMethods = nullptr;
    // The image alone: no journal, no temporary file.
    if (!(flags & SQLITE_OPEN_MAIN_DB) || (flags & SQLITE_OPEN_READWRITE)) return SQLITE_CANTOPEN;
    f->state = static_cast<SqliteImageVfs::State*>(vfs->pAppData);
    f->base.pMethods = &kMethods;
    if (outFlags) *outFlags = flags;
    return SQLITE_OK;
}
int vfsDelete(sqlite3_vfs*, const char*, int) {
    return SQLITE_IOERR_DELETE;
}
int vfsAccess(sqlite3_vfs*, const char*, int, int* result) {
    *result = 0;  // nothing beside the image
    return SQLITE_OK;
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    if (size <= 0) return SQLITE_CANTOPEN;
    std::snprintf(out, size_t(size), "%s", name);
    return SQLITE_OK;
}
void* vfsDlOpen(sqlite3_vfs*, const char*) {
    return nullptr;
}
void vfsDlError(sqlite3_vfs*, int size, char* out) {
    if (size > 0) out[0] = '\0';
}
void (*vfsDlSym(sqlite3_vfs*, void*, const char*))(void) {
    return nullptr;
}
void vfsDlClose(sqlite3_vfs*, void*) {}
int vfsRandomness(sqlite3_vfs*, int size, char* out) {
    sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    return system->xRandomness(system, size, out);
}
int vfsSleep(sqlite3_vfs*, int microseconds) {
    sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    return system->xSleep(system, microseconds);
}
int vfsCurrentTime(sqlite3_vfs*, double* now) {
    sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    return system->xCurrentTime(system, now);
}
int vfsGetLastError(sqlite3_vfs*, int, char*) {
    return 0;
}

std::atomic<uint64_t> vfsCount{0};

}  // namespace

SqliteImageVfs::SqliteImageVfs(std::shared_ptr<const SqliteFileImage> image, uint64_t byteBudget,
                               std::function<bool()> stop)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.image = std::move(image);
    s.budget = byteBudget;
    s.stop = std::move(stop);
    s.name = "salvage-image-" + std::to_string(++vfsCount);
    sqlite3_vfs& v = s.vfs;
    v.iVersion = 1;
    v.szOsFile = int(sizeof(ImageFile));
    v.mxPathname = 512;
    v.zName = s.name.c_str();
    v.pAppData = &s;
    v.xOpen = vfsOpen;
    v.xDelete = vfsDelete;
    v.xAccess = vfsAccess;
    v.xFullPathname = vfsFullPathname;
    v.xDlOpen = vfsDlOpen;
    v.xDlError = vfsDlError;
    v.xDlSym = vfsDlSym;
    v.xDlClose = vfsDlClose;
    v.xRandomness = vfsRandomness;
    v.xSleep = vfsSleep;
    v.xCurrentTime = vfsCurrentTime;
    v.xGetLastError = vfsGetLastError;
    sqlite3_vfs_register(&v, 0);
}

SqliteImageVfs::~SqliteImageVfs() {
    sqlite3_vfs_unregister(&state_->vfs);
}

void SqliteImageVfs::setHeader(std::string header) {
    header.resize(std::min<size_t>(header.size(), 100));
    state_->header = std::move(header);
}

platform::Status SqliteImageVfs::open(sqlite3** db) {
    *db = nullptr;
    const int rc = sqlite3_open_v2(
        state_->name.c_str(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, state_->name.c_str());
    if (rc != SQLITE_OK) {
        sqlite3_close(*db);
        *db = nullptr;
        return sqliteStatus(rc);
    }
    sqlite3_db_config(*db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(*db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(*db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(*db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // No value is longer than the file it is read from, nor than a row of the app's.
    sqlite3_limit(
        *db, SQLITE_LIMIT_LENGTH,
        int(std::clamp<uint64_t>(state_->image->size(), 1024, SqliteLeafPages::kMaxRecordBytes)));
    // SQLite's cache of the file's pages stays small, whatever the file's size (its pages are
    // never mapped: the VFS has no xFetch).
    (void)sqlite3_exec(*db,
                       "PRAGMA temp_store = MEMORY; PRAGMA cell_size_check = ON;"
                       " PRAGMA cache_size = -2048; PRAGMA mmap_size = 0",
                       nullptr, nullptr, nullptr);
    return platform::Status::OK();
}

bool SqliteImageVfs::spent() const {
    return state_->stopped || state_->reads >= state_->budget;
}

bool SqliteImageVfs::stopped() const {
    return state_->stopped;
}

uint64_t SqliteImageVfs::budgetTaken() const {
    return state_->reads;
}
