#pragma once

#include "platform/KeyValueStore.hpp"

#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// The user's identifier on the Vaylo platform, as the host learns it; kept
// in the key-value store (keyVayloId) across launches. Thread-safe.
class VayloIdProvider {
public:
    static constexpr const char* keyVayloId = "vaylo.vayloId";

    // REQUIRES: `store` is not null.
    explicit VayloIdProvider(std::shared_ptr<platform::KeyValueStore> store);

    // The kept identifier; none until the host sets one.
    std::optional<std::string> getVayloId() const;
    // Host: keeps `id`; none forgets it. An id the store refuses (not valid
    // UTF-8, a NUL) is not kept (the store warns) and the old one stays.
    void setVayloId(const std::optional<std::string>& id);

private:
    const std::shared_ptr<platform::KeyValueStore> store_;
};

} // namespace vaylo
