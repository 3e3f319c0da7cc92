/*
 * A minimal place holding only an id and a live-events flag, with helpers that make one place or a
 * list of them in the given order.
 */
#pragma once

#include "OrvaneCommon/Place.hpp"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A place of no particular kind (neither a beacon nor a location).
class TestPlace final : public orvane::Place {
public:
    explicit TestPlace(std::string id, bool liveEvents = true) : id_(std::move(id)), liveEvents_(liveEvents) {}
    std::string getId() const override { return id_; }
    bool liveEventEnable() const override { return liveEvents_; }

private:
    std::string id_;
    bool liveEvents_;
};

inline orvane::PlacePtr place(const std::string& id) {
    return std::make_shared<TestPlace>(id);
}

// Every place made here has live events on; a TestPlace built directly can turn them off.
inline std::vector<orvane::PlacePtr> places(std::initializer_list<const char*> ids) {
    std::vector<orvane::PlacePtr> list;
    for (const char* id : ids) list.push_back(place(id));
    return list;
}

} // namespace testsupport
