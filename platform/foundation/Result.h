// Status and Result<T>: failures as values.
// Used by every layer for operations that can fail (parsing, files, crypto).
// Plain values; no thread affinity.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace platform {

// Success, or an error with a numeric code and a readable message.
class [[nodiscard]] Status {
  public:
    Status() = default;  // success
    static Status OK() { return Status(); }
    static Status Error(std::string message) { return Status(-1, std::move(message)); }
    static Status Error(int code, std::string message) { return Status(code, std::move(message)); }

    bool isOk() const { return code_ == 0; }
    bool isError() const { return code_ != 0; }
    explicit operator bool() const { return isOk(); }
    int code() const { return code_; }
    const std::string& message() const { return message_; }
    // Marks a status as deliberately not looked at.
    void ignore() const {}

  private:
    Status(int code, std::string message)
        : code_(code == 0 ? -1 : code), message_(std::move(message)) {}
    int code_ = 0;
    std::string message_;
};

// A value of T, or the Status explaining why there is none.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}       // NOLINT: implicit by design
    Result(Status error) : status_(std::move(error)) {  // NOLINT
        assert(status_.isError());
        if (status_.isOk()) status_ = Status::Error("error without a description");
    }

    bool isOk() const { return value_.has_value(); }
    bool isError() const { return !value_.has_value(); }
    explicit operator bool() const { return isOk(); }
    const Status& error() const { return status_; }
    // Only on success.
    T& value() & {
        assert(isOk());
        return *value_;
    }
    const T& value() const& {
        assert(isOk());
        return *value_;
    }
    T moveValue() {
        assert(isOk());
        return std::move(*value_);
    }
    // The value, or the fallback on error.
    T valueOr(T fallback) const& { return value_ ? *value_ : std::move(fallback); }
    void ignore() const {}

  private:
    std::optional<T> value_;
    Status status_;
};

}  // namespace platform
