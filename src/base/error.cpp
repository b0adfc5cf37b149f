/*
 * An error value made of a message, a kind and a shared cause chain. wrap builds "prefix: cause"
 * text while keeping the cause, and the kind checks look only at the innermost cause.
 */
#include "base/error.h"

namespace qv {

Error::Error(std::string message, Kind kind) : message_(std::move(message)), kind_(kind) {}

Error Error::wrap(std::string_view prefix, Error cause) {
    // A wrapping error has Kind::Other; isCanceled and isDeadlineExceeded look through it to the
    // root.
    Error e(std::string(prefix) + ": " + cause.message_);
    e.cause_ = std::make_shared<const Error>(std::move(cause));
    return e;
}

Error Error::canceled() { return Error("context canceled", Kind::Canceled); }

Error Error::deadlineExceeded() { return Error("context deadline exceeded", Kind::DeadlineExceeded); }

const Error& Error::rootCause() const {
    const Error* e = this;
    while (e->cause_) e = e->cause_.get();
    return *e;
}

}  // namespace qv
