/*
 * Encodes the wrapped value, or writes JSON null with no error when the wrapper holds null.
 */
#include "OrvaneCommon/AnyEncodable.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace orvane {

AnyEncodable::AnyEncodable(std::shared_ptr<const JsonEncodable> value) : AnyWrapper(std::move(value)) {}

std::optional<JsonEncodingError> AnyEncodable::encode(nlohmann::ordered_json& json) const {
    // A null value yields no error, so callers cannot tell it apart from a value that encodes to
    // null.
    if (!get()) {
        json = nullptr;
        return std::nullopt;
    }
    return get()->encode(json);
}

} // namespace orvane
