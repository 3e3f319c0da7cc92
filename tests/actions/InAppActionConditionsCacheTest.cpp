#include "InAppTestSupport.hpp"

#include "OrvaneActions/inappaction/InAppActionConditionsCache.hpp"
#include "OrvaneActions/inappaction/InAppActionStatusManager.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsBasic.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsEqual.hpp"
#include "OrvaneActions/inappaction/conditions/parameter/InAppActionConditionsParameterProximity.hpp"
#include "OrvaneActions/utils/LruCache.hpp"
#include "OrvaneCommon/StringUtils.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using actionstest::TestInAppAction;
using orvane::InAppActionConditionsCache;
using orvane::InAppActionConditionsParameter;
using orvane::InAppActionConditionsParameterProximity;
using orvane::InAppActionStatus;
using orvane::PlaceInAppAction;

using Places = std::vector<std::shared_ptr<PlaceInAppAction>>;

std::shared_ptr<TestInAppAction> place(const std::string& id, const std::string& defaultKey = "none") {
    return std::make_shared<TestInAppAction>(id, defaultKey);
}

// A strategy under a key of its own that records the places it updated and
// works on the parameter class it is given.
class RecordingConditions final : public orvane::InAppActionConditions {
public:
    RecordingConditions(std::string key, std::string parameterClass = InAppActionConditionsParameter::kClassName,
                        std::string nameSpace = "OrvaneActions")
        : key_(std::move(key)), parameterClass_(std::move(parameterClass)), nameSpace_(std::move(nameSpace)) {}

    std::string getConditionsKey() const override { return key_; }
    std::string getApplicationNamespace() const override { return nameSpace_; }
    std::string getInAppActionParameterClass() const override { return parameterClass_; }
    void updateInAppActionConditionsParameter(
        const std::shared_ptr<InAppActionConditionsParameter>& parameter) override {
        updated.push_back(parameter->placeInAppAction->getUniqId());
        parameter->isReadyForAction = true;
    }

    std::vector<std::string> updated;

private:
    std::string key_;
    std::string parameterClass_;
    std::string nameSpace_;
};

TEST(LRUCacheTest, DropsTheLeastRecentlyUsedAndCountsNewKeysForever) {
    using Cache = orvane::LRUCache<std::shared_ptr<int>, std::shared_ptr<std::string>>;
    Cache cache(3);
    auto key = [](int) { return std::make_shared<int>(0); };
    const auto a = key(1), b = key(2), c = key(3), d = key(4);
    cache.put(a, std::make_shared<std::string>("a"));
    cache.put(b, std::make_shared<std::string>("b"));
    cache.put(c, std::make_shared<std::string>("c"));
    ASSERT_TRUE(cache.get(a)); // a is now the most recently used: b goes next
    cache.put(d, std::make_shared<std::string>("d"));
    EXPECT_FALSE(cache.get(b));
    EXPECT_EQ(*cache.get(a), "a");
    EXPECT_EQ(*cache.get(c), "c");
    EXPECT_EQ(cache.count(), 3u);
    EXPECT_EQ(cache.getLength(), 4);

    cache.put(a, std::make_shared<std::string>("a2")); // a replacement is not counted
    EXPECT_EQ(*cache.get(a), "a2");
    cache.put(nullptr, std::make_shared<std::string>("x"));
    cache.put(b, nullptr);
    EXPECT_FALSE(cache.get(nullptr));
    EXPECT_FALSE(cache.get(b));
    EXPECT_EQ(cache.getLength(), 4);

    cache.clearCache();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_FALSE(cache.get(a));
    cache.put(b, std::make_shared<std::string>("b")); // b was evicted: counted again
    EXPECT_EQ(cache.getLength(), 5);
}

