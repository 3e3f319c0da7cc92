/*
 * Turns each kit callback into an account record: a short readable line under a category (resolve,
 * contents, live, places, error, motion, region), plus a JSON field set built by a lambda. Place
 * labels come from the catalogue, and host contents use their own description. Two callbacks keep
 * state that others read: onResolve and onResolvingInProgress keep the last status, and
 * onContextUpdate keeps the latest motion context, which onLiveEvents feeds into each live event
 * before recording it.
 */
#include "host/KitObserver.hpp"

#include "OrvaneCommon/NumberUtils.hpp"
#include "host/HostPlaceContent.hpp"
#include "OrvaneDetection/LiveEvent.hpp"
#include "OrvaneDetection/LiveEventType.hpp"
#include "OrvaneProvider/context/model/motion/MotionProba.hpp"
#include "OrvaneProvider/context/model/motion/MotionType.hpp"
#include "OrvaneProvider/model/ResolverInfo.hpp"

#include <charconv>
#include <cmath>

namespace host {
namespace {

// Appends "1 place", "2 places".
void appendPlural(std::string& text, std::size_t count, const char* word) {
    // A 64-bit count has at most 20 digits, so 24 bytes suffice; to_chars writes no terminator, so
    // the text is appended up to the returned end.
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, count).ptr);
    text += ' ';
    text += word;
    // Only a count of exactly one is singular: 0 places, 1 place, 2 places.
    if (count != 1) text += 's';
}

std::string plural(std::size_t count, const char* word) {
    std::string text;
    appendPlural(text, count, word);
    return text;
}

// Seconds with one decimal: "4.2".
std::string seconds(double value) {
    // Rounds to tenths before formatting: 4.237 becomes 42.37, then 42, then 4.2.
    return orvane::NumberUtils::doubleText(std::round(value * 10.0) / 10.0);
}

void appendContentText(std::string& text, const orvane::PlaceContent& content) {
    // Host contents show their own description; any other content type falls back to its unique
    // id.
    if (auto own = dynamic_cast<const HostPlaceContent*>(&content)) {
        text += own->describedAs();
    } else {
        text += content.getUniqId();
    }
}

std::string motionText(const orvane::MotionContext& context) {
    const auto& proba = context.getMostProbable();
    // With no most probable motion, the text is just none.
    if (!proba) return "none";
    std::string text = orvane::toRawValue(proba->getType());
    if (proba->getSubtype()) text += "/" + orvane::toRawValue(*proba->getSubtype());
    // Gives the type, then /subtype when there is one, then the probability followed by a percent
    // sign.
    return text + " " + orvane::NumberUtils::doubleText(proba->getProba()) + "%";
}

} // namespace

KitObserver::KitObserver(std::shared_ptr<Account> account, std::shared_ptr<const Catalogue> catalogue,
                         std::shared_ptr<const platform::Application> application)
    : account_(std::move(account)), catalogue_(std::move(catalogue)), application_(std::move(application)) {}

// The text's length against start tells whether a label was written yet, so the comma goes only
// between labels and null places leave no empty slot or stray comma.
void KitObserver::appendPlaceList(std::string& text, const std::vector<orvane::PlacePtr>& places) const {
    const std::size_t start = text.size();
    for (const auto& place : places) {
        if (!place) continue;
        if (text.size() != start) text += ", ";
        catalogue_->appendLabel(text, *place);
    }
    if (text.size() == start) text += "(none)";
}

Account::Fields KitObserver::describe(const std::vector<orvane::PlacePtr>& places) const {
    Account::Fields described = Account::Fields::array();
    for (const auto& place : places) {
        // Null places are skipped, so the array may be shorter than the list.
        if (place) described.push_back(catalogue_->describe(*place));
    }
    return described;
}

void KitObserver::onResolvingInProgress() {
    // lastStatus() reports this status until the next onResolve.
    lastStatus_ = orvane::toString(orvane::ProviderStatus::inProgress);
    account_->record("resolve", "in progress: the provider is asked", [&] {
        return Account::Fields{{"status", lastStatus_}};
    });
}

void KitObserver::onResolve(const std::shared_ptr<orvane::ResolverInfo>& info) {
    // A null info is ignored and leaves the last status as it was.
    if (!info) return;
    lastStatus_ = orvane::toString(info->getStatus());
    const auto& contents = info->getContentPlaceList();
    std::string text = lastStatus_;
    text += " for ";
    // The line reads like "<status> for 3 places: 2 contents (a, b), 1 place without content;
    // provider calls held back 4.2 s more".
    appendPlural(text, info->getAllDetectedPlaces().size(), "place");
    text += ": ";
    appendPlural(text, contents.size(), "content");
    // Ids only: the titles show where the contents are handed out.
    const std::size_t unlisted = text.size();
    text += " (";
    const std::size_t start = text.size();
    for (const auto& content : contents) {
        if (!content) continue;
        if (text.size() != start) text += ", ";
        text += content->getUniqId();
    }
    // The counts include null contents but the list skips them; when no id was written, " (" is
    // removed, so "2 contents" with both null shows no empty parentheses.
    if (text.size() == start) {
        text.resize(unlisted);
    } else {
        text += ')';
    }
    if (!info->getUnresolvedPlace().empty()) {
        text += ", ";
        appendPlural(text, info->getUnresolvedPlace().size(), "place");
        text += " without content";
    }
    const double wait = info->getTimeRemainingBeforeCallingProvider();
    // Only a positive wait is mentioned; zero or negative adds nothing.
    if (wait > 0) text += "; provider calls held back " + seconds(wait) + " s more";
    account_->record("resolve", text, [&] {
        Account::Fields contentIds = Account::Fields::array();
        for (const auto& content : contents) {
            if (content) contentIds.push_back(content->getUniqId());
        }
        Account::Fields fields{{"status", lastStatus_},
                               {"places", info->getAllDetectedPlaces().size()},
                               {"contents", std::move(contentIds)},
                               {"unresolved", info->getUnresolvedPlace().size()}};
        // The JSON keeps milliseconds, while the text shows tenths.
        if (wait > 0) fields["heldBackSeconds"] = std::round(wait * 1000.0) / 1000.0;
        return fields;
    });
}

