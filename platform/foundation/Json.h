// Json: JSON text <-> Value (RapidJSON underneath).
// Parsing accepts any top-level value (fragments), keeps integral numbers as Integer
// (int64; larger ones as Real), other numbers as Real, texts as String and null as Null.
// The tree a text makes may take a few times the text's memory, not more: a document whose
// tree would need more than its budget (by default kBudgetPerByte per byte of text plus
// kBudgetAllowance; the pieces are counted as they are built) is refused, so that a hostile
// reply of millions of tiny values cannot exhaust memory.
// Writing: compact, or pretty in the phone platform's manner (2-space indent, " : " between
// key and value, one entry per line; empty containers as {} and []); keys in insertion
// order; "/" is not escaped; non-ASCII text is written as UTF-8. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace platform {

class Json {
  public:
    static constexpr size_t kBudgetPerByte = 5;
    static constexpr size_t kBudgetAllowance = 2u << 20;
    // The memory a text of that size may take as a tree.
    [[nodiscard]] static size_t defaultBudget(size_t textBytes);

    // Error message: the parser's description and the byte offset.
    [[nodiscard]] static Result<Value> parse(std::string_view text);
    // With a budget of its own for the tree, in bytes (0: none).
    [[nodiscard]] static Result<Value> parse(std::string_view text, size_t budget);
    // The same as parse(text), in the text's own storage instead of a copy (a large reply
    // is not held twice while it is read).
    [[nodiscard]] static Result<Value> parseTaking(std::string text);
    [[nodiscard]] static Result<Value> parse(const Bytes& bytes);
    // Fails for Data, wrapped objects and NaN/infinite numbers. Invalid UTF-8 in texts is
    // written as U+FFFD.
    [[nodiscard]] static Result<std::string> write(const Value& v);
    [[nodiscard]] static Result<std::string> writePretty(const Value& v);
};

}  // namespace platform
