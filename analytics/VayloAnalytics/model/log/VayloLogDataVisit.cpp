/*
 * Builds a VISIT record from a platform visit. create converts both dates to milliseconds and
 * gives up with a logged error when either has no value. Otherwise it pairs the dates with the
 * visit's coordinate. encode writes the dates and the encoded location after the common keys.
 */
#include "VayloAnalytics/model/log/VayloLogDataVisit.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/model/log/VayloLogDataVisit";

} // namespace

VayloLogDataVisit::VayloLogDataVisit(std::int64_t arrivalDate, std::int64_t departureDate,
                                     orvane::LocationWithContext location)
    : VayloLogData(LogSubType::visit, orvane::TimeProviderAbsolute()),
      arrivalDate(arrivalDate),
      departureDate(departureDate),
      location(std::move(location)) {}

std::shared_ptr<VayloLogDataVisit> VayloLogDataVisit::create(const platform::Visit& visit) {
    const auto arrival = orvane::NumberUtils::secondsToMilliseconds(visit.arrivalDate);
    const auto departure = orvane::NumberUtils::secondsToMilliseconds(visit.departureDate);
    // Both dates must convert; one missing gives a null pointer, so callers must check the result.
    if (!arrival || !departure) {
        orvane::GlobalLogger::shared().error(
            [&] {
                // If arrival converted, departure is the one that failed, so the message names it
                // and prints its seconds value.
                return orvane::LogItems{
                    "VayloLogDataVisit init - error: the visit's ", arrival ? "departure" : "arrival", " date ",
                    orvane::NumberUtils::doubleText(arrival ? visit.departureDate : visit.arrivalDate),
                    " has no value in milliseconds; no record"};
            },
            kLogSource, "init(visit:)", __LINE__);
        return nullptr;
    }
    // The location's time is now, from the wall clock, not the visit's arrival or departure.
    orvane::LocationWithContext location(visit.coordinate.latitude, visit.coordinate.longitude,
                                         orvane::TimeProviderAbsolute().getTime());
    return std::shared_ptr<VayloLogDataVisit>(new VayloLogDataVisit(*arrival, *departure, std::move(location)));
}

std::optional<orvane::JsonEncodingError> VayloLogDataVisit::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    json["arrivalDate"] = arrivalDate;
    json["departureDate"] = departureDate;
    nlohmann::ordered_json object;
    // A location encoding failure returns with both date keys already written.
    if (auto error = location.encode(object)) return error;
    json["location"] = std::move(object);
    return std::nullopt;
}

} // namespace vaylo
