#include "OrvaneActions/inappaction/InAppActionConditionsCache.hpp"

#include "OrvaneActions/inappaction/conditions/InAppActionConditionsBasic.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsEqual.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsInferior.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsSuperior.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/StringUtils.hpp"

#include <utility>

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/inappaction/InAppActionConditionsCache";
constexpr std::string_view kNoConditionsKey = "none";
constexpr std::int64_t kMaxCountProximityToReset = 8;
constexpr std::int64_t kMaxCountProximityBeforeAction = 3;
constexpr double kMaxTimeBeforeReset = 60.0;

// The last dot-separated component of a qualified class name.
std::string_view simpleName(std::string_view qualifiedName) {
    const auto dot = qualifiedName.rfind('.');
    return dot == std::string_view::npos ? qualifiedName : qualifiedName.substr(dot + 1);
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
        strategies.insert_or_assign(key, Registered{conditions, conditions->getApplicationNamespace(),
                                                    conditions->getInAppActionParameterClass()});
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

InAppActionConditionsCache::Registration InAppActionConditionsCache::registrationOf(
    const std::shared_ptr<InAppActionConditions>& conditions) {
    return Registration{conditions->getConditionsKey(), Registered{conditions, conditions->getApplicationNamespace(),
                                                                   conditions->getInAppActionParameterClass()}};
}

void InAppActionConditionsCache::registerLocked(Registration& registration) {
    std::swap(strategies_[registration.key], registration.registered);
}

InAppActionConditionsCache::Registered* InAppActionConditionsCache::strategyFor(
    const PlaceInAppAction& placeInAppAction) {
    if (placeInAppAction.hasCustomConditions()) {
        const auto custom = strategies_.find(placeInAppAction.getCustomConditions());
        if (custom != strategies_.end()) return &custom->second;
    }
    const std::string defaultKey = placeInAppAction.getDefaultConditions();
    const auto found =
        strategies_.find(StringUtils::isEmpty(defaultKey) ? kNoConditionsKey : std::string_view(defaultKey));
    return found == strategies_.end() ? nullptr : &found->second;
}

void InAppActionConditionsCache::updatePlacesInAppActionConditionsIfNeeded(
    const std::vector<std::shared_ptr<PlaceInAppAction>>& placesInAppAction) {
    // After the lock: the warnings are logged, and the parameters and
    // contents the store drops are released (either may be the host's).
    std::size_t unmatched = 0;
    ParameterStore::Dropped dropped;
    {
        std::lock_guard lock(mutex_);
        for (const auto& place : placesInAppAction) {
            if (!place) continue;
            Registered* strategy = strategyFor(*place);
            if (strategy == nullptr) {
                ++unmatched;
                continue;
            }
            auto parameter = parameterFor(strategy->nameSpace, strategy->parameterClass, place);
            if (!parameter) continue;
            strategy->conditions->updateInAppActionConditionsParameter(parameter);
            parameters_.put(place, std::move(parameter), dropped);
        }
    }
    for (; unmatched > 0; --unmatched) {
        GlobalLogger::shared().warning([] { return LogItems{"impossible to find a conditions updater available"}; },
                                       kLogSource, "updatePlacesInAppActionConditionsIfNeeded(placesInAppAction:)", 57);
    }
}

std::shared_ptr<InAppActionConditionsParameter> InAppActionConditionsCache::parameterFor(
    std::string_view nameSpace, std::string_view parameterClass,
    const std::shared_ptr<PlaceInAppAction>& placeInAppAction) {
    auto stored = parameters_.get(placeInAppAction);
    if (stored && simpleName(stored->qualifiedClassName()) == parameterClass) return stored;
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
