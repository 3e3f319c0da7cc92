#include "OrvaneActions/inappaction/InAppActionConditionsCache.hpp"

#include "OrvaneActions/inappaction/conditions/InAppActionConditionsBasic.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsEqual.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsInferior.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsSuperior.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/StringUtils.hpp"

#include <optional>
#include <utility>

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/inappaction/InAppActionConditionsCache";
constexpr std::string_view kNoConditionsKey = "none";
constexpr std::int64_t kMaxCountProximityToReset = 8;
constexpr std::int64_t kMaxCountProximityBeforeAction = 3;
constexpr double kMaxTimeBeforeReset = 60.0;

// Whether the last dot-separated component of `qualifiedName` is
// `simpleName`, found from the end without a search for the last dot.
bool hasSimpleName(std::string_view qualifiedName, std::string_view simpleName) {
    if (simpleName.find('.') != std::string_view::npos || !qualifiedName.ends_with(simpleName)) return false;
    const std::size_t prefix = qualifiedName.size() - simpleName.size();
    return prefix == 0 || qualifiedName[prefix - 1] == '.';
}

} // namespace

InAppActionConditionsCache::InAppActionConditionsCache() {
    initializeStrategies();
}

InAppActionConditionsCache::ConditionsDictionary InAppActionConditionsCache::getConditionsDictionary() const {
    ConditionsDictionary dictionary;
    std::lock_guard lock(mutex_);
    for (const auto& [key, registered] : strategies_) dictionary.emplace(key, registered.conditions);
    return dictionary;
}

void InAppActionConditionsCache::setConditionsDictionary(const ConditionsDictionary& conditionsDictionary) {
    // Read before the lock, and the strategies replaced released after it:
    // a strategy may be the host's.
    std::map<std::string, Registered, std::less<>> strategies;
    for (const auto& [key, conditions] : conditionsDictionary) {
        if (!conditions) continue;
        strategies.insert_or_assign(key, registeredOf(conditions));
    }
    std::lock_guard lock(mutex_);
    strategies_.swap(strategies);
}

void InAppActionConditionsCache::initializeStrategies() {
    Registration stock[] = {
        registrationOf(
            std::make_shared<InAppActionConditionsEqual>(kMaxCountProximityToReset, kMaxCountProximityBeforeAction)),
        registrationOf(
            std::make_shared<InAppActionConditionsSuperior>(kMaxCountProximityToReset, kMaxCountProximityBeforeAction)),
        registrationOf(
            std::make_shared<InAppActionConditionsInferior>(kMaxCountProximityToReset, kMaxCountProximityBeforeAction)),
        registrationOf(std::make_shared<InAppActionConditionsBasic>(kMaxTimeBeforeReset)),
    };
    std::lock_guard lock(mutex_);
    for (auto& registration : stock) registerLocked(registration);
}

void InAppActionConditionsCache::addInAppActionConditions(
    const std::shared_ptr<InAppActionConditions>& inAppActionConditions) {
    if (!inAppActionConditions) return;
    auto registration = registrationOf(inAppActionConditions);
    std::lock_guard lock(mutex_);
    registerLocked(registration);
}

InAppActionConditionsCache::Registered InAppActionConditionsCache::registeredOf(
    const std::shared_ptr<InAppActionConditions>& conditions) {
    return Registered{conditions, conditions->getApplicationNamespace(), conditions->getInAppActionParameterClass()};
}

InAppActionConditionsCache::Registration InAppActionConditionsCache::registrationOf(
    const std::shared_ptr<InAppActionConditions>& conditions) {
    return Registration{conditions->getConditionsKey(), registeredOf(conditions)};
}

void InAppActionConditionsCache::registerLocked(Registration& registration) {
    std::swap(strategies_[registration.key], registration.registered);
}

InAppActionConditionsCache::Registered* InAppActionConditionsCache::strategyFor(const Pending& pending) {
    if (pending.hasCustomConditions) {
        const auto custom = strategies_.find(pending.customConditions);
        if (custom != strategies_.end()) return &custom->second;
    }
    const std::string& defaultKey = pending.defaultConditions;
    const auto found =
        strategies_.find(StringUtils::isEmpty(defaultKey) ? kNoConditionsKey : std::string_view(defaultKey));
    return found == strategies_.end() ? nullptr : &found->second;
}

