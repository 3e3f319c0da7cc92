#pragma once

#include "OrvaneActions/extensions/JsonValue.hpp"
#include "OrvaneActions/model/Interval.hpp"

#include <memory>
#include <string>
#include <vector>

namespace orvane {

// The campaign a place notification belongs to (implemented by the host's
// content model).
class Campaign {
public:
    virtual ~Campaign() = default;
    // The campaign's id: the key of its capping rows.
    virtual std::string getId() const = 0;
    // Its start, stored with each capping row.
    virtual double getStartDate() const = 0;
    // Its end, in seconds since 1970; 0 or less means no end.
    virtual double getEndDate() const = 0;
    // Its filter parameters by key ("minTimeBetweenTwoNotifications",
    // "maxNumberNotifications", "inLapseTime"). Numbers are given as the
    // platform's dictionaries give them: JsonValue::number(), which reads as a
    // double and, when whole and within 64 bits, as an integer.
    virtual ValueMap getFilters() const = 0;
    // The periods in which the campaign may notify.
    virtual std::vector<std::shared_ptr<Interval>> getIntervals() const = 0;
};

} // namespace orvane
