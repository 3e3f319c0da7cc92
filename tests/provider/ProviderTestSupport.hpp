/*
 * Shared test doubles for the provider tests. Contents can duplicate themselves and record
 * update(place:). FakeProvider records every fetch and answers only when a test asks, by posting
 * to the main dispatch queue, so the answer reaches the resolver at the world's next runUntilIdle.
 * Three recording delegates keep the error reports, the resolver notifications and the
 * motion-context updates they receive. Common testsupport helpers are also brought into
 * providertest.
 */
#pragma once

#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/ErrorProviderDelegate.hpp"
#include "OrvaneCommon/Place.hpp"
#include "OrvaneCommon/PlaceContent.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/PlaceUpdater.hpp"
#include "OrvaneProvider/Provider.hpp"
#include "OrvaneProvider/ResolverDelegate.hpp"
#include "OrvaneProvider/context/AnyContextProvider.hpp"
#include "OrvaneProvider/context/ContextDelegate.hpp"
#include "OrvaneProvider/context/model/motion/MotionContext.hpp"
#include "support/Ids.hpp"
#include "support/ManualTime.hpp"
#include "support/RecordingHealthCheckManager.hpp"
#include "support/TestPlace.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace providertest {

using orvane::PlaceContentPtr;
using orvane::PlacePtr;

using testsupport::ids;
using testsupport::ManualTime;
using testsupport::place;
using testsupport::places;
using testsupport::RecordingHealthCheckManager;
using testsupport::uniqIds;

// A content that copies itself (unless told not to) and remembers the places
// it was given through update(place:).
class UpdatableContent final : public orvane::PlaceContent, public orvane::PlaceUpdater {
public:
    UpdatableContent(std::string placeId, std::string uniqId, bool copyable = true)
        : placeId_(std::move(placeId)), uniqId_(std::move(uniqId)), copyable_(copyable) {}
    std::string getPlaceId() const override { return placeId_; }
    std::string getUniqId() const override { return uniqId_; }
    std::shared_ptr<orvane::PlaceContent> duplicate() const override {
        // A non-copyable content gives no copy, which lets tests exercise the null branch of
        // duplicate().
        if (!copyable_) return nullptr;
        // The copy keeps the flag, so copies of copies behave the same way.
        return std::make_shared<UpdatableContent>(placeId_, uniqId_, copyable_);
    }
    // Appends each place, so tests can check how many updates arrived and in what order.
    void update(const PlacePtr& place) override { updatedWith.push_back(place); }

    std::vector<PlacePtr> updatedWith;

private:
    std::string placeId_;
    std::string uniqId_;
    bool copyable_;
};

// Always makes a copyable content.
inline std::shared_ptr<UpdatableContent> content(const std::string& placeId, const std::string& uniqId) {
    return std::make_shared<UpdatableContent>(placeId, uniqId);
}

// Records every fetch; answers only when the test says so, later, from the
// main queue. `onFetch` lets a test act inside fetchContent.
class FakeProvider final : public orvane::Provider {
public:
    struct Call {
        std::string fetchId;
        std::vector<PlacePtr> places;
        std::shared_ptr<orvane::GlobalContext> context;
        // Weak: the resolver holds its provider.
        std::weak_ptr<orvane::Receiver> receiver;
    };

    void fetchContent(const std::string& fetchId, const std::vector<PlacePtr>& places,
                      const std::shared_ptr<orvane::GlobalContext>& context,
                      const std::shared_ptr<orvane::Receiver>& receiver) override {
        // Recorded before onFetch runs, so the hook sees this call as calls.back().
        calls.push_back({fetchId, places, context, receiver});
        if (onFetch) onFetch(calls.back(), receiver);
    }

    // Posts the success answer of `call` to the main queue; it reaches the
    // resolver at the world's next runUntilIdle().
    void answerUpdate(const Call& call, std::vector<PlaceContentPtr> contents, std::vector<PlacePtr> unresolved = {}) {
        // Everything is captured by value. The receiver is weak, so if the resolver is gone by the
        // time the task runs, the answer is silently dropped.
        orvane::DispatchQueueUtils::main()->async([receiver = call.receiver, id = call.fetchId,
                                                   contents = std::move(contents), unresolved = std::move(unresolved)] {
            if (auto target = receiver.lock()) target->receiveUpdate(id, contents, unresolved);
        });
    }

    // The failed places are the call's own, and the error text "error text" and request time 42.5
    // are always the same, so tests can compare them.
    void answerError(const Call& call, orvane::ProviderStatus status, int code = 500,
                     const std::string& message = "failure") {
        orvane::DispatchQueueUtils::main()->async([receiver = call.receiver, id = call.fetchId, places = call.places,
                                                   status, code, message] {
            if (auto target = receiver.lock()) {
                target->receiveError(id, places, orvane::ErrorProviderInfo(status, code, message), "error text", 42.5);
            }
        });
    }

    // The index of a call here is the index that answer() and fail() take.
    std::vector<Call> calls;
    // Runs inside fetchContent, after the call is recorded.
    std::function<void(const Call&, const std::shared_ptr<orvane::Receiver>&)> onFetch;
};

class RecordingErrorDelegate final : public orvane::ErrorProviderDelegate {
public:
    struct Report {
        std::string providerName;
        int code;
        std::string message;
        std::vector<std::string> places;
        std::string errorInfo;
        double requestTime;
    };
    void onProviderError(const std::string& providerName, int code, const std::string& message,
                         const std::vector<PlacePtr>& places, const std::string& errorInfo,
                         double requestTime) override {
        // Places are reduced to their ids so reports compare as plain strings.
        reports.push_back({providerName, code, message, ids(places), errorInfo, requestTime});
    }
    std::vector<Report> reports;
};

// Records what it hears; `onResolveHook` runs inside each onResolve.
class RecordingResolverDelegate final : public orvane::ResolverDelegate {
public:
    // The strings "inProgress" and "resolve" are the values tests compare events against.
    void onResolvingInProgress() override { events.push_back("inProgress"); }
    void onResolve(const std::shared_ptr<orvane::ResolverInfo>& resolverInfo) override {
        events.push_back("resolve");
        infos.push_back(resolverInfo);
        // The hook runs after recording, so a hook that calls back into the resolver finds this
        // event already logged.
        if (onResolveHook) onResolveHook(resolverInfo);
    }

    std::vector<std::string> events;
    std::vector<std::shared_ptr<orvane::ResolverInfo>> infos;
    std::function<void(const std::shared_ptr<orvane::ResolverInfo>&)> onResolveHook;
};

// Keeps every motion-context update it is told of.
class RecordingContextDelegate final : public orvane::ContextDelegate<orvane::MotionContext> {
public:
    void onContextUpdate(const orvane::AnyContextProvider<orvane::MotionContext>& contextProvider,
                         const std::shared_ptr<orvane::MotionContext>& context, bool isNewState) override {
        // The three vectors grow together, so index i in each comes from the same update.
        providers.push_back(contextProvider);
        contexts.push_back(context);
        flags.push_back(isNewState);
    }
    std::vector<orvane::AnyContextProvider<orvane::MotionContext>> providers;
    std::vector<std::shared_ptr<orvane::MotionContext>> contexts;
    std::vector<bool> flags;
};

} // namespace providertest