// Lends the cache's update buffer, or a buffer of its own while the cache's
// is lent, and empties it when the update ends, after the cache's lock: the
// parameters it holds may be the host's.
class InAppActionConditionsCache::UpdateBufferLease {
public:
    explicit UpdateBufferLease(InAppActionConditionsCache& cache)
        : cache_(cache.updateBufferLent_.test_and_set(std::memory_order_acquire) ? nullptr : &cache),
          buffer_(cache_ != nullptr ? &cache_->updateBuffer_ : &own_.emplace()) {}
    ~UpdateBufferLease() {
        buffer_->pending.clear();
        buffer_->built = Built();
        buffer_->dropped.clear();
        if (cache_ != nullptr) cache_->updateBufferLent_.clear(std::memory_order_release);
    }
    UpdateBufferLease(const UpdateBufferLease&) = delete;
    UpdateBufferLease& operator=(const UpdateBufferLease&) = delete;

    UpdateBuffer& buffer() { return *buffer_; }

private:
    InAppActionConditionsCache* const cache_;
    std::optional<UpdateBuffer> own_;
    UpdateBuffer* const buffer_;
};

void InAppActionConditionsCache::updatePlacesInAppActionConditionsIfNeeded(
    const std::vector<std::shared_ptr<PlaceInAppAction>>& placesInAppAction) {
    // The host's code runs under no lock of the kit: the contents' keys and
    // their stored parameters' class names are read before the cache's lock,
    // and a class name the update has yet to read or a parameter it must
    // build between two holds of it. After the lock: the warnings are logged,
    // and the parameters and contents the store dropped are released (either
    // may be the host's).
    std::size_t unmatched = 0;
    {
        UpdateBufferLease lease(*this);
        UpdateBuffer& buffer = lease.buffer();
        for (const auto& place : placesInAppAction) {
            if (!place) continue;
            Pending& pending = buffer.pending.emplace_back(place);
            pending.hasCustomConditions = place->hasCustomConditions();
            if (pending.hasCustomConditions) pending.customConditions = place->getCustomConditions();
            pending.defaultConditions = place->getDefaultConditions();
            pending.stored = parameters_.peek(place); // its use is the put, under the lock
            if (pending.stored) pending.storedClass = pending.stored->qualifiedClassName();
            pending.storedClassRead = true;
        }
        for (std::size_t next = 0;;) {
            {
                std::lock_guard lock(mutex_);
                next = updateLocked(buffer, next, unmatched);
            }
            if (next == buffer.pending.size()) break;
            Pending& pending = buffer.pending[next];
            if (!pending.storedClassRead) {
                pending.storedClass = pending.stored ? pending.stored->qualifiedClassName() : "";
                pending.storedClassRead = true;
            }
            Built& built = buffer.built;
            if (built.pending == next && !built.made) {
                built.parameter = buildParameter(built.nameSpace, built.parameterClass, *pending.place);
                built.made = true;
            }
        }
    }
    for (; unmatched > 0; --unmatched) {
        GlobalLogger::shared().warning([] { return LogItems{"impossible to find a conditions updater available"}; },
                                       kLogSource, "updatePlacesInAppActionConditionsIfNeeded(placesInAppAction:)", 57);
    }
}

std::size_t InAppActionConditionsCache::updateLocked(UpdateBuffer& buffer, std::size_t next, std::size_t& unmatched) {
    for (; next < buffer.pending.size(); ++next) {
        Pending& pending = buffer.pending[next];
        Registered* strategy = strategyFor(pending);
        if (strategy == nullptr) {
            ++unmatched;
            continue;
        }
        if (!pending.storedClassRead) return next;
        const std::shared_ptr<InAppActionConditionsParameter>* parameter = nullptr;
        if (pending.stored && hasSimpleName(pending.storedClass, strategy->parameterClass)) {
            parameter = &pending.stored;
        } else {
            Built& built = buffer.built;
            if (built.pending != next || !built.made || built.nameSpace != strategy->nameSpace ||
                built.parameterClass != strategy->parameterClass) {
                // A parameter stored since the update looked (for this
                // content met earlier in the list, say) may fit: its class is
                // read before anything is built.
                if (auto current = parameters_.peek(*pending.place); current != pending.stored) {
                    buffer.dropped.emplace_back(nullptr, std::exchange(pending.stored, std::move(current)));
                    pending.storedClassRead = false;
                    return next;
                }
                // Built after the lock; the parameter built before is
                // released there too.
                built.pending = next;
                built.made = false;
                built.nameSpace = strategy->nameSpace;
                built.parameterClass = strategy->parameterClass;
                return next;
            }
            if (!built.parameter) {
                // No such class: the content is skipped, and the parameter
                // stored for it, if any, is kept and counts as used.
                parameters_.get(*pending.place);
                continue;
            }
            parameter = &built.parameter;
        }
        // Stored only while the store still holds what the update read of
        // it; otherwise what it holds now is looked at anew. Stored first,
        // then updated: both under the lock, and a strategy never updates a
        // parameter twice for one content.
        if (!parameters_.putIfHolding(*pending.place, pending.stored, *parameter, buffer.dropped)) {
            pending.storedClassRead = false;
            return next;
        }
        strategy->conditions->updateInAppActionConditionsParameter(*parameter);
    }
    return next;
}