// What a put hands back: a value it replaces (with an empty key) or an entry
// it evicts, alive until the caller lets go of it; nothing for the value
// already stored. A put made only while the key holds an expected value
// answers what the key holds when it does not.
TEST(LRUCacheTest, HandsWhatItDropsToTheCaller) {
    using Cache = orvane::LRUCache<std::shared_ptr<int>, std::shared_ptr<std::string>>;
    const auto text = [](const char* value) { return std::make_shared<std::string>(value); };
    Cache cache(2);
    Cache::Dropped dropped;
    const auto a = std::make_shared<int>(1), b = std::make_shared<int>(2), c = std::make_shared<int>(3);
    auto a1 = text("a1");
    cache.put(a, a1, dropped);
    cache.put(a, a1, dropped);
    EXPECT_TRUE(dropped.empty());

    std::weak_ptr<std::string> replaced = a1;
    a1.reset();
    cache.put(a, text("a2"), dropped);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_FALSE(dropped[0].first);
    EXPECT_FALSE(replaced.expired());
    dropped.clear();
    EXPECT_TRUE(replaced.expired());

    cache.put(b, text("b"), dropped);
    cache.put(c, text("c"), dropped); // evicts a, the least recently used
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].first, a);
    EXPECT_EQ(*dropped[0].second, "a2");
    dropped.clear();

    std::shared_ptr<std::string> expected = cache.get(b);
    EXPECT_TRUE(cache.putIfHolding(b, expected, text("b2"), dropped));
    EXPECT_EQ(*cache.get(b), "b2");
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(*dropped[0].second, "b");
    dropped.clear();

    // Stale: nothing stored, and `expected` is what the key holds now.
    EXPECT_FALSE(cache.putIfHolding(b, expected, text("b3"), dropped));
    EXPECT_EQ(*expected, "b2");
    EXPECT_EQ(*cache.get(b), "b2");
    std::shared_ptr<std::string> none;
    EXPECT_FALSE(cache.putIfHolding(c, none, text("c2"), dropped));
    EXPECT_EQ(*none, "c");
    std::shared_ptr<std::string> evicted = text("gone");
    EXPECT_FALSE(cache.putIfHolding(a, evicted, text("a3"), dropped));
    EXPECT_FALSE(evicted);
    EXPECT_EQ(cache.getLength(), 3);

    EXPECT_TRUE(cache.putIfHolding(a, evicted, text("a3"), dropped)); // holds nothing, as expected
    EXPECT_EQ(*cache.get(a), "a3");
    EXPECT_EQ(cache.getLength(), 4);
    EXPECT_EQ(cache.count(), 2u);
}

TEST(InAppActionConditionsCacheTest, StockStrategiesAndEmptiness) {
    platform::sim::World world;
    InAppActionConditionsCache cache;
    const auto dictionary = cache.getConditionsDictionary();
    ASSERT_EQ(dictionary.size(), 4u);
    for (const auto* key : {"=", ">=", "<="}) {
        auto equal = std::dynamic_pointer_cast<orvane::InAppActionConditionsEqual>(dictionary.at(key));
        ASSERT_TRUE(equal) << key;
        EXPECT_EQ(equal->getConditionsKey(), key);
        EXPECT_EQ(equal->getMaxCountProximityToReset(), 8);
        EXPECT_EQ(equal->getMaxCountProximityBeforeAction(), 3);
        EXPECT_EQ(equal->getMaxTimeBeforeReset(), 60.0);
    }
    auto basic = std::dynamic_pointer_cast<orvane::InAppActionConditionsBasic>(dictionary.at("none"));
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->getMaxTimeBeforeReset(), 60.0);

    EXPECT_TRUE(orvane::StringUtils::isEmpty(""));
    EXPECT_FALSE(orvane::StringUtils::isEmpty(" "));
}

// Which strategy governs a content: the custom key only when it is flagged and
// registered, else the default key, "none" for an empty one; a content with
// no registered strategy is warned about at every update and never stored.
TEST(InAppActionConditionsCacheTest, ChoosesTheStrategyByTheContentsKeys) {
    platform::sim::World world;
    InAppActionConditionsCache cache;
    auto custom = std::make_shared<RecordingConditions>("custom");
    auto equal = std::make_shared<RecordingConditions>("="); // replaces the stock "="
    auto none = std::make_shared<RecordingConditions>("none");
    cache.addInAppActionConditions(custom);
    cache.addInAppActionConditions(equal);
    cache.addInAppActionConditions(none);

    const auto flaggedCustom = place("flaggedCustom", "=");
    flaggedCustom->setCustomKey("custom");
    const auto unknownCustom = place("unknownCustom", "=");
    unknownCustom->setCustomKey("unknown");
    const auto unflaggedCustom = place("unflaggedCustom", "=");
    unflaggedCustom->setCustomKey("custom", false);
    const auto emptyDefault = place("emptyDefault", "");
    const auto blankDefault = place("blankDefault", " ");
    const auto unknownDefault = place("unknownDefault", "unknown");

    testsupport::ScopedLogCapture log;
    const Places places{flaggedCustom, unknownCustom, unflaggedCustom, emptyDefault, blankDefault, unknownDefault};
    cache.updatePlacesInAppActionConditionsIfNeeded(places);
    cache.updatePlacesInAppActionConditionsIfNeeded(places);

    EXPECT_EQ(custom->updated, (std::vector<std::string>{"flaggedCustom", "flaggedCustom"}));
    EXPECT_EQ(equal->updated,
              (std::vector<std::string>{"unknownCustom", "unflaggedCustom", "unknownCustom", "unflaggedCustom"}));
    EXPECT_EQ(none->updated, (std::vector<std::string>{"emptyDefault", "emptyDefault"}));
    EXPECT_TRUE(cache.get(emptyDefault));
    EXPECT_FALSE(cache.get(blankDefault));
    EXPECT_FALSE(cache.get(unknownDefault));

    const auto warnings = log->matching("impossible to find");
    ASSERT_EQ(warnings.size(), 4u); // blank and unknown, twice each
    EXPECT_EQ(warnings[0].level, orvane::LogLevel::warning);
    EXPECT_EQ(warnings[0].message(), "impossible to find a conditions updater available");
    EXPECT_EQ(warnings[0].file, "actions/OrvaneActions/inappaction/InAppActionConditionsCache");
    EXPECT_EQ(warnings[0].function, "updatePlacesInAppActionConditionsIfNeeded(placesInAppAction:)");
    EXPECT_EQ(warnings[0].line, 57);
}

