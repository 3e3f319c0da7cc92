/*
 * A PlaceInAppAction for tests. Each override returns a field that a chaining setter changes. A
 * test builds one with an id, a default key and a place, or as a "=" content with current and
 * desired classes, then adjusts it. The place proximity itself is kept by TestPlaceContent through
 * setPlaceProximity.
 */
#pragma once

#include "FilterTestSupport.hpp"

#include "OrvaneActions/model/PlaceInAppAction.hpp"

#include <cstdint>
#include <string>

namespace actionstest {

// An in-app content whose keys, in-app flag and current and desired
// proximity classes a test sets. By default it is in-app under "none".
class TestInAppAction final : public TestPlaceContent<TestInAppAction, orvane::PlaceInAppAction> {
public:
    explicit TestInAppAction(std::string uniqId, std::string defaultKey = "none", std::string placeId = "place")
        : TestPlaceContent(std::move(placeId), std::move(uniqId)), defaultKey_(std::move(defaultKey)) {}
    // A "=" content of uniq id "action" at place "place".
    TestInAppAction(int current, std::int64_t desired) : TestInAppAction("action", "=") {
        setPlaceProximity(current);
        desired_ = desired;
    }

    // Forwards to the base setter, so the current class is stored where the strategies read it.
    TestInAppAction& setCurrent(int current) { return setPlaceProximity(current); }
    TestInAppAction& setDesired(std::int64_t desired) {
        desired_ = desired;
        return *this;
    }
    TestInAppAction& setDefaultKey(std::string key) {
        defaultKey_ = std::move(key);
        return *this;
    }
    // hasCustom is a separate flag, so a custom key can be stored without counting as custom.
    TestInAppAction& setCustomKey(std::string key, bool hasCustom = true) {
        customKey_ = std::move(key);
        hasCustom_ = hasCustom;
        return *this;
    }
    TestInAppAction& setInApp(bool inApp) {
        inApp_ = inApp;
        return *this;
    }

    bool isInApp() const override { return inApp_; }
    std::string getDefaultConditions() const override { return defaultKey_; }
    std::string getCustomConditions() const override { return customKey_; }
    bool hasCustomConditions() const override { return hasCustom_; }
    std::string getAction() const override { return ""; }
    // The desired class is what the proximity strategies compare the current class against.
    std::int64_t getActionProximity() const override { return desired_; }

private:
    std::string defaultKey_;
    std::string customKey_;
    bool hasCustom_ = false;
    bool inApp_ = true;
    std::int64_t desired_ = 0;
};

} // namespace actionstest
