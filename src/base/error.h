#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qv {

// An error as a value: a full message text and, for a wrapping error, the
// error it wraps. Copies are cheap and share the cause chain.
class Error {
public:
    enum class Kind { Other, Canceled, DeadlineExceeded };

    explicit Error(std::string message, Kind kind = Kind::Other);

    // "prefix: <cause's text>", keeping the cause.
    static Error wrap(std::string_view prefix, Error cause);

    static Error canceled();
    static Error deadlineExceeded();

    const std::string& message() const { return message_; }
    const Error* cause() const { return cause_.get(); }
    const Error& rootCause() const;

    // True when the innermost cause is a cancellation / a passed deadline.
    bool isCanceled() const { return rootCause().kind_ == Kind::Canceled; }
    bool isDeadlineExceeded() const { return rootCause().kind_ == Kind::DeadlineExceeded; }

private:
    std::string message_;
    Kind kind_ = Kind::Other;
    std::shared_ptr<const Error> cause_;
};

}  // namespace qv
