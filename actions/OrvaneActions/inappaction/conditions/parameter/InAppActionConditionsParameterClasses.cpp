/*
 * Builds the process-wide registry that maps qualified parameter class names to shared factories,
 * seeded with the two stock classes in its constructor. Lookups and registrations share one mutex.
 * Because find hands out a shared pointer, a factory replaced meanwhile stays alive for a caller
 * still using it.
 */
#include "OrvaneActions/inappaction/conditions/parameter/InAppActionConditionsParameterClasses.hpp"

#include "OrvaneActions/inappaction/conditions/parameter/InAppActionConditionsParameterProximity.hpp"

#include <utility>

namespace orvane {

namespace {

// Wraps the construction of Parameter from a content in a shared factory, so find can hand it out
// by pointer without copying the function.
template <typename Parameter>
std::shared_ptr<const InAppActionConditionsParameterClasses::Factory> factoryOf() {
    return std::make_shared<const InAppActionConditionsParameterClasses::Factory>(
        [](std::shared_ptr<PlaceInAppAction> placeInAppAction) -> std::shared_ptr<InAppActionConditionsParameter> {
            return std::make_shared<Parameter>(std::move(placeInAppAction));
        });
}

} // namespace

InAppActionConditionsParameterClasses::InAppActionConditionsParameterClasses() {
    factories_.emplace("OrvaneActions.InAppActionConditionsParameter", factoryOf<InAppActionConditionsParameter>());
    factories_.emplace("OrvaneActions.InAppActionConditionsParameterProximity",
                       factoryOf<InAppActionConditionsParameterProximity>());
}

InAppActionConditionsParameterClasses& InAppActionConditionsParameterClasses::shared() {
    // Never destroyed: the kit's threads may read it while the process exits.
    static InAppActionConditionsParameterClasses* const registry = new InAppActionConditionsParameterClasses;
    return *registry;
}

namespace {
// Made while the library loads, before any thread could fork.
[[maybe_unused]] const bool kRegistryMadeAtLoad = (InAppActionConditionsParameterClasses::shared(), true);
} // namespace

bool InAppActionConditionsParameterClasses::registerClass(std::string qualifiedName, Factory factory) {
    if (qualifiedName.empty() || !factory) return false;
    // The factory is wrapped before the lock is taken, so the allocation happens outside it.
    auto shared = std::make_shared<const Factory>(std::move(factory));
    // The factory replaced is released after the lock: it is the host's.
    std::shared_ptr<const Factory> replaced;
    std::lock_guard lock(mutex_);
    // operator[] inserts a new name or reaches the existing entry. exchange stores the new factory
    // and keeps the old one in replaced until this function returns.
    replaced = std::exchange(factories_[std::move(qualifiedName)], std::move(shared));
    return true;
}

std::shared_ptr<const InAppActionConditionsParameterClasses::Factory> InAppActionConditionsParameterClasses::find(
    std::string_view qualifiedName) const {
    std::lock_guard lock(mutex_);
    const auto found = factories_.find(qualifiedName);
    return found == factories_.end() ? nullptr : found->second;
}

} // namespace orvane
