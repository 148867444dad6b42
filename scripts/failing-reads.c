/* A stand-in for a storage that fails to read, for trying the app by hand: loaded into a program
 * (LD_PRELOAD, see scripts/failing-reads), it makes every pread of a span of one file fail with
 * EIO, as a worn medium does. Nothing of it is part of the app.
 *
 *   FL_FAIL_READS_FILE   the file's name (its last component: "userMessage.sqlite.damaged.carry")
 *   FL_FAIL_READS_SPAN   the span of its bytes that fails, in per cent of its size ("40-60"), or,
 *                        with "b" after the numbers, in bytes ("4096-8192b")
 *   FL_FAIL_READS_EVERY  or instead: every Nth 4 KB block of it fails ("16")
 *
 * A read that touches a failing byte fails whole. Reads of other files are left as they are.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*pread_fn)(int, void*, size_t, off_t);

/* Whether the descriptor is of the file named, and its size. */
static int isTheFile(int fd, off_t* size) {
    const char* want = getenv("FL_FAIL_READS_FILE");
    if (!want || !*want) return 0;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    const char* name = strrchr(path, '/');
    name = name ? name + 1 : path;
    if (strcmp(name, want) != 0) return 0;
    struct stat st;
    if (fstat(fd, &st) != 0) return 0;
    *size = st.st_size;
    return 1;
}

/* Whether the bytes [offset, offset + length) of a file of `size` bytes touch a failing one. */
static int fails(off_t offset, size_t length, off_t size) {
    if (length == 0) return 0;
    const off_t end = offset + (off_t)length;
    const char* every = getenv("FL_FAIL_READS_EVERY");
    if (every && *every) {
        const long n = strtol(every, NULL, 10);
        if (n <= 0) return 0;
        for (off_t block = offset / 4096; block * 4096 < end; ++block)
            if (block % n == n - 1) return 1;
        return 0;
    }
    const char* span = getenv("FL_FAIL_READS_SPAN");
    if (!span || !*span) return 0;
    char* rest = NULL;
    const double from = strtod(span, &rest);
    if (!rest || *rest != '-') return 0;
    const double to = strtod(rest + 1, &rest);
    const int bytes = rest && *rest == 'b';
    const off_t first = bytes ? (off_t)from : (off_t)(size * from / 100.0);
    const off_t last = bytes ? (off_t)to : (off_t)(size * to / 100.0);
    return offset < last && end > first;
}

static ssize_t failing(pread_fn real, int fd, void* out, size_t length, off_t offset) {
    off_t size = 0;
    if (isTheFile(fd, &size) && fails(offset, length, size)) {
        errno = EIO;
        return -1;
    }
    return real(fd, out, length, offset);
}

ssize_t pread(int fd, void* out, size_t length, off_t offset) {
    static pread_fn real;
    if (!real) real = (pread_fn)dlsym(RTLD_NEXT, "pread");
    return failing(real, fd, out, length, offset);
}

ssize_t pread64(int fd, void* out, size_t length, off_t offset) {
    static pread_fn real;
    if (!real) real = (pread_fn)dlsym(RTLD_NEXT, "pread64");
    return failing(real, fd, out, length, offset);
}
