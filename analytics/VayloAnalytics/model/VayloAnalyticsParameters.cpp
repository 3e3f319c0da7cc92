/*
 * Reads and writes the analytics settings. decode starts from the default settings, overwrites the
 * required members, clears the optional ones that the defaults fill in and sets them again only
 * when present, so the result reflects the object alone apart from the batch size and waiting
 * bound. encode writes back only what decode reads, and operator== compares every member, the
 * motion thresholds by value.
 */
#include "VayloAnalytics/model/VayloAnalyticsParameters.hpp"

#include "OrvaneCommon/InputText.hpp"
#include "VayloAnalytics/model/SettingsValues.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {
namespace {

constexpr const char* kNetwork = "network";
constexpr const char* kMaxLogs = "maxLogs";
constexpr const char* kMaxTime = "maxTime";
constexpr const char* kEnableIdfa = "enableIdfa";
constexpr const char* kDisabledLogTypes = "disabledLogTypes";
constexpr const char* kMotionAnalysis = "motionAnalysis";

std::shared_ptr<VayloAnalyticsParameters> failParameters(std::string* error, const std::string& what) {
    if (error) *error = what;
    return nullptr;
}

// The member `key`, or null when it is missing or JSON null.
const nlohmann::json* present(const nlohmann::json& object, const char* key) {
    // Treating null as absent lets a server write "enableIdfa": null and have it ignored rather
    // than rejected.
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// Anything other than WIFI is written as "ALL", matching the two values decode accepts.
const char* networkText(VayloAnalyticsParameters::Network network) {
    return network == VayloAnalyticsParameters::Network::WIFI ? "WIFI" : "ALL";
}

} // namespace

// enableIdfa here is present and false; decode clears it, so the defaults and decoded settings
// without the key compare unequal.
VayloAnalyticsParameters::VayloAnalyticsParameters()
    : VayloAnalyticsParameters(Network::ALL, kDefaultMaxLogs, kDefaultMaxNbLogsToSend, kDefaultMaxTime, false,
                               kMaxNumberOfLogsToKeepInWaiting, std::nullopt,
                               std::make_shared<const MotionAnalysisParameter>()) {}

VayloAnalyticsParameters::VayloAnalyticsParameters(Network network, std::int64_t maxLogs, std::int64_t maxNbLogsToSend,
                                                   std::int64_t maxTime, bool enableIdfa,
                                                   std::int64_t maxNumberOfLogsToKeepInWaiting,
                                                   std::optional<std::vector<std::string>> disabledLogTypes,
                                                   std::shared_ptr<const MotionAnalysisParameter> motionAnalysis)
    : network_(network),
      maxLogs_(maxLogs),
      maxTime_(maxTime),
      enableIdfa_(enableIdfa),
      maxNbLogsToSend_(maxNbLogsToSend),
      maxNumberOfLogsToKeepInWaiting_(maxNumberOfLogsToKeepInWaiting),
      disabledLogTypes_(std::move(disabledLogTypes)),
      motionAnalysis_(std::move(motionAnalysis)) {}

std::shared_ptr<VayloAnalyticsParameters> VayloAnalyticsParameters::decode(const nlohmann::json& object,
                                                                           std::string* error) {
    if (!object.is_object()) return failParameters(error, "analytics: not an object");
    // Starting from the defaults gives the batch size and waiting bound their values; every other
    // member is set or cleared below.
    auto settings = std::make_shared<VayloAnalyticsParameters>();

    const auto network = object.find(kNetwork);
    if (network == object.end()) return failParameters(error, "analytics: the key \"network\" is missing");
    // A non-string value compares unequal to both texts and so fails with the same message, as do
    // 1 or "wifi".
    if (*network == "ALL") {
        settings->network_ = Network::ALL;
    } else if (*network == "WIFI") {
        settings->network_ = Network::WIFI;
    } else {
        return failParameters(error, "analytics: \"network\" is neither \"ALL\" nor \"WIFI\": " +
                                         orvane::InputText::describe(*network));
    }

    for (const char* key : {kMaxLogs, kMaxTime}) {
        const auto value = object.find(key);
        if (value == object.end())
            return failParameters(error, std::string("analytics: the key \"") + key + "\" is missing");
        // Worked case: 25000.0 gives 25000 and passes; -5 reaches the negative check; the
        // assignment further down picks the field by comparing `key` with the constant pointer it
        // came from.
        const auto number = SettingsValues::wholeNumber(*value);
        if (!number) {
            return failParameters(error, std::string("analytics: \"") + key +
                                             "\" is not a whole number: " + orvane::InputText::describe(*value));
        }
        // A count and a duration: below zero they mean nothing.
        if (*number < 0) {
            return failParameters(error, std::string("analytics: \"") + key +
                                             "\" is negative: " + orvane::InputText::describe(*value));
        }
        (key == kMaxLogs ? settings->maxLogs_ : settings->maxTime_) = *number;
    }

    // Reset because the defaults hold false; without it an object lacking "enableIdfa" would
    // decode as present and false.
    settings->enableIdfa_.reset();
    if (const auto* value = present(object, kEnableIdfa)) {
        if (!value->is_boolean())
            return failParameters(error,
                                  "analytics: \"enableIdfa\" is not a Boolean: " + orvane::InputText::describe(*value));
        settings->enableIdfa_ = value->get<bool>();
    }

    // Left absent when missing, as the defaults hold none; an empty list decodes as present and
    // empty.
    if (const auto* value = present(object, kDisabledLogTypes)) {
        if (!value->is_array()) {
            return failParameters(error, "analytics: \"disabledLogTypes\" is not a list: " +
                                             orvane::InputText::describe(*value));
        }
        std::vector<std::string> kinds;
        // The first non-text element fails the whole settings, so ["A", 3] reports the 3.
        for (const auto& kind : *value) {
            if (!kind.is_string()) {
                return failParameters(error, "analytics: \"disabledLogTypes\" holds a value that is not a text: " +
                                                 orvane::InputText::describe(kind));
            }
            kinds.push_back(kind.get<std::string>());
        }
        settings->disabledLogTypes_ = std::move(kinds);
    }

    // Reset so settings without "motionAnalysis" carry null thresholds rather than the defaults.
    settings->motionAnalysis_.reset();
    if (const auto* value = present(object, kMotionAnalysis)) {
        std::string motionError;
        auto motion = MotionAnalysisParameter::decode(*value, &motionError);
        // The motion decoder's message, already prefixed with "motionAnalysis:", is prefixed again
        // with "analytics: ".
        if (!motion) return failParameters(error, "analytics: " + motionError);
        settings->motionAnalysis_ = std::move(motion);
    }
    // The batch size and the waiting bound keep their 200 of the defaults.
    return settings;
}

// The batch size and the waiting bound are not written; decode supplies them as 200 again.
std::optional<nlohmann::ordered_json> VayloAnalyticsParameters::encode() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json[kNetwork] = networkText(network_);
    json[kMaxLogs] = maxLogs_;
    json[kMaxTime] = maxTime_;
    if (enableIdfa_) json[kEnableIdfa] = *enableIdfa_;
    if (disabledLogTypes_) json[kDisabledLogTypes] = *disabledLogTypes_;
    if (motionAnalysis_) {
        auto motion = motionAnalysis_->encode();
        // A non-finite distance makes the whole encoding fail, not just the motion member.
        if (!motion) return std::nullopt;
        json[kMotionAnalysis] = std::move(*motion);
    }
    return json;
}

bool VayloAnalyticsParameters::operator==(const VayloAnalyticsParameters& other) const {
    // Equal pointers, including both null, count as the same; one null and one set differ.
    const bool sameMotion = motionAnalysis_ == other.motionAnalysis_ ||
                            (motionAnalysis_ && other.motionAnalysis_ && *motionAnalysis_ == *other.motionAnalysis_);
    return network_ == other.network_ && maxLogs_ == other.maxLogs_ && maxTime_ == other.maxTime_ &&
           enableIdfa_ == other.enableIdfa_ && maxNbLogsToSend_ == other.maxNbLogsToSend_ &&
           maxNumberOfLogsToKeepInWaiting_ == other.maxNumberOfLogsToKeepInWaiting_ &&
           disabledLogTypes_ == other.disabledLogTypes_ && sameMotion;
}

} // namespace vaylo