// A parameter survives a switch between strategies of one parameter class and
// is rebuilt (waiting) on a switch to another; a class that is not registered
// skips the content and leaves its parameter alone; a host's class registered
// by name is built.
TEST(InAppActionConditionsCacheTest, ReusesOrRebuildsTheParameterByItsClass) {
    platform::sim::World world;
    InAppActionConditionsCache cache;
    const auto content = place("content", "=");
    content->setCurrent(2).setDesired(2);
    cache.updatePlacesInAppActionConditionsIfNeeded({content});
    const auto first = std::dynamic_pointer_cast<InAppActionConditionsParameterProximity>(cache.get(content));
    ASSERT_TRUE(first);
    first->inAppActionStatus = InAppActionStatus::done;

    content->setDefaultKey(">=");
    cache.updatePlacesInAppActionConditionsIfNeeded({content});
    EXPECT_EQ(cache.get(content), first);
    EXPECT_EQ(first->countSameProximity, 1);

    content->setDefaultKey("none");
    cache.updatePlacesInAppActionConditionsIfNeeded({content});
    const auto plain = cache.get(content);
    ASSERT_TRUE(plain);
    EXPECT_NE(plain, first);
    EXPECT_EQ(plain->qualifiedClassName(), "OrvaneActions.InAppActionConditionsParameter");
    EXPECT_EQ(plain->inAppActionStatus, InAppActionStatus::waitingForAction);
    EXPECT_TRUE(plain->isReadyForAction);

    cache.addInAppActionConditions(std::make_shared<RecordingConditions>("lost", "NoSuchParameter"));
    content->setDefaultKey("lost");
    testsupport::ScopedLogCapture log;
    cache.updatePlacesInAppActionConditionsIfNeeded({content});
    EXPECT_EQ(cache.get(content), plain);
    EXPECT_TRUE(log->entries().empty());

    struct HostParameter final : InAppActionConditionsParameter {
        using InAppActionConditionsParameter::InAppActionConditionsParameter;
        std::string_view qualifiedClassName() const override { return "HostApp.HostParameter"; }
    };
    ASSERT_TRUE(orvane::InAppActionConditionsParameterClasses::shared().registerClass(
        "HostApp.HostParameter",
        [](std::shared_ptr<PlaceInAppAction> action) { return std::make_shared<HostParameter>(std::move(action)); }));
    cache.addInAppActionConditions(std::make_shared<RecordingConditions>("host", "HostParameter", "HostApp"));
    content->setDefaultKey("host");
    cache.updatePlacesInAppActionConditionsIfNeeded({content});
    ASSERT_TRUE(cache.get(content));
    EXPECT_EQ(cache.get(content)->qualifiedClassName(), "HostApp.HostParameter");
    EXPECT_TRUE(
        InAppActionConditionsCache::stringClassFromString("OrvaneActions", "InAppActionConditionsParameterProximity"));
    EXPECT_FALSE(InAppActionConditionsCache::stringClassFromString("Other", "InAppActionConditionsParameter"));
}

