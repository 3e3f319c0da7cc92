#pragma once

namespace vaylo {

// Told when the opt-in manager stops waiting for the user's answers.
class OptinDelegate {
public:
    virtual ~OptinDelegate() = default;
    virtual void onAllOptinsGiven() = 0;
};

} // namespace vaylo
