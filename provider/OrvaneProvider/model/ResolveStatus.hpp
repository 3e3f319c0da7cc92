#pragma once

namespace orvane {

// The states of a resolution, in this order. Offered to the host; the
// resolver itself speaks ProviderStatus, whose cases have the same meaning.
enum class ResolveStatus { inProgress, success, networkError, backendError, dbError };

} // namespace orvane
