// Json: JSON text <-> Value (RapidJSON underneath).
// Parsing accepts any top-level value (fragments), keeps integral numbers as Integer
// (int64; larger ones as Real), other numbers as Real, texts as String and null as Null.
// Writing: compact, or pretty in the phone platform's manner (2-space indent, " : " between
// key and value, one entry per line; empty containers as {} and []); keys in insertion
// order; "/" is not escaped; non-ASCII text is written as UTF-8. Any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace platform {

class Json {
  public:
    // Error message: the parser's description and the byte offset.
    [[nodiscard]] static Result<Value> parse(std::string_view text);
    [[nodiscard]] static Result<Value> parse(const Bytes& bytes);
    // Fails for Data, wrapped objects and NaN/infinite numbers. Invalid UTF-8 in texts is
    // written as U+FFFD.
    [[nodiscard]] static Result<std::string> write(const Value& v);
    [[nodiscard]] static Result<std::string> writePretty(const Value& v);
};

}  // namespace platform