// Shared by both consumer callbacks, with state naming which one; null contents are skipped in
// both the text and the id list.
void KitObserver::contents(const char* state, const std::vector<orvane::PlaceContentPtr>& contents) {
    std::string text = "to ";
    text += state;
    text += " consumers: ";
    const std::size_t start = text.size();
    for (const auto& content : contents) {
        if (!content) continue;
        if (text.size() != start) text += ", ";
        appendContentText(text, *content);
    }
    if (text.size() == start) text += "(none)";
    account_->record("contents", text, [&] {
        Account::Fields ids = Account::Fields::array();
        for (const auto& content : contents) {
            if (content) ids.push_back(content->getUniqId());
        }
        return Account::Fields{{"state", state}, {"contents", std::move(ids)}};
    });
}

void KitObserver::proximityContentsInForeground(const std::vector<orvane::PlaceContentPtr>& list) {
    contents("foreground", list);
}

void KitObserver::proximityContentsInBackground(const std::vector<orvane::PlaceContentPtr>& list) {
    contents("background", list);
}

void KitObserver::onLiveEvents(const std::vector<orvane::LiveEventPtr>& events) {
    // Any application state other than background counts as foreground.
    const bool foreground = application_->applicationState() != platform::ApplicationState::background;
    for (const auto& event : events) {
        if (!event) continue;
        // Each event is fed the app state and the latest motion context, which is still null
        // before the first context update, before it is recorded, so its encoded form carries
        // them.
        event->feedFromForeGround(foreground).feedFromContext(lastContext_);
        // The catalogue entry, when there is one with a name, labels the hash; other hashes are
        // written bare.
        const auto* entry = catalogue_->find(event->getHash());
        std::string text = orvane::rawValue(event->getType()) + " " + event->getHash();
        if (entry != nullptr && !entry->name.empty()) text += " (" + entry->name + ")";
        // An event without an app state shows ? here.
        text += ", app_state " + event->getAppState().value_or("?");
        if (lastContext_) text += ", motion " + motionText(*lastContext_);
        account_->record("live", text, [&] { return Account::Fields{{"event", event->encode()}}; });
    }
}

void KitObserver::placesInProximity(const std::vector<orvane::PlacePtr>& places) {
    // The count includes null places, which appendPlaceList leaves out of the labels.
    std::string text = "merged " + std::to_string(places.size()) + ": ";
    appendPlaceList(text, places);
    account_->record("places", text, [&] { return Account::Fields{{"places", describe(places)}}; });
}

void KitObserver::onProviderError(const std::string& providerName, int code, const std::string& message,
                                  const std::vector<orvane::PlacePtr>& places, const std::string& errorInfo,
                                  double /*requestTime*/) {
    // The line gives the provider, code, quoted message and place count, for example: P 500
    // "timeout" for 2 places.
    account_->record(
        "error",
        providerName + " " + std::to_string(code) + " \"" + message + "\" for " + plural(places.size(), "place"), [&] {
            return Account::Fields{{"provider", providerName},
                                   {"code", code},
                                   {"error", message},
                                   {"errorInfo", errorInfo},
                                   {"places", places.size()}};
        });
}

void KitObserver::onContextUpdate(const orvane::AnyContextProvider<orvane::MotionContext>& /*contextProvider*/,
                                  const std::shared_ptr<orvane::MotionContext>& context, bool isNewState) {
    // A null context is ignored and does not replace the last one.
    if (!context) return;
    // Kept so that later live events are fed this context.
    lastContext_ = context;
    account_->record(
        "motion", std::string("context ") + motionText(*context) + (isNewState ? " (new state)" : " (continued)"), [&] {
            return Account::Fields{{"context", context->encode()}, {"isNewState", isNewState}};
        });
}

void KitObserver::locationManagerMonitoringDidFail(orvane::LocationManager& /*manager*/,
                                                   const platform::RegionPtr& region,
                                                   const platform::LocationError& error) {
    // A null region is written as ?.
    const std::string identifier = region ? region->identifier() : "?";
    account_->record("region", "monitoring refused: " + identifier + ": " + error.localizedDescription, [&] {
        return Account::Fields{{"action", "monitoringFailed"}, {"region", identifier}};
    });
}

} // namespace host