// The store keeps 50 parameters; an evicted one comes back waiting, and a
// finished action whose parameter was evicted changes nothing.
TEST(InAppActionConditionsCacheTest, BoundedStoreAndFinishedActions) {
    platform::sim::World world;
    auto cache = std::make_shared<InAppActionConditionsCache>();
    Places places;
    for (int index = 0; index <= 50; ++index) places.push_back(place("p" + std::to_string(index)));
    cache->updatePlacesInAppActionConditionsIfNeeded({places[0]});
    cache->get(places[0])->inAppActionStatus = InAppActionStatus::inProgress;
    cache->updatePlacesInAppActionConditionsIfNeeded(Places(places.begin() + 1, places.end()));
    EXPECT_EQ(cache->getInAppActionConditionsParameterCache().count(), 50u);
    EXPECT_FALSE(cache->get(places[0]));
    orvane::InAppActionStatusManager(cache, places[0]).actionIsDone();
    EXPECT_FALSE(cache->get(places[0]));
    cache->updatePlacesInAppActionConditionsIfNeeded({places[0]});
    EXPECT_EQ(cache->get(places[0])->inAppActionStatus, InAppActionStatus::waitingForAction);
    EXPECT_EQ(cache->getInAppActionConditionsParameterCache().getLength(), 52);

    // Only an action in progress is finished.
    struct Row {
        InAppActionStatus before;
        InAppActionStatus after;
    };
    for (const Row row : {Row{InAppActionStatus::waitingForAction, InAppActionStatus::waitingForAction},
                          Row{InAppActionStatus::done, InAppActionStatus::done},
                          Row{InAppActionStatus::inProgress, InAppActionStatus::done}}) {
        const auto parameter = cache->get(places[50]);
        ASSERT_TRUE(parameter);
        parameter->inAppActionStatus = row.before;
        orvane::InAppActionStatusManager(cache, places[50]).actionIsDone();
        EXPECT_EQ(parameter->inAppActionStatus, row.after) << orvane::rawValue(row.before);
    }
}

// A content class with its own equality finds the state of an equal object;
// the default equality is the object's identity.
TEST(InAppActionConditionsCacheTest, KeysByTheContentsOwnEquality) {
    platform::sim::World world;
    struct SameById final : actionstest::TestPlaceContent<SameById, PlaceInAppAction> {
        explicit SameById(std::string id) : TestPlaceContent("place", std::move(id)) {}
        bool isInApp() const override { return true; }
        std::string getDefaultConditions() const override { return "none"; }
        std::string getCustomConditions() const override { return ""; }
        bool hasCustomConditions() const override { return false; }
        std::string getAction() const override { return ""; }
        std::int64_t getActionProximity() const override { return 0; }
        bool isSameInAppAction(const PlaceInAppAction& other) const override {
            return getUniqId() == other.getUniqId();
        }
        std::size_t inAppActionHash() const override { return std::hash<std::string>{}(getUniqId()); }
    };
    InAppActionConditionsCache cache;
    const auto before = std::make_shared<SameById>("a");
    cache.updatePlacesInAppActionConditionsIfNeeded({before});
    EXPECT_EQ(cache.get(std::make_shared<SameById>("a")), cache.get(before));
    EXPECT_FALSE(cache.get(std::make_shared<SameById>("b")));

    const auto byIdentity = place("same");
    cache.updatePlacesInAppActionConditionsIfNeeded({byIdentity});
    EXPECT_TRUE(cache.get(byIdentity));
    EXPECT_FALSE(cache.get(place("same")));
}

// Counts the calls the cache makes to the host's code below and, from the
// one armed, asks the same cache for its strategies from another thread and
// waits for the answer: a call made under the cache's lock would wait for
// ever. The wait's bound only tells such a hang.
class OtherThreadAsks {
public:
    explicit OtherThreadAsks(InAppActionConditionsCache& cache) : cache_(cache) {}
    ~OtherThreadAsks() {
        if (thread_.joinable()) thread_.join();
    }

    void from(const std::string& call) {
        ++calls[call];
        if (call != armed || thread_.joinable()) return;
        auto answer = answered_.get_future();
        thread_ = std::thread([this] {
            cache_.getConditionsDictionary();
            answered_.set_value();
        });
        answeredInTime = answer.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    }
    bool asked() const { return thread_.joinable(); }

    std::string armed;
    bool answeredInTime = false;
    std::map<std::string, int> calls;

private:
    InAppActionConditionsCache& cache_;
    std::promise<void> answered_;
    std::thread thread_;
};

