#pragma once

#include "OrvaneActions/inappaction/conditions/parameter/InAppActionConditionsParameter.hpp"
#include "platform/ForkSafeMutex.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvane {

// The parameter classes that conditions strategies can name, looked up by
// their qualified name ("namespace.ClassName"): a closed registry of
// factories, never code loaded by name. It holds the two stock classes,
// "OrvaneActions.InAppActionConditionsParameter" and
// "OrvaneActions.InAppActionConditionsParameterProximity"; a host whose
// strategy works on a parameter class of its own registers that class's
// factory here before the strategy's first update. Thread-safe.
class InAppActionConditionsParameterClasses {
public:
    // Builds a new parameter for a content (never null).
    using Factory = std::function<std::shared_ptr<InAppActionConditionsParameter>(std::shared_ptr<PlaceInAppAction>)>;

    // The process's registry.
    static InAppActionConditionsParameterClasses& shared();

    // Registers (or replaces) the factory of the class `qualifiedName`. An
    // empty name or factory registers nothing and answers false.
    bool registerClass(std::string qualifiedName, Factory factory);

    // The factory of the class `qualifiedName`, or null when none is
    // registered.
    std::shared_ptr<const Factory> find(std::string_view qualifiedName) const;

private:
    InAppActionConditionsParameterClasses();

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    // Fork-safe: nothing else is taken under it.
    mutable platform::ForkSafeMutex mutex_{platform::ForkRank::leaf};
    std::unordered_map<std::string, std::shared_ptr<const Factory>, NameHash, std::equal_to<>> factories_;
};

} // namespace orvane
