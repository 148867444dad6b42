// PlistFile: reading and writing the system's property-list files (the
// collected rooms, the categories, the unread counts) with the rules every
// one of them follows. Main thread.
//
// - A missing file reads as nothing; a damaged one is logged, moved aside
//   (kept beside the original as "<name>.damaged") and reads as nothing.
// - Writes are atomic: the new bytes are flushed to the disk before they
//   replace the old file, so a crash leaves one or the other (the rename
//   itself is left to the system to flush). A damaged file in the way is
//   moved aside first.
// - Property lists have no null: a JSON null inside a dictionary is left
//   out (it reads back as a missing key, which every reader treats alike)
//   and one inside an array is written as the empty text.
// - A file holds at most kMaxFileBytes, as a reply has its own cap: a value
//   that would make a bigger file (a hostile reply stored as it came) is not
//   written, and a bigger file is set aside like a damaged one, unread. Its
//   size is estimated before the property list is built, which takes many
//   times the file's size in memory.
#pragma once

#include <cstddef>
#include <string>

#include "platform/foundation/Value.h"

class PlistFile {
  public:
    static constexpr size_t kMaxFileBytes = 4u << 20;

    // The stored value, or None when the file is missing or damaged.
    static platform::Value read(const std::string& path);
    // True when the file was written.
    static bool write(const std::string& path, const platform::Value& value);
    // Deletes the file if it exists.
    static void remove(const std::string& path);
    // Renames a damaged file to "<path>.damaged" (or ".damaged.N").
    static void moveAside(const std::string& path);
};
