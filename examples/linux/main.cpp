// A first Linux application on the kit: place detection with a content
// provider, on the Linux services.
//
// Linux has no beacon or location backend, so the places come from a detector
// of the application's own (here a scripted one that reports two shops, then
// one, then none: a geofence or a venue's Wi-Fi list would do the same). The
// kit merges those reports, resolves them through the application's provider
// and hands the contents to the application's consumers; a resolver delegate
// hears about every resolution.
//
//   orvane-linux-example
// Prints what the kit hands over and exits 0 once the contents of every report
// arrived, 1 otherwise. The kit keeps its files in the data folder of the
// Linux services ($ORVANE_DATA_DIR, else $XDG_DATA_HOME/orvane, else
// ~/.local/share/orvane).
#include "OrvaneCommon/AnyDetectionManager.hpp"
#include "OrvaneCommon/AnyInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/AnyPlaceInProximityInBackgroundDelegate.hpp"
#include "OrvaneCommon/AnyPlaceInProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/DetectionManager.hpp"
#include "OrvaneCommon/InProximityInForegroundDelegate.hpp"
#include "OrvaneCommon/Place.hpp"
#include "OrvaneCommon/PlaceContent.hpp"
#include "OrvaneCommon/ProviderStatus.hpp"
#include "OrvaneDetection/PlaceDetectionManager.hpp"
#include "OrvaneProvider/AnyResolverDelegate.hpp"
#include "OrvaneProvider/PlaceContentResolverWithDelegate.hpp"
#include "OrvaneProvider/Provider.hpp"
#include "OrvaneProvider/ResolverDelegate.hpp"
#include "platform/Platform.hpp"
#include "platform/linux/LinuxServices.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A shop the detector can report.
class Shop final : public orvane::Place {
public:
    explicit Shop(std::string id) : id_(std::move(id)) {}
    std::string getId() const override { return id_; }
    bool liveEventEnable() const override { return true; }

private:
    const std::string id_;
};

// What the provider knows of a shop: an offer.
class Offer final : public orvane::PlaceContent {
public:
    Offer(std::string placeId, std::string uniqId, std::string text)
        : placeId_(std::move(placeId)), uniqId_(std::move(uniqId)), text_(std::move(text)) {}
    std::string getPlaceId() const override { return placeId_; }
    std::string getUniqId() const override { return uniqId_; }
    std::shared_ptr<orvane::PlaceContent> duplicate() const override { return std::make_shared<Offer>(*this); }
    std::string description() const override { return uniqId_ + " \"" + text_ + "\""; }

private:
    std::string placeId_;
    std::string uniqId_;
    std::string text_;
};

// The application's back end, answered from a thread of its own as a network
// client would: the offers of the shops it knows, the others without content.
class OfferProvider final : public orvane::Provider {
public:
    ~OfferProvider() override { finish(); }

    // Waits for the answers under way. Call it before letting go of the
    // resolver, so that no answer thread is the resolver's last owner.
    void finish() {
        std::vector<std::thread> answers;
        {
            const std::lock_guard lock(mutex_);
            answers.swap(answers_);
        }
        for (auto& answer : answers) answer.join();
    }

    void fetchContent(const std::string& fetchId, const std::vector<orvane::PlacePtr>& places,
                      const std::shared_ptr<orvane::GlobalContext>&,
                      const std::shared_ptr<orvane::Receiver>& receiver) override {
        std::printf("provider  fetch %s for %zu place(s)\n", fetchId.c_str(), places.size());
        std::fflush(stdout);
        const std::lock_guard lock(mutex_);
        answers_.emplace_back([this, fetchId, places, receiver] {
            std::vector<orvane::PlaceContentPtr> contents;
            std::vector<orvane::PlacePtr> unresolved;
            for (const auto& place : places) {
                const auto offer = offers_.find(place->getId());
                if (offer == offers_.end()) {
                    unresolved.push_back(place);
                } else {
                    contents.push_back(std::make_shared<Offer>(place->getId(), offer->first + "-offer", offer->second));
                }
            }
            receiver->receiveUpdate(fetchId, contents, unresolved);
        });
    }

private:
    const std::map<std::string, std::string> offers_{{"bakery", "Two croissants for one"},
                                                     {"bookshop", "Paperbacks 20% off"}};
    std::mutex mutex_;
    std::vector<std::thread> answers_;
};

