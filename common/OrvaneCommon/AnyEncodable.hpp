#pragma once

#include "OrvaneCommon/AnyWrapper.hpp"
#include "OrvaneCommon/JsonEncodable.hpp"

#include <memory>

namespace orvane {

// Any JSON-encodable value, type-erased, for lists that mix kinds of
// entries. Holds the value strongly; encodes as the value does (a wrapper of
// null writes JSON null). Equal, and hashed alike, when it wraps the same
// object.
class AnyEncodable final : public JsonEncodable, public AnyWrapper<const JsonEncodable> {
public:
    explicit AnyEncodable(std::shared_ptr<const JsonEncodable> value);
    std::optional<JsonEncodingError> encode(nlohmann::ordered_json& json) const override;
};

} // namespace orvane

template <>
struct std::hash<orvane::AnyEncodable> : orvane::AnyWrapperHash<orvane::AnyEncodable> {};
