/*
 * Holds the built-in scenario as one raw string literal of JSON, built on first call as a
 * function-local static and returned by reference. The document gives settings for beacon ranging,
 * provider latency with back-off, motion and notifications. It also holds a catalogue of one
 * geographic place and three beacons sharing a UUID, and a timeline of events stamped by "at" in
 * scenario seconds.
 */
#include "host/DefaultScenario.hpp"

namespace host {

const std::string& DefaultScenario::text() {
    // The json delimiter lets quotes and parentheses appear unescaped, and the text ends with a
    // newline after its closing brace. In the timeline, the back-end failure set at second 45
    // lasts 10 seconds, so it covers the first foreground ranging from 51 until about 55, and
    // fetches succeed after that. The welcome content's only interval starts at 3600, after the
    // timeline ends at 95, which is why it is refused. The shoe offer's interval from 0 to 3600
    // covers the whole visit, and its dwellTime of 2000 means two seconds in proximity before its
    // notification.
    static const std::string scenario = R"json({
  "name": "A shopper's visit",
  "description": "The app sleeps in a pocket while its owner reaches the mall and walks into a store; the store's beacons are ranged in background and their contents resolved. She opens the app while the back end is failing: the resolver backs off, then recovers. She pockets the phone and leaves. Contents in the background become notifications, delivered after their dwell time; she taps the shoe offer and its link opens; the welcome offer's campaign starts only in an hour, so the kit refuses it.",
  "settings": {
    "launchState": "background",
    "beacons": {
      "uuids": ["5A4BCFCE-174E-4BAC-A814-092E77F6B7E5"],
      "listSize": 3,
      "securityDelayBeforeDispatching": 3.0,
      "maxDelayToWaitBeforeStoppingRanging": 3.0,
      "scanInForeground": true,
      "scanInBackground": true
    },
    "provider": { "latency": 0.8, "backoff": true },
    "motion": { "enabled": true },
    "notifications": { "enabled": true, "accumulate": false }
  },
  "catalogue": {
    "places": [
      { "name": "Northgate Mall", "placeId": "geo:northgate-mall",
        "contents": [ { "id": "mall-parking", "title": "Two free hours of parking today",
                        "campaign": { "id": "mall-week" } } ] },
      { "name": "Entrance", "beacon": { "uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5", "major": 1, "minor": 1 },
        "contents": [ { "id": "welcome", "title": "Welcome to Harbor Outfitters",
                        "message": "Show this screen at any till for 10% off.",
                        "campaign": { "id": "opening-week", "intervals": [ { "start": 3600, "end": 36000 } ] } } ] },
      { "name": "Shoe aisle", "beacon": { "uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5", "major": 1, "minor": 2 },
        "contents": [ { "id": "shoes-second-pair", "title": "Second pair half price",
                        "url": "https://example.com/offers/shoes", "dwellTime": 2000,
                        "campaign": { "id": "shoes", "intervals": [ { "start": 0, "end": 3600 } ] } } ] },
      { "name": "Checkout", "beacon": { "uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5", "major": 1, "minor": 3 },
        "contents": [] }
    ]
  },
  "timeline": [
    { "at": 0, "type": "note", "text": "The phone is in a pocket; the app runs in the background." },
    { "at": 0, "type": "motion", "activity": "walking", "confidence": "high" },
    { "at": 5, "type": "places", "places": [ { "id": "geo:northgate-mall", "distance": 180 } ] },
    { "at": 20, "type": "note", "text": "She walks into the store." },
    { "at": 20, "type": "enterRegion", "uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5" },
    { "at": 20.5, "type": "rangeBeacons", "repeat": 5, "interval": 1.0, "beacons": [
        { "uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5", "major": 1, "minor": 1, "rssi": -58 },
        { "uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5", "major": 1, "minor": 2, "rssi": -81 } ] },
    { "at": 30, "type": "note", "text": "She taps the shoe offer on the lock screen." },
    { "at": 30, "type": "tapNotification", "id": "shoes-second-pair" },
    { "at": 40, "type": "motion", "activity": "stationary", "confidence": "medium" },
    { "at": 45, "type": "providerFailure", "kind": "backend", "duration": 10 },
    { "at": 50, "type": "note", "text": "She opens the app by the shoe aisle." },
    { "at": 50, "type": "foreground" },
    { "at": 51, "type": "rangeBeacons", "repeat": 9, "interval": 1.0, "beacons": [
        { "uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5", "major": 1, "minor": 2, "rssi": -62 },
        { "uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5", "major": 1, "minor": 3, "rssi": -70 },
        { "uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5", "major": 1, "minor": 1, "rssi": -90 } ] },
    { "at": 62, "type": "background" },
    { "at": 75, "type": "note", "text": "She leaves the store." },
    { "at": 75, "type": "motion", "activity": "walking", "confidence": "high" },
    { "at": 75, "type": "exitRegion", "uuid": "5A4BCFCE-174E-4BAC-A814-092E77F6B7E5" },
    { "at": 75.5, "type": "rangeBeacons", "repeat": 5, "interval": 1.0, "beacons": [] },
    { "at": 90, "type": "places", "places": [] },
    { "at": 95, "type": "advance" }
  ]
}
)json";
    // Every call returns the same string, initialised once on first use under the language's rules
    // for local statics.
    return scenario;
}

} // namespace host
