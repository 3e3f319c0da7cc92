/*
 * Keeps the identifier as a text entry under keyVayloId in the store. Setting none removes the
 * entry rather than storing an empty text.
 */
#include "VayloConnection/VayloIdProvider.hpp"

#include <utility>

namespace vaylo {

VayloIdProvider::VayloIdProvider(std::shared_ptr<platform::KeyValueStore> store) : store_(std::move(store)) {}

std::optional<std::string> VayloIdProvider::getVayloId() const {
    const auto value = store_->get(keyVayloId);
    if (!value) return std::nullopt;
    // A kept value of any other type reads as no identifier.
    if (const auto* text = std::get_if<std::string>(&*value)) return *text;
    return std::nullopt;
}

void VayloIdProvider::setVayloId(const std::optional<std::string>& id) {
    if (id) {
        store_->set(keyVayloId, *id);
    } else {
        store_->remove(keyVayloId);
    }
}

} // namespace vaylo