// The application's own detector: it reports what it is told to.
class ScriptedDetector final : public orvane::DetectionManager, public std::enable_shared_from_this<ScriptedDetector> {
public:
    void registerPlaceInProximityInForeground(
        const orvane::AnyPlaceInProximityInForegroundDelegate& delegate) override {
        foreground_.push_back(delegate);
    }
    void registerPlaceInProximityInBackground(const orvane::AnyPlaceInProximityInBackgroundDelegate&) override {}
    void onAppInForeground() override {}
    void onAppInBackground() override {}
    void setProximityHealthCheckManager(std::shared_ptr<orvane::ProximityHealthCheckManager>) override {}
    void updateParameters(const std::any&) override {}
    void reset() override {}

    // This example stays in the foreground.
    void report(const std::vector<orvane::PlacePtr>& places) {
        const orvane::AnyDetectionManager self(shared_from_this(), orvane::AnyDetectionManager::Hold::weak);
        for (auto delegate : foreground_) delegate.placesInProximityInForeground(self, places);
    }

private:
    std::vector<orvane::AnyPlaceInProximityInForegroundDelegate> foreground_;
};

// Hears about every resolution.
class ResolutionLog final : public orvane::ResolverDelegate {
public:
    void onResolvingInProgress() override { std::printf("resolver  in progress: the provider is asked\n"); }
    void onResolve(const std::shared_ptr<orvane::ResolverInfo>& info) override {
        std::printf("resolver  %s: %zu content(s), %zu place(s) without content\n",
                    orvane::toString(info->getStatus()).c_str(), info->getContentPlaceList().size(),
                    info->getUnresolvedPlace().size());
    }
};

// The application's consumer of the contents in the foreground: it shows them,
// and lets main() wait for the next list.
class OfferScreen final : public orvane::InProximityInForegroundDelegate {
public:
    void proximityContentsInForeground(const std::vector<orvane::PlaceContentPtr>& contents) override {
        std::string shown;
        for (const auto& content : contents) shown += (shown.empty() ? "" : ", ") + content->description();
        std::printf("screen    %s\n", contents.empty() ? "no offer" : shown.c_str());
        std::fflush(stdout);
        const std::lock_guard lock(mutex_);
        lists_.push_back(contents.size());
        changed_.notify_all();
    }

    // Waits (at most a few seconds) for a list of `count` contents.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5),
                                 [&] { return !lists_.empty() && lists_.back() == count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::size_t> lists_;
};

} // namespace

int main() {
    // Real clock, threaded queues, property-list store, data folder.
    platform::linuxos::installServices();

    int status = 0;
    {
        const auto provider = std::make_shared<OfferProvider>();
        const auto resolver = orvane::PlaceContentResolverWithDelegate::create(provider);
        resolver->registerResolverDelegate(orvane::AnyResolverDelegate(std::make_shared<ResolutionLog>()));

        const auto detection = std::make_shared<orvane::PlaceDetectionManager>(resolver);
        const auto screen = std::make_shared<OfferScreen>();
        detection->registerInProximityInForeground(orvane::AnyInProximityInForegroundDelegate(screen));
        const auto detector = std::make_shared<ScriptedDetector>();
        detection->addDetectionManager(orvane::AnyDetectionManager(detector));
        // Contents flow once the application state is known.
        detection->onAppInForeground();

        const auto bakery = std::make_shared<Shop>("bakery");
        const auto bookshop = std::make_shared<Shop>("bookshop");
        const auto florist = std::make_shared<Shop>("florist");
        const std::vector<std::pair<std::vector<orvane::PlacePtr>, std::size_t>> reports{
            {{bakery, bookshop, florist}, 2}, {{bookshop}, 1}, {{}, 0}};
        for (const auto& [places, offers] : reports) {
            std::printf("detector  reports %zu place(s)\n", places.size());
            std::fflush(stdout);
            detector->report(places);
            if (!screen->waitFor(offers)) {
                std::fprintf(stderr, "orvane-linux-example: %zu offer(s) never reached the screen\n", offers);
                status = 1;
                break;
            }
        }
        provider->finish();
    }
    platform::install(nullptr);
    return status;
}
