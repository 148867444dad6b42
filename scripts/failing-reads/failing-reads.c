/* failing-reads: an LD_PRELOAD library that makes the reads (pread) of chosen files fail as a
 * worn storage's do (EIO), to try by hand what the app does with a damaged store on such a
 * storage. Never part of the app: scripts/with-failing-reads builds and loads it.
 *
 * Which reads fail, from the environment:
 *   FL_FAILING_READS_SUFFIX  the files: those whose path ends so (e.g. ".carry"); none when unset
 *   FL_FAILING_READS_EVERY   with FL_FAILING_READS_PHASE (default 0): every read that touches a
 *                            4096-byte block b of such a file with b % EVERY == PHASE
 *   FL_FAILING_READS_FROM    with FL_FAILING_READS_TO: every read that touches the bytes from
 *                            FROM to TO percent of the file's size
 *   FL_FAILING_READS_LOG     a file to which the failed reads are counted at the end
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBlock = 4096, kFds = 4096 };

typedef ssize_t (*pread_fn)(int, void*, size_t, off_t);

/* What is known of an open file descriptor: which file, and whether it is one whose reads fail. */
static struct {
    ino_t inode;
    dev_t device;
    int known;
    int chosen;
} fds[kFds];

static unsigned long failed;

static unsigned long number(const char* name, unsigned long otherwise) {
    const char* v = getenv(name);
    return v && *v ? strtoul(v, NULL, 10) : otherwise;
}

static int chosen(int fd, const struct stat* st) {
    if (fd < 0 || fd >= kFds) return 0;
    if (fds[fd].known && fds[fd].inode == st->st_ino && fds[fd].device == st->st_dev)
        return fds[fd].chosen;
    const char* suffix = getenv("FL_FAILING_READS_SUFFIX");
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    int yes = 0;
    if (suffix && *suffix && n > 0) {
        path[n] = '\0';
        const size_t s = strlen(suffix);
        yes = (size_t)n >= s && strcmp(path + n - s, suffix) == 0;
    }
    fds[fd].inode = st->st_ino;
    fds[fd].device = st->st_dev;
    fds[fd].known = 1;
    fds[fd].chosen = yes;
    return yes;
}

static int fails(int fd, size_t count, off_t offset) {
    struct stat st;
    if (count == 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !chosen(fd, &st)) return 0;
    const uint64_t first = (uint64_t)offset / kBlock, last = ((uint64_t)offset + count - 1) / kBlock;
    const unsigned long every = number("FL_FAILING_READS_EVERY", 0);
    const unsigned long phase = number("FL_FAILING_READS_PHASE", 0);
    if (every > 0)
        for (uint64_t b = first; b <= last; ++b)
            if (b % every == phase) return 1;
    const char* from = getenv("FL_FAILING_READS_FROM");
    if (from && *from) {
        const uint64_t size = (uint64_t)st.st_size;
        const uint64_t begin = size * number("FL_FAILING_READS_FROM", 0) / 100;
        const uint64_t end = size * number("FL_FAILING_READS_TO", 100) / 100;
        if ((uint64_t)offset < end && begin < (uint64_t)offset + count) return 1;
    }
    return 0;
}

static ssize_t readOrFail(const char* name, int fd, void* out, size_t count, off_t offset) {
    static pread_fn next[2];
    const int which = strcmp(name, "pread") == 0 ? 0 : 1;
    if (!next[which]) next[which] = (pread_fn)dlsym(RTLD_NEXT, name);
    if (fails(fd, count, offset)) {
        __atomic_add_fetch(&failed, 1, __ATOMIC_RELAXED);
        errno = EIO;
        return -1;
    }
    return next[which](fd, out, count, offset);
}

ssize_t pread(int fd, void* out, size_t count, off_t offset) {
    return readOrFail("pread", fd, out, count, offset);
}

ssize_t pread64(int fd, void* out, size_t count, off_t offset) {
    return readOrFail("pread64", fd, out, count, offset);
}

__attribute__((destructor)) static void countFailed(void) {
    const char* log = getenv("FL_FAILING_READS_LOG");
    if (!log || !*log) return;
    FILE* f = fopen(log, "a");
    if (!f) return;
    fprintf(f, "%lu reads failed\n", failed);
    fclose(f);
}
