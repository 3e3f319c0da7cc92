#pragma once

namespace orvane {

// A store that commits and empties as a whole.
class GenericHolder {
public:
    virtual ~GenericHolder() = default;
    // Commits what was put to stable storage; false when that failed (what
    // was put stays readable and is committed by a later apply()).
    virtual bool apply() = 0;
    // Removes everything the holder stores.
    virtual void clear() = 0;
};

} // namespace orvane
