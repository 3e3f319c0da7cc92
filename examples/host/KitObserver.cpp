#include "host/KitObserver.hpp"

#include "OrvaneCommon/NumberUtils.hpp"
#include "host/HostPlaceContent.hpp"
#include "OrvaneDetection/LiveEvent.hpp"
#include "OrvaneDetection/LiveEventType.hpp"
#include "OrvaneProvider/context/model/motion/MotionProba.hpp"
#include "OrvaneProvider/context/model/motion/MotionType.hpp"
#include "OrvaneProvider/model/ResolverInfo.hpp"

#include <cmath>

namespace host {
namespace {

std::string plural(std::size_t count, const std::string& word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Seconds with one decimal: "4.2".
std::string seconds(double value) {
    return orvane::NumberUtils::doubleText(std::round(value * 10.0) / 10.0);
}

std::string contentText(const orvane::PlaceContent& content) {
    if (auto own = dynamic_cast<const HostPlaceContent*>(&content)) return own->description();
    return content.getUniqId();
}

std::string motionText(const orvane::MotionContext& context) {
    const auto& proba = context.getMostProbable();
    if (!proba) return "none";
    std::string text = orvane::toRawValue(proba->getType());
    if (proba->getSubtype()) text += "/" + orvane::toRawValue(*proba->getSubtype());
    return text + " " + orvane::NumberUtils::doubleText(proba->getProba()) + "%";
}

} // namespace

KitObserver::KitObserver(std::shared_ptr<Account> account, std::shared_ptr<const Catalogue> catalogue,
                         std::shared_ptr<const platform::Application> application)
    : account_(std::move(account)), catalogue_(std::move(catalogue)), application_(std::move(application)) {}

std::string KitObserver::placeList(const std::vector<orvane::PlacePtr>& places,
                                   nlohmann::ordered_json& described) const {
    described = nlohmann::ordered_json::array();
    std::string text;
    for (const auto& place : places) {
        if (!place) continue;
        text += (text.empty() ? "" : ", ") + catalogue_->label(*place);
        described.push_back(catalogue_->describe(*place));
    }
    return text.empty() ? "(none)" : text;
}

void KitObserver::onResolvingInProgress() {
    lastStatus_ = orvane::toString(orvane::ProviderStatus::inProgress);
    account_->record("resolve", "in progress: the provider is asked", {{"status", lastStatus_}});
}

void KitObserver::onResolve(const std::shared_ptr<orvane::ResolverInfo>& info) {
    if (!info) return;
    lastStatus_ = orvane::toString(info->getStatus());
    nlohmann::ordered_json contentIds = nlohmann::ordered_json::array();
    std::string contentsText;
    for (const auto& content : info->getContentPlaceList()) {
        if (!content) continue;
        contentIds.push_back(content->getUniqId());
        // Ids only: the titles show where the contents are handed out.
        contentsText += (contentsText.empty() ? "" : ", ") + content->getUniqId();
    }
    std::string text = lastStatus_ + " for " + plural(info->getAllDetectedPlaces().size(), "place") + ": " +
                       plural(info->getContentPlaceList().size(), "content");
    if (!contentsText.empty()) text += " (" + contentsText + ")";
    if (!info->getUnresolvedPlace().empty()) {
        text += ", " + plural(info->getUnresolvedPlace().size(), "place") + " without content";
    }
    nlohmann::ordered_json fields{{"status", lastStatus_},
                                  {"places", info->getAllDetectedPlaces().size()},
                                  {"contents", contentIds},
                                  {"unresolved", info->getUnresolvedPlace().size()}};
    const double wait = info->getTimeRemainingBeforeCallingProvider();
    if (wait > 0) {
        text += "; provider calls held back " + seconds(wait) + " s more";
        fields["heldBackSeconds"] = std::round(wait * 1000.0) / 1000.0;
    }
    account_->record("resolve", text, fields);
}

void KitObserver::contents(const char* state, const std::vector<orvane::PlaceContentPtr>& contents) {
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    std::string text;
    for (const auto& content : contents) {
        if (!content) continue;
        ids.push_back(content->getUniqId());
        text += (text.empty() ? "" : ", ") + contentText(*content);
    }
    account_->record("contents", std::string("to ") + state + " consumers: " + (text.empty() ? "(none)" : text),
                     {{"state", state}, {"contents", ids}});
}

void KitObserver::proximityContentsInForeground(const std::vector<orvane::PlaceContentPtr>& list) {
    contents("foreground", list);
}

void KitObserver::proximityContentsInBackground(const std::vector<orvane::PlaceContentPtr>& list) {
    contents("background", list);
}

void KitObserver::onLiveEvents(const std::vector<orvane::LiveEventPtr>& events) {
    const bool foreground = application_->applicationState() != platform::ApplicationState::background;
    for (const auto& event : events) {
        if (!event) continue;
        event->feedFromForeGround(foreground).feedFromContext(lastContext_);
        const auto* entry = catalogue_->find(event->getHash());
        std::string text = orvane::rawValue(event->getType()) + " " + event->getHash();
        if (entry != nullptr && !entry->name.empty()) text += " (" + entry->name + ")";
        text += ", app_state " + event->getAppState().value_or("?");
        if (lastContext_) text += ", motion " + motionText(*lastContext_);
        account_->record("live", text, {{"event", event->encode()}});
    }
}

void KitObserver::placesInProximity(const std::vector<orvane::PlacePtr>& places) {
    nlohmann::ordered_json described;
    const std::string text = placeList(places, described);
    account_->record("places", "merged " + std::to_string(places.size()) + ": " + text, {{"places", described}});
}

void KitObserver::onProviderError(const std::string& providerName, int code, const std::string& message,
                                  const std::vector<orvane::PlacePtr>& places, const std::string& errorInfo,
                                  double /*requestTime*/) {
    account_->record("error",
                     providerName + " " + std::to_string(code) + " \"" + message + "\" for " +
                         plural(places.size(), "place"),
                     {{"provider", providerName},
                      {"code", code},
                      {"error", message},
                      {"errorInfo", errorInfo},
                      {"places", places.size()}});
}

void KitObserver::onContextUpdate(const orvane::AnyContextProvider<orvane::MotionContext>& /*contextProvider*/,
                                  const std::shared_ptr<orvane::MotionContext>& context, bool isNewState) {
    if (!context) return;
    lastContext_ = context;
    account_->record("motion",
                     std::string("context ") + motionText(*context) + (isNewState ? " (new state)" : " (continued)"),
                     {{"context", context->encode()}, {"isNewState", isNewState}});
}

void KitObserver::locationManagerMonitoringDidFail(orvane::LocationManager& /*manager*/,
                                                   const platform::RegionPtr& region,
                                                   const platform::LocationError& error) {
    const std::string identifier = region ? region->identifier() : "?";
    account_->record("region", "monitoring refused: " + identifier + ": " + error.localizedDescription,
                     {{"action", "monitoringFailed"}, {"region", identifier}});
}

} // namespace host
