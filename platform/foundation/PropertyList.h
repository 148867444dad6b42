// PropertyList: Value <-> property-list bytes (XML or binary) and files, on libplist.
// Plist dates read as Real seconds since 1970. Null and wrapped objects cannot be written
// (an error). A damaged file or buffer reads as an error, never a crash. Any thread.
#pragma once

#include <string>

#include "platform/foundation/Files.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace platform {

class PropertyList {
  public:
    enum class Format { Xml, Binary };

    // Either format (detected).
    [[nodiscard]] static Result<Value> parse(const Bytes& bytes);
    [[nodiscard]] static Result<Value> readFile(const std::string& path);
    [[nodiscard]] static Result<Bytes> write(const Value& v, Format format = Format::Xml);
    // Writes the file atomically (Files::writeAtomically, flushed as `sync` says).
    [[nodiscard]] static Status writeFile(const Value& v, const std::string& path,
                                          Format format = Format::Xml, unsigned mode = 0600,
                                          Files::Sync sync = Files::Sync::kFileAndName);
};

}  // namespace platform
