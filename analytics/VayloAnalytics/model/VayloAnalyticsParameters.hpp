#pragma once

#include "VayloAnalytics/model/MotionAnalysisParameter.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vaylo {

// The analytics settings: when to upload, how much at once, how many records
// to hold while waiting, which kinds the server refuses, and the motion
// thresholds. Not changed once handed to the analytics manager, except
// through setMaxNbLogsToSend(), which the kit never calls.
class VayloAnalyticsParameters {
public:
    enum class Network { ALL, WIFI };

    static constexpr std::int64_t kDefaultMaxLogs = 30;
    static constexpr std::int64_t kDefaultMaxTime = 25000; // milliseconds
    static constexpr std::int64_t kDefaultMaxNbLogsToSend = 200;
    static constexpr std::int64_t kMaxNumberOfLogsToKeepInWaiting = 200;

    // The defaults: ALL, 30, 200, 25000 ms, enableIdfa false, waiting bound
    // 200, no disabled kinds, MotionAnalysisParameter().
    VayloAnalyticsParameters();
    // Stores the values unchanged.
    VayloAnalyticsParameters(Network network, std::int64_t maxLogs, std::int64_t maxNbLogsToSend, std::int64_t maxTime,
                             bool enableIdfa, std::int64_t maxNumberOfLogsToKeepInWaiting,
                             std::optional<std::vector<std::string>> disabledLogTypes,
                             std::shared_ptr<const MotionAnalysisParameter> motionAnalysis);

    // Reads one settings object, strictly: "network" ("ALL" or "WIFI"),
    // "maxLogs" and "maxTime" (whole numbers, 0 or more; 25000.0 too, never
    // 2.5, -5 or "25") are required; "enableIdfa" (a Boolean),
    // "disabledLogTypes" (a list of texts) and "motionAnalysis"
    // (MotionAnalysisParameter::decode) are read when present and not null,
    // and stay absent otherwise. The
    // batch size and the waiting bound are 200 whatever the object holds;
    // other members are ignored. Null, with `error` set to what failed when
    // given, for anything else: settings are taken whole or not at all. The
    // error names the member and quotes its value bounded
    // (orvane::InputText), however deep or long the value.
    static std::shared_ptr<VayloAnalyticsParameters> decode(const nlohmann::json& object, std::string* error = nullptr);
    // The decoded members in the order above ("enableIdfa",
    // "disabledLogTypes" and "motionAnalysis" only when present); decoding
    // it gives equal settings. None when the motion thresholds cannot be
    // encoded.
    std::optional<nlohmann::ordered_json> encode() const;

    Network getNetwork() const { return network_; }
    std::int64_t getMaxLogs() const { return maxLogs_; }
    std::int64_t getMaxTime() const { return maxTime_; }
    const std::optional<bool>& getEnableIdfa() const { return enableIdfa_; }
    // What the records' enrichment is given: true only when present and true.
    bool isIdfaEnabled() const { return enableIdfa_.value_or(false); }
    std::int64_t getMaxNbLogsToSend() const { return maxNbLogsToSend_; }
    void setMaxNbLogsToSend(std::int64_t value) { maxNbLogsToSend_ = value; }
    std::int64_t getMaxNumberOfLogsToKeepInWaiting() const { return maxNumberOfLogsToKeepInWaiting_; }
    const std::optional<std::vector<std::string>>& getDisabledLogTypes() const { return disabledLogTypes_; }
    // Null when the settings carried no thresholds.
    const std::shared_ptr<const MotionAnalysisParameter>& getMotionAnalysis() const { return motionAnalysis_; }

    // Equal members; the thresholds compared by value.
    bool operator==(const VayloAnalyticsParameters& other) const;

private:
    Network network_;
    std::int64_t maxLogs_;
    std::int64_t maxTime_;
    std::optional<bool> enableIdfa_;
    std::int64_t maxNbLogsToSend_;
    std::int64_t maxNumberOfLogsToKeepInWaiting_;
    std::optional<std::vector<std::string>> disabledLogTypes_;
    std::shared_ptr<const MotionAnalysisParameter> motionAnalysis_;
};

} // namespace vaylo
