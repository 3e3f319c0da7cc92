/*
 * Builds PromiseError values of each kind, renders them as text, and names the queue used for
 * heavy transformations.
 */
#include "OrvaneCommon/Promise.hpp"

namespace orvane {

PromiseError PromiseError::badInput(std::string message) {
    return PromiseError(Kind::badInput, std::move(message));
}

PromiseError PromiseError::cancelled(std::string message) {
    return PromiseError(Kind::cancelled, std::move(message));
}

PromiseError PromiseError::other(std::string message) {
    return PromiseError(Kind::other, std::move(message));
}

// An HTTP failure is of kind other, so only the kept status code tells it apart.
PromiseError PromiseError::httpStatus(int statusCode, std::string message) {
    return PromiseError(Kind::other, std::move(message), statusCode);
}

std::string PromiseError::text() const {
    switch (kind_) {
    case Kind::badInput: return message_.empty() ? "bad input" : "bad input: " + message_;
    case Kind::cancelled: return message_.empty() ? "cancelled" : "cancelled: " + message_;
    case Kind::other: break;
    }
    // Kind other yields the bare message, which may be empty.
    return message_;
}

std::shared_ptr<DispatchQueue> PromiseQueues::transformation() {
    return DispatchQueueUtils::transformation();
}

} // namespace orvane