// A content under the strategy "probing", whose keys go through the probe.
class ProbingContent final : public actionstest::TestPlaceContent<ProbingContent, PlaceInAppAction> {
public:
    ProbingContent(std::string id, OtherThreadAsks& probe, bool hasCustom)
        : TestPlaceContent("place", std::move(id)), probe(&probe), hasCustom_(hasCustom) {}
    bool isInApp() const override { return true; }
    std::string getDefaultConditions() const override {
        probe->from("getDefaultConditions");
        return "probing";
    }
    std::string getCustomConditions() const override {
        probe->from("getCustomConditions");
        return "probing";
    }
    bool hasCustomConditions() const override {
        probe->from("hasCustomConditions");
        return hasCustom_;
    }
    std::string getAction() const override { return ""; }
    std::int64_t getActionProximity() const override { return 0; }

    OtherThreadAsks* probe;

private:
    bool hasCustom_;
};

// The parameter class of "probing", whose class name and factory go through
// the content's probe.
class ProbingParameter final : public InAppActionConditionsParameter {
public:
    ProbingParameter(std::shared_ptr<PlaceInAppAction> content, OtherThreadAsks* probe)
        : InAppActionConditionsParameter(std::move(content)), probe_(probe) {}
    std::string_view qualifiedClassName() const override {
        probe_->from("qualifiedClassName");
        return "HostApp.ProbingParameter";
    }

    static void registerClass() {
        orvane::InAppActionConditionsParameterClasses::shared().registerClass(
            "HostApp.ProbingParameter", [](std::shared_ptr<PlaceInAppAction> content) {
                auto* probe = dynamic_cast<ProbingContent&>(*content).probe;
                probe->from("factory");
                return std::make_shared<ProbingParameter>(std::move(content), probe);
            });
    }

private:
    OtherThreadAsks* probe_;
};

// The host's code an update runs (a content's keys, a stored parameter's
// class name, a parameter factory) runs under no lock of the cache: from
// each, another thread gets the cache's strategies while it waits, and the
// update goes on as usual.
TEST(InAppActionConditionsCacheTest, TheHostsCodeMayWaitForAThreadThatAsksTheCache) {
    platform::sim::World world;
    ProbingParameter::registerClass();
    struct Row {
        const char* call;
        bool hasCustom;
    };
    for (const Row row :
         {Row{"hasCustomConditions", false}, Row{"getCustomConditions", true}, Row{"getDefaultConditions", false},
          Row{"qualifiedClassName", false}, Row{"factory", false}}) {
        SCOPED_TRACE(row.call);
        InAppActionConditionsCache cache;
        OtherThreadAsks probe(cache);
        auto probing = std::make_shared<RecordingConditions>("probing", "ProbingParameter", "HostApp");
        cache.addInAppActionConditions(probing);
        const auto content = std::make_shared<ProbingContent>("content", probe, row.hasCustom);
        probe.armed = row.call;

        cache.updatePlacesInAppActionConditionsIfNeeded({content});
        cache.updatePlacesInAppActionConditionsIfNeeded({content});

        EXPECT_TRUE(probe.asked());
        EXPECT_TRUE(probe.answeredInTime);
        EXPECT_EQ(probing->updated, (std::vector<std::string>{"content", "content"}));
        EXPECT_TRUE(std::dynamic_pointer_cast<ProbingParameter>(cache.get(content)));
    }
}

// A content met twice in one update is updated twice, on the one parameter
// built for it the first time; the update keeps the list's order.
TEST(InAppActionConditionsCacheTest, AContentTwiceInOneUpdateSharesItsParameter) {
    platform::sim::World world;
    ProbingParameter::registerClass();
    InAppActionConditionsCache cache;
    OtherThreadAsks probe(cache);
    auto probing = std::make_shared<RecordingConditions>("probing", "ProbingParameter", "HostApp");
    cache.addInAppActionConditions(probing);
    const auto a = std::make_shared<ProbingContent>("a", probe, false);
    const auto b = std::make_shared<ProbingContent>("b", probe, false);

    cache.updatePlacesInAppActionConditionsIfNeeded({a, b, a});
    EXPECT_EQ(probing->updated, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(probe.calls["factory"], 2);
    EXPECT_EQ(cache.getInAppActionConditionsParameterCache().count(), 2u);
    EXPECT_EQ(cache.getInAppActionConditionsParameterCache().getLength(), 2);
}

} // namespace

} // namespace ORVANE_UNITY_ID
