#pragma once

#include "OrvaneProvider/context/model/Context.hpp"

#include <cstdint>

namespace orvane {

// Two timestamps, in milliseconds since 1970: when the context was made (or
// last updated) and since when the state it describes holds.
// Not thread-safe: a context is changed only before it is handed out, then
// read from any thread.
class BaseContext : public Context {
public:
    // Both timestamps from the platform's wall clock (read twice, so they may
    // differ by a millisecond); 0 when the clock is out of range.
    BaseContext();

    std::int64_t getLastUpdate() const { return lastUpdate_; }
    void setLastUpdate(std::int64_t value) { lastUpdate_ = value; }
    std::int64_t getStartingDate() const { return startingDate_; }
    void setStartingDate(std::int64_t value) { startingDate_ = value; }

    // lastUpdate becomes the wall clock's current time.
    virtual void updateLastUpdate();
    // startingDate becomes the given value.
    virtual void changeStartingDate(std::int64_t startingDate);

    // The wall clock's current time in milliseconds since 1970, truncated.
    static std::int64_t nowMilliseconds();

private:
    std::int64_t lastUpdate_;
    std::int64_t startingDate_;
};

} // namespace orvane
