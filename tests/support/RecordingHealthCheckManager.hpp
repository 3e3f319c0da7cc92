/*
 * Records each health-check call in public vectors, in call order, so a test can read
 * registrations, added errors and removed code lists directly.
 */
#pragma once

#include "OrvaneCommon/ProximityHealthCheckManager.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Keeps every health-check call it is given.
class RecordingHealthCheckManager final : public orvane::ProximityHealthCheckManager {
public:
    void registerHealthCheck(int type) override { registered.push_back(type); }
    void addError(std::int16_t code, const std::string& message) override { added.emplace_back(code, message); }
    // Each call's list stays one element, so two removals of one code each give two entries, not
    // one merged list.
    void removeErrors(const std::vector<std::int16_t>& codes) override { removed.push_back(codes); }

    // The codes of the added errors, in order.
    std::vector<std::int16_t> addedCodes() const {
        std::vector<std::int16_t> codes;
        for (const auto& error : added) codes.push_back(error.first);
        return codes;
    }

    std::vector<int> registered;
    std::vector<std::pair<std::int16_t, std::string>> added;
    std::vector<std::vector<std::int16_t>> removed;
};

} // namespace testsupport
