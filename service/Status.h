// Success or a failure text, returned by the stand-in's operations that can fail.
#pragma once

#include <string>
#include <utility>

namespace service {

class [[nodiscard]] Status {
  public:
    Status() = default;
    static Status failure(std::string error) {
        Status s;
        s.error_ = error.empty() ? "failed" : std::move(error);
        return s;
    }
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

  private:
    std::string error_;
};

}  // namespace service
