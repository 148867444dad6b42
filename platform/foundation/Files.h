// Files: small whole-file helpers used by the settings store, the credential store and
// the system's property-list files. Files and folders of the app's data are the owner's
// alone: files are created 0600 and folders 0700. Any thread.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace platform {

class Files {
  public:
    // What an atomic write waits for before it returns.
    enum class Sync {
        // The bytes and the new name are on the disk (the file and its folder are flushed).
        kFileAndName,
        // The bytes are on the disk before the rename, so a crash leaves the old or the new
        // file whatever the file system; the rename itself may be lost (the old file stays).
        kFile,
        // Nothing is flushed: the file system writes it back later. The ext4 and btrfs file
        // systems put a renamed file's bytes on the disk before a rename that replaces a file,
        // so a crash still leaves the old or the new file there.
        kNone,
    };

    [[nodiscard]] static Result<Bytes> readFile(const std::string& path);
    // Writes to a temporary file beside path ("<path>.tmp-<process id>", made new with mode,
    // never through a link or anything else found at that name), renames it over path and
    // flushes as `sync` says: readers see the old or the new content, never a mix. The
    // folder must exist.
    [[nodiscard]] static Status writeAtomically(const std::string& path, std::string_view bytes,
                                                unsigned mode = 0600,
                                                Sync sync = Sync::kFileAndName);
    [[nodiscard]] static Status writeAtomically(const std::string& path, const Bytes& bytes,
                                                unsigned mode = 0600,
                                                Sync sync = Sync::kFileAndName);
    // Flushes a file written earlier, and its folder, to the disk.
    [[nodiscard]] static Status flush(const std::string& path);
    // Opens a file for writing from its start ("wb"), or at its end with `append` ("ab");
    // a new file is created 0600. nullptr when it cannot be opened.
    [[nodiscard]] static std::FILE* openForWriting(const std::string& path, bool append = false);
    static bool exists(const std::string& path);
    // Removes a file or a whole folder; true when nothing is left there.
    static bool removeAll(const std::string& path);
    // Creates the folder and the missing ones above it, each 0700.
    static bool createDirectories(const std::string& path);
};

}  // namespace platform
