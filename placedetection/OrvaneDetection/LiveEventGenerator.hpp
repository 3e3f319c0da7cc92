#pragma once

#include "OrvaneCommon/DataHolderUserDefaults.hpp"
#include "OrvaneCommon/Place.hpp"
#include "OrvaneDetection/LiveEvent.hpp"
#include "OrvaneDetection/LiveEventListener.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// Turns each merged list of places into "ENTER" and "EXIT" live events by
// comparing its enabled place locations with those of the previous list. The
// previous ids (the history) live in the key-value suite "LiveEventGenerator"
// under "com.tandrel.keyLiveEventHistory", so they survive restarts. The
// history is read from the suite once, kept in memory, and written back only
// when the ordered list of ids changes (a new order is a change: exits come
// out in stored order), so an unchanged list costs no encoding and no write.
//
// Built and owned by the place proximity merger; the host reaches it through
// registerLiveEventListener(). No queue, no lock: every operation runs on the
// caller's thread. REQUIRES: calls do not overlap (the merger calls it inside
// each merge, on the reporting thread).
class LiveEventGenerator {
public:
    static constexpr const char* SUITE_NAME = "LiveEventGenerator";
    static constexpr const char* KEY_LIVE_EVENT_HISTORY = "com.tandrel.keyLiveEventHistory";

    // On the suite "LiveEventGenerator" of the installed platform; no
    // listeners, no event list.
    LiveEventGenerator();

    // Compares the enabled place locations of `places` with the history:
    // an ENTER for each new one (current order), an EXIT for each stored id
    // that is gone (stored order); keeps the current ids as the history
    // (written to the suite when they changed), and hands the events to the
    // listeners. A history that cannot be read counts as empty; a failed write
    // is not reported (the next computation writes again).
    void computeEvents(const std::vector<PlacePtr>& places);
    // The same for places whose ids are known: `ids[i]` is the id of
    // `places[i]`. REQUIRES: both have the same length.
    void computeEvents(const std::vector<PlacePtr>& places, const std::vector<std::string>& ids);
    // Appends a listener (no duplicate check; kept strongly). Null is ignored.
    void registerListener(std::shared_ptr<LiveEventListener> listener);
    // Hands the last computation's events (when there was one) to every
    // listener, in registration order, an empty list included.
    void notifyDispatchers();
    // Empties the suite and the history and commits. The events and
    // listeners stay.
    void clear();
    // Keeps the ids of `places`, in order, as the history, and writes and
    // commits it when it differs from what the suite holds.
    void savePlaceHistory(const std::vector<PlacePtr>& places);

    // The history; empty when nothing readable is stored.
    const std::vector<std::string>& loadPlaceHistory() const;

    const std::shared_ptr<DataHolderUserDefaults>& getDataHolder() const { return dataHolder_; }
    const std::vector<std::shared_ptr<LiveEventListener>>& getLiveEventListenerList() const {
        return liveEventListenerList_;
    }
    const std::optional<std::vector<LiveEventPtr>>& getEventList() const { return eventList_; }

private:
    // Keeps `ids` as the history; writes it when it differs from the stored one.
    void storeHistory(std::vector<std::string> ids);

    const std::shared_ptr<DataHolderUserDefaults> dataHolder_;
    // The history, read from the suite at first use (hence mutable).
    mutable std::optional<std::vector<std::string>> history_;
    // Whether the suite holds `history_` (false after a failed write).
    bool historyStored_ = true;
    std::vector<std::shared_ptr<LiveEventListener>> liveEventListenerList_;
    std::optional<std::vector<LiveEventPtr>> eventList_;
};

} // namespace orvane