std::shared_ptr<InAppActionConditionsParameter> InAppActionConditionsCache::parameterFor(
    std::string_view nameSpace, std::string_view parameterClass,
    const std::shared_ptr<PlaceInAppAction>& placeInAppAction) {
    auto stored = parameters_.get(placeInAppAction);
    if (stored && hasSimpleName(stored->qualifiedClassName(), parameterClass)) return stored;
    return buildParameter(nameSpace, parameterClass, placeInAppAction);
}

std::shared_ptr<InAppActionConditionsParameter> InAppActionConditionsCache::buildInAppActionConditionsParams(
    const InAppActionConditions& strategy, const std::shared_ptr<PlaceInAppAction>& placeInAppAction) {
    return parameterFor(strategy.getApplicationNamespace(), strategy.getInAppActionParameterClass(), placeInAppAction);
}

std::shared_ptr<InAppActionConditionsParameter> InAppActionConditionsCache::buildIAACPFromClassName(
    const InAppActionConditions& strategy, const std::shared_ptr<PlaceInAppAction>& placeInAppAction) const {
    return buildParameter(strategy.getApplicationNamespace(), strategy.getInAppActionParameterClass(),
                          placeInAppAction);
}

std::shared_ptr<InAppActionConditionsParameter> InAppActionConditionsCache::buildParameter(
    std::string_view nameSpace, std::string_view parameterClass,
    const std::shared_ptr<PlaceInAppAction>& placeInAppAction) {
    const auto factory = stringClassFromString(nameSpace, parameterClass);
    if (!factory) return nullptr;
    return (*factory)(placeInAppAction);
}

std::shared_ptr<const InAppActionConditionsParameterClasses::Factory> InAppActionConditionsCache::stringClassFromString(
    std::string_view nameSpace, std::string_view className) {
    std::string qualifiedName;
    qualifiedName.reserve(nameSpace.size() + 1 + className.size());
    qualifiedName.append(nameSpace).append(".").append(className);
    return InAppActionConditionsParameterClasses::shared().find(qualifiedName);
}

std::shared_ptr<InAppActionConditionsParameter> InAppActionConditionsCache::get(
    const std::shared_ptr<PlaceInAppAction>& placeInAppAction) {
    return parameters_.get(placeInAppAction);
}

void InAppActionConditionsCache::put(const std::shared_ptr<PlaceInAppAction>& placeInAppAction,
                                     std::shared_ptr<InAppActionConditionsParameter> inAppActionConditionsParameter) {
    parameters_.put(placeInAppAction, std::move(inAppActionConditionsParameter));
}

bool InAppActionConditionsCache::finishAction(const std::shared_ptr<PlaceInAppAction>& placeInAppAction) {
    std::shared_ptr<InAppActionConditionsParameter> parameter; // released after the lock
    std::lock_guard lock(mutex_);
    parameter = parameters_.get(placeInAppAction);
    if (!parameter) return false;
    auto expected = InAppActionStatus::inProgress;
    return parameter->inAppActionStatus.compare_exchange_strong(expected, InAppActionStatus::done);
}

void InAppActionConditionsCache::forEachConditions(const std::function<void(InAppActionConditions&)>& visit) {
    std::lock_guard lock(mutex_);
    for (auto& [key, registered] : strategies_) visit(*registered.conditions);
}

} // namespace orvane
