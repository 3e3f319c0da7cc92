#pragma once

#include "OrvaneCommon/DetectionManager.hpp"

#include <cstddef>
#include <functional>
#include <memory>

namespace orvane {

// Holds a detection manager and forwards each call to it unchanged. It is a
// DetectionManager itself, so it may stand in an AppStateDelegate list.
//
// Identity: two wrappers are equal, and hash alike, when they wrap the same
// object, whatever base pointer each was made from and however each holds it:
// the identity is the address of the wrapped object as a whole (its
// most-derived object), taken at construction. Wrappers are therefore usable as
// keys of unordered maps and sets, and a report's wrapper can be compared with
// one kept from registration.
//
// Hold: strong by default (the wrapper keeps the manager alive). A component
// that the manager owns and that must carry the manager's identity (the beacon
// notifiers, the chooser of beacons to monitor) holds it weakly, which breaks
// the ownership cycle: a weak wrapper forwards while the manager lives and does
// nothing once it is gone, keeping its identity. Note that a new object made at
// a dead one's address has the same identity; a kept weak wrapper is only
// meaningful while its manager lives.
//
// A wrapper never changes after construction: copies may be kept, compared and
// hashed on any thread. Forwarding runs the wrapped call on the caller's thread.
class AnyDetectionManager final : public DetectionManager {
public:
    enum class Hold { strong, weak };

    // REQUIRES: manager is not null. (A wrapper of null forwards nothing and
    // equals only other wrappers of null.)
    explicit AnyDetectionManager(std::shared_ptr<DetectionManager> manager, Hold hold = Hold::strong);

    void registerPlaceInProximityInForeground(const AnyPlaceInProximityInForegroundDelegate& delegate) override;
    void registerPlaceInProximityInBackground(const AnyPlaceInProximityInBackgroundDelegate& delegate) override;
    void onAppInForeground() override;
    void onAppInBackground() override;
    void setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) override;
    void reset() override;
    void updateParameters(const std::any& parameters) override;

    // The wrapped manager; null when a weak wrapper's manager is gone.
    std::shared_ptr<DetectionManager> get() const;
    bool isWeak() const { return hold_ == Hold::weak; }
    // The wrapped object's address: the wrapper's identity.
    const void* identity() const { return identity_; }

    friend bool operator==(const AnyDetectionManager& a, const AnyDetectionManager& b) {
        return a.identity_ == b.identity_;
    }

private:
    std::shared_ptr<DetectionManager> strong_; // null for a weak wrapper
    std::weak_ptr<DetectionManager> weak_;
    Hold hold_;
    const void* identity_;
};

} // namespace orvane

template <>
struct std::hash<orvane::AnyDetectionManager> {
    std::size_t operator()(const orvane::AnyDetectionManager& wrapper) const noexcept {
        return std::hash<const void*>{}(wrapper.identity());
    }
};
