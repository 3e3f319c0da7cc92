#pragma once

namespace orvane {

// A store that commits and empties as a whole.
class GenericHolder {
public:
    virtual ~GenericHolder() = default;
    // Commits what was put to stable storage.
    virtual void apply() = 0;
    // Removes everything the holder stores.
    virtual void clear() = 0;
};

} // namespace orvane
