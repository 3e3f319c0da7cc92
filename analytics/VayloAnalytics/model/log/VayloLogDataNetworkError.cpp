/*
 * Turns a failed network request into a NETWORK_ERROR record. The constructor snapshots the places
 * into a JSON array through encodedPlaces. Later, encode appends the request fields after the
 * common keys and copies that stored array as it is.
 */
#include "VayloAnalytics/model/log/VayloLogDataNetworkError.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/JsonEncodable.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/model/log/VayloLogDataNetworkError";

nlohmann::ordered_json encodedPlaces(const std::vector<orvane::PlacePtr>& places) {
    auto array = nlohmann::ordered_json::array();
    for (const auto& place : places) {
        // A null PlacePtr also fails this cast, so it is skipped like a place with no JSON form.
        const auto* encodable = dynamic_cast<const orvane::JsonEncodable*>(place.get());
        if (!encodable) continue;
        nlohmann::ordered_json item;
        // Each place is encoded into a fresh object, so a failing one leaves nothing behind; e.g.
        // three places where the second fails give a two-item array.
        if (const auto error = encodable->encode(item)) {
            orvane::GlobalLogger::shared().warning(
                [&] {
                    return orvane::LogItems{"VayloLogDataNetworkError init - warning: the place ", place->getId(),
                                            " is left out: ", error->description};
                },
                kLogSource, "init(source:errorCode:errorDesc:places:errorInfo:requestTime:)", __LINE__);
            continue;
        }
        array.push_back(std::move(item));
    }
    return array;
}

} // namespace

VayloLogDataNetworkError::VayloLogDataNetworkError(std::string source, std::int64_t errorCode, std::string errorDesc,
                                                   const std::vector<orvane::PlacePtr>& places, std::string errorInfo,
                                                   double requestTime)
    : VayloLogData(LogSubType::networkError, orvane::TimeProviderAbsolute()),
      source(std::move(source)),
      errorHttpCode(errorCode),
      errorDesc(std::move(errorDesc)),
      errorInfo(std::move(errorInfo)),
      requestTime(requestTime),
      places(encodedPlaces(places)) {}

std::optional<orvane::JsonEncodingError> VayloLogDataNetworkError::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    json["source"] = source;
    json["errorHttpCode"] = errorHttpCode;
    json["errorDesc"] = errorDesc;
    json["errorInfo"] = errorInfo;
    // On a non-finite requestTime the error returns with the common keys and the four text and
    // code keys already in json, and no "places" key.
    if (auto error = putDouble(json, "requestTime", requestTime)) return error;
    json["places"] = places;
    return std::nullopt;
}

} // namespace vaylo
