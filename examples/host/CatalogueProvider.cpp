/*
 * Plays a back end from the catalogue. fetchContent records the request, samples the failure in
 * force at that moment, and schedules answer on the provider's own queue after the latency,
 * capturing the places and a weak receiver. answer either reports the captured failure as an
 * error, or builds one content object per catalogue content of each known place and lists the
 * other places as unresolved, recording the outcome before handing it over. failFor and
 * currentFailure share failure_ and failureEnds_, both read on the absolute clock.
 */
#include "host/CatalogueProvider.hpp"

#include "OrvaneCommon/ErrorProviderInfo.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "host/HostPlaceContent.hpp"
#include "OrvaneProvider/context/model/motion/MotionProba.hpp"
#include "OrvaneProvider/context/model/motion/MotionType.hpp"

namespace host {
namespace {

// Labels the context by its most probable motion: type, then probability, then a percent sign. A
// null context, no motion or no most-probable entry gives "no motion".
std::string contextText(const std::shared_ptr<orvane::GlobalContext>& context) {
    if (!context || !context->getMotion() || !context->getMotion()->getMostProbable()) return "no motion";
    const auto& proba = context->getMotion()->getMostProbable();
    return orvane::toRawValue(proba->getType()) + " " + orvane::NumberUtils::doubleText(proba->getProba()) + "%";
}

} // namespace

CatalogueProvider::CatalogueProvider(std::shared_ptr<const Catalogue> catalogue, double latency,
                                     std::shared_ptr<Account> account, double epochSeconds,
                                     std::shared_ptr<const PlaceProximities> proximities)
    : catalogue_(std::move(catalogue)),
      latency_(latency),
      epochSeconds_(epochSeconds),
      proximities_(std::move(proximities)),
      account_(std::move(account)),
      queue_(orvane::DispatchQueue::create("host.catalogueProvider")) {}

void CatalogueProvider::fetchContent(const std::string& fetchId, const std::vector<orvane::PlacePtr>& places,
                                     const std::shared_ptr<orvane::GlobalContext>& context,
                                     const std::shared_ptr<orvane::Receiver>& receiver) {
    // Counted first, so fetches that end in an error or a dropped answer are counted too.
    ++fetches_;
    std::string names;
    for (const auto& place : places) {
        // Null places are skipped in the label and the JSON description, but still counted in the
        // "N places" total, which reads places.size().
        if (!place) continue;
        if (!names.empty()) names += ", ";
        catalogue_->appendLabel(names, *place);
    }
    // The failure is sampled at request time and captured by value. A failure that starts or ends
    // during the latency does not change this answer.
    const Failure failure = currentFailure();
    const std::string contextLabel = contextText(context);
    account_->record("provider",
                     "fetch " + fetchId + " for " + std::to_string(places.size()) + " place" +
                         (places.size() == 1 ? "" : "s") + ": " + names + " [" + contextLabel + "]",
                     [&] {
                         Account::Fields described = Account::Fields::array();
                         for (const auto& place : places) {
                             if (place) described.push_back(catalogue_->describe(*place));
                         }
                         return Account::Fields{{"action", "fetch"},
                                                {"fetchId", fetchId},
                                                {"places", std::move(described)},
                                                {"context", contextLabel}};
                     });
    const double requestTime = clock_.getTime();
    std::weak_ptr<orvane::Receiver> weakReceiver = receiver;
    // fetchId and places are copied into the closure because the caller's references need not
    // outlive the delay.
    queue_->asyncAfter(latency_, [this, fetchId, places, failure, requestTime, weakReceiver] {
        answer(fetchId, places, failure, requestTime, weakReceiver);
    });
}

void CatalogueProvider::answer(const std::string& fetchId, const std::vector<orvane::PlacePtr>& places, Failure failure,
                               double requestTime, const std::weak_ptr<orvane::Receiver>& receiver) {
    auto target = receiver.lock();
    // A receiver already destroyed gets nothing. The dropped answer is still recorded, and errors_
    // is not incremented.
    if (!target) {
        account_->record("provider", "answer to fetch " + fetchId + " dropped: the resolver is gone", [&] {
            return Account::Fields{{"action", "dropped"}, {"fetchId", fetchId}};
        });
        return;
    }
    if (failure != Failure::none) {
        ++errors_;
        const bool backend = failure == Failure::backend;
        // Each kind maps to fixed values: backend gives backendError, code 503 and "Service
        // Unavailable"; network gives networkError, code -1009 and the lost-connection message.
        const orvane::ErrorProviderInfo info(backend ? orvane::ProviderStatus::backendError
                                                     : orvane::ProviderStatus::networkError,
                                             backend ? kBackendErrorCode : kNetworkErrorCode,
                                             backend ? "Service Unavailable" : "The network connection was lost.");
        account_->record("provider",
                         "answer to fetch " + fetchId + ": " + (backend ? "back-end error " : "network error ") +
                             std::to_string(info.code) + " \"" + info.message + "\"",
                         [&] {
                             return Account::Fields{{"action", "error"},
                                                    {"fetchId", fetchId},
                                                    {"status", orvane::toString(info.status)},
                                                    {"code", info.code},
                                                    {"error", info.message}};
                         });
        // Returning right after receiveError ensures a failed fetch never also gets receiveUpdate.
        target->receiveError(fetchId, places, info, backend ? "HTTP 503" : "offline", requestTime);
        return;
    }

    std::vector<orvane::PlaceContentPtr> contents;
    std::vector<orvane::PlacePtr> unresolved;
    for (const auto& place : places) {
        if (!place) continue;
        const CatalogueEntry* entry = catalogue_->find(place->getId());
        // A place is unresolved when the catalogue lacks its id or its entry has no contents, as
        // with the scenario's checkout beacon. A known place with two contents adds two content
        // objects.
        if (entry == nullptr || entry->contents.empty()) {
            unresolved.push_back(place);
            continue;
        }
        for (const auto& content : entry->contents) {
            // Each content gets the entry's place id, the epoch that anchors its campaigns on the
            // world's calendar, and the shared proximities, which may be null.
            contents.push_back(
                std::make_shared<HostPlaceContent>(content, entry->placeId, epochSeconds_, proximities_));
        }
    }
    account_->record("provider",
                     "answer to fetch " + fetchId + ": " + std::to_string(contents.size()) + " content" +
                         (contents.size() == 1 ? "" : "s") + ", " + std::to_string(unresolved.size()) + " place" +
                         (unresolved.size() == 1 ? "" : "s") + " without content",
                     [&] {
                         Account::Fields contentIds = Account::Fields::array();
                         for (const auto& content : contents) contentIds.push_back(content->getUniqId());
                         Account::Fields unresolvedIds = Account::Fields::array();
                         for (const auto& place : unresolved) unresolvedIds.push_back(place->getId());
                         return Account::Fields{{"action", "answer"},
                                                {"fetchId", fetchId},
                                                {"contents", std::move(contentIds)},
                                                {"unresolved", std::move(unresolvedIds)}};
                     });
    // Both vectors may be empty, for instance for a fetch of zero places, and the update is still
    // sent.
    target->receiveUpdate(fetchId, contents, unresolved);
}

void CatalogueProvider::failFor(Failure failure, double seconds) {
    failure_ = failure;
    // The end is absolute. failFor(backend, 10) at clock time T fails every fetch made before T +
    // 10, and a later call replaces both the kind and the end.
    failureEnds_ = clock_.getTime() + seconds;
}

CatalogueProvider::Failure CatalogueProvider::currentFailure() const {
    // The comparison is strict: a request made exactly at failureEnds_ succeeds. Failure::none
    // answers none whatever the end.
    return failure_ != Failure::none && clock_.getTime() < failureEnds_ ? failure_ : Failure::none;
}

} // namespace host
