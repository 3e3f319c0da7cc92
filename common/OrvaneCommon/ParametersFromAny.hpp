#pragma once

#include "OrvaneCommon/GlobalLogger.hpp"

#include <any>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace orvane {

// The readable name of a type ("orvane::BeaconDetectionParameters").
std::string demangledTypeName(const std::type_info& type);

// Reads settings of type P that a host hands over inside a std::any: a
// std::shared_ptr<P> or a std::shared_ptr<const P>, not null. Anything else
// (another type, P by value, an empty std::any, a null pointer) is refused;
// the first refusal of each reader logs one warning naming what the std::any
// held, later ones are silent. One reader per manager.
// Thread-safe.
template <typename P>
class ParametersFromAny {
public:
    // The settings held by `value`, or null when refused. `owner` begins the
    // warning ("beaconDetection"); `file`, `function` and `line` are its source.
    std::shared_ptr<const P> read(const std::any& value, std::string_view owner, std::string_view file,
                                  std::string_view function, int line) {
        if (const auto* held = std::any_cast<std::shared_ptr<P>>(&value); held && *held) return *held;
        if (const auto* held = std::any_cast<std::shared_ptr<const P>>(&value); held && *held) return *held;
        if (!warned_.exchange(true, std::memory_order_relaxed)) {
            GlobalLogger::shared().warning(
                [&] {
                    return LogItems{std::string(owner), " - settings ignored: expected a std::shared_ptr<",
                                    demangledTypeName(typeid(P)), ">, got ", heldTypeName(value)};
                },
                file, function, line);
        }
        return nullptr;
    }

    // What `value` holds, for the warning: its type's name, "a null <type>"
    // for a null shared pointer of P, "nothing" when empty.
    static std::string heldTypeName(const std::any& value) {
        if (!value.has_value()) return "nothing";
        // A refused pointer of an accepted type can only be a null one.
        const bool accepted = value.type() == typeid(std::shared_ptr<P>) ||
                              value.type() == typeid(std::shared_ptr<const P>);
        return (accepted ? "a null " : "") + demangledTypeName(value.type());
    }

private:
    std::atomic<bool> warned_{false};
};

} // namespace orvane
