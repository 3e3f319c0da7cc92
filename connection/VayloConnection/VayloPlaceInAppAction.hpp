#pragma once

#include "OrvaneActions/model/PlaceInAppAction.hpp"
#include "VayloConnection/VayloPlaceInformation.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// A content of the model offered as an in-app action: a place content with
// its conditions keys, its action and the proximity it wants. The back end's
// answers rebuild the objects of a content, so two in-app actions of the
// same unique id are the same. Immutable but for the delivered date.
class VayloPlaceInAppAction final : public VayloPlaceInformation, public virtual orvane::PlaceInAppAction {
public:
    struct Conditions {
        // "=", ">=", "<=", "none" or a key the host registered; empty: "none".
        std::string defaultConditions;
        // A host-registered key tried first; none when the content has none.
        std::optional<std::string> customConditions;
        std::string action;
        // 0 unknown, 1 immediate, 2 near, 3 far.
        std::int64_t actionProximity = 0;
    };

    VayloPlaceInAppAction(Values values, std::shared_ptr<const ContentDetails> contentDetails, Conditions conditions);
    VayloPlaceInAppAction(const VayloPlaceInAppAction& other) = default;

    std::shared_ptr<orvane::PlaceContent> duplicate() const override;

    bool isInApp() const override { return true; }

    std::string getDefaultConditions() const override { return conditions_.defaultConditions; }
    std::string getCustomConditions() const override { return conditions_.customConditions.value_or(""); }
    bool hasCustomConditions() const override { return conditions_.customConditions.has_value(); }
    std::string getAction() const override { return conditions_.action; }
    std::int64_t getActionProximity() const override { return conditions_.actionProximity; }
    bool isSameInAppAction(const orvane::PlaceInAppAction& other) const override {
        return getUniqId() == other.getUniqId();
    }
    std::size_t inAppActionHash() const override { return std::hash<std::string>{}(values().uniqId); }

private:
    const Conditions conditions_;
};

} // namespace vaylo
