/*
 * A place content that answers fixed ids and copies itself on duplicate() unless built
 * non-copyable, with a helper that makes a copyable one.
 */
#pragma once

#include "OrvaneCommon/PlaceContent.hpp"

#include <memory>
#include <string>
#include <utility>

namespace testsupport {

// A content of a place; it copies itself unless told not to.
class TestContent final : public orvane::PlaceContent {
public:
    TestContent(std::string placeId, std::string uniqId, bool copyable = true)
        : placeId_(std::move(placeId)), uniqId_(std::move(uniqId)), copyable_(copyable) {}
    std::string getPlaceId() const override { return placeId_; }
    std::string getUniqId() const override { return uniqId_; }
    std::shared_ptr<orvane::PlaceContent> duplicate() const override {
        if (!copyable_) return nullptr;
        // The copy keeps copyable_, so a duplicate can be duplicated again.
        return std::make_shared<TestContent>(*this);
    }

private:
    std::string placeId_;
    std::string uniqId_;
    bool copyable_;
};

// The uniq id defaults to "c", so two contents made without one share the same uniq id.
inline orvane::PlaceContentPtr content(const std::string& placeId, const std::string& uniqId = "c") {
    return std::make_shared<TestContent>(placeId, uniqId);
}

} // namespace testsupport
