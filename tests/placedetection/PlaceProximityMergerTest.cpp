/*
 * Tests the merger that keeps each detection manager's latest report and builds from all the
 * reports one sorted list of places with no repeated ids. After each merge it tells the place
 * delegates, then the live-event listeners, then the resolver. The fixture's resolver and
 * recorders share one journal, so the order of those calls can be checked. Managers are wrapped
 * weakly through wrap. The tests cover per-manager replacement, the shortcut for a report of
 * unchanged ids, which object a merged place keeps, duplicate and null entries, key identity of
 * wrappers, call order, logs, and where resolver listeners go.
 */
#include "DetectionTestSupport.hpp"

#include "OrvaneCommon/AnyPlaceInProximityDelegate.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneDetection/PlaceProximityMerger.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneProvider/PlaceContentResolverWithDelegate.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

using namespace detectiontest;
using orvane::AnyDetectionManager;
using orvane::PlaceProximityMerger;
using Strings = std::vector<std::string>;

// Journals the resolver's calls beside the delegates and listeners.
class JournalingResolver : public RecordingResolver {
public:
    explicit JournalingResolver(std::shared_ptr<Strings> journal) : journal_(std::move(journal)) {}
    // Journals "resolve" before recording the call, so the journal shows where the resolver is
    // called relative to the delegates and listeners.
    std::shared_ptr<orvane::ResolverInfo> resolve(const std::vector<PlacePtr>& places) override {
        journal_->push_back("resolve");
        return RecordingResolver::resolve(places);
    }

private:
    std::shared_ptr<Strings> journal_;
};

class PlaceProximityMergerTest : public ::testing::Test {
protected:
    // A weak hold, so entries the merger keeps for this manager do not keep it alive.
    AnyDetectionManager wrap(const std::shared_ptr<FakeDetectionManager>& manager) {
        return AnyDetectionManager(manager, AnyDetectionManager::Hold::weak);
    }
    // Ids in the merger's current order, which is the sorted order after each merge.
    Strings merged() const { return ids(merger.getMergePlaces()); }

    platform::sim::World world;
    std::shared_ptr<Strings> journal = std::make_shared<Strings>();
    std::shared_ptr<JournalingResolver> resolver = std::make_shared<JournalingResolver>(journal);
    // Declared after journal and resolver, so it is built on the journaling resolver.
    PlaceProximityMerger merger{resolver};
    std::shared_ptr<FakeDetectionManager> first = std::make_shared<FakeDetectionManager>("first");
    std::shared_ptr<FakeDetectionManager> second = std::make_shared<FakeDetectionManager>("second");
};

TEST_F(PlaceProximityMergerTest, EachReportReplacesItsManagersPreviousOneOnly) {
    auto a = location("A", 1.0);
    auto b = location("B", 2.0);
    auto c = location("C", 3.0);
    merger.merge(wrap(first), {a, b});
    merger.merge(wrap(second), {b, c});
    // Distances 1, 2 and 3 sort A, B, C; B, reported by both managers, appears once.
    EXPECT_EQ(merged(), (Strings{"A", "B", "C"}));

    merger.merge(wrap(first), {}); // B stays: the second manager still reports it
    EXPECT_EQ(merged(), (Strings{"B", "C"}));

    merger.merge(wrap(second), {c});
    EXPECT_EQ(merged(), Strings{"C"});

    merger.merge(wrap(second), {});
    EXPECT_EQ(merged(), Strings{});
    // Every merge resolved the sorted list, the empty one included.
    ASSERT_EQ(resolver->calls.size(), 5u);
    EXPECT_TRUE(resolver->calls.back().empty());
    // A manager whose last report was empty still has its entry in the map.
    EXPECT_EQ(merger.getDetectionManagersMap().size(), 2u);
}

// A report naming the ids of the previous one, in order, takes a shorter
// road; entries added or removed alone in between still come out right.
TEST_F(PlaceProximityMergerTest, AReportOfTheSameIdsAfterEntriesWereAddedOrRemovedAloneSetsTheListRight) {
    auto a = location("A", 1.0);
    auto b = location("B", 2.0);
    merger.merge(wrap(first), {a, b});
    // Same ids in the same order, with A now at distance 9.0. The list is unchanged, so A still
    // sorts first.
    merger.merge(wrap(first), {location("A", 9.0), b});
    EXPECT_EQ(merged(), (Strings{"A", "B"}));
    EXPECT_EQ(merger.getMergePlaces().front(), a) << "the first object stays";

    // Removes A from the merged list directly, without touching what the first manager last
    // reported.
    merger.removeNotPresentPlaces({a});
    EXPECT_EQ(merged(), Strings{"B"});
    // The same ids again; the list still comes out as A, B, so the shortcut does not trust a list
    // that was edited in between.
    merger.merge(wrap(first), {a, b});
    EXPECT_EQ(merged(), (Strings{"A", "B"}));

    // Appended unsorted: X at 0.5 lands after B, so addIfNotPresent does not re-sort.
    merger.addIfNotPresent({location("X", 0.5)});
    EXPECT_EQ(merged(), (Strings{"A", "B", "X"}));
    // X belongs to no manager's report, so the next merge drops it.
    merger.merge(wrap(first), {a, b});
    EXPECT_EQ(merged(), (Strings{"A", "B"}));

    merger.merge(wrap(first), {b, a}); // another order is another report
    // After the reordered report, the second manager reports A, then the first reports nothing; A
    // remains because the second still holds it.
    merger.merge(wrap(second), {a});
    merger.merge(wrap(first), {});
    EXPECT_EQ(merged(), Strings{"A"});
}

TEST_F(PlaceProximityMergerTest, AMergedPlaceKeepsTheObjectOfTheReportThatAddedIt) {
    // -70 is the stronger signal, so beacon 2 sorts first.
    merger.merge(wrap(first), {beacon(1, -80), beacon(2, -70)});
    // The same ids with other signal strengths: neither object nor order changes.
    merger.merge(wrap(first), {beacon(1, -40), beacon(2, -90)});
    auto places = merger.getMergePlaces();
    ASSERT_EQ(places.size(), 2u);
    // The objects from the first report stay, and so does the order they gave: beacon 2 at -70,
    // then beacon 1 at -80.
    EXPECT_EQ(std::dynamic_pointer_cast<orvane::PlaceBeacon>(places[0])->rssi(), -70);
    EXPECT_EQ(std::dynamic_pointer_cast<orvane::PlaceBeacon>(places[1])->rssi(), -80);

    // Once dropped by every report, a returning id takes its new object.
    merger.merge(wrap(first), {beacon(2, -90)});
    merger.merge(wrap(first), {beacon(1, -40), beacon(2, -95)});
    places = merger.getMergePlaces();
    ASSERT_EQ(places.size(), 2u);
    // Returning, beacon 1 enters with its new -40 object and sorts before beacon 2, which is still
    // at -70.
    EXPECT_EQ(std::dynamic_pointer_cast<orvane::PlaceBeacon>(places[0])->rssi(), -40);
    EXPECT_EQ(std::dynamic_pointer_cast<orvane::PlaceBeacon>(places[1])->rssi(), -70);
}

TEST_F(PlaceProximityMergerTest, AReportHoldingAnIdTwiceAddsTheFirstOnly) {
    auto near = location("A", 1.0);
    auto far = location("A", 50.0);
    // The later copy of A and the null entry are both skipped.
    merger.merge(wrap(first), {near, far, nullptr});
    ASSERT_EQ(merger.getMergePlaces().size(), 1u);
    EXPECT_EQ(merger.getMergePlaces()[0], near);
}

TEST_F(PlaceProximityMergerTest, WrappersOfOneManagerAreOneKeyAndDoNotKeepItAlive) {
    // A strong wrapper and then a weak wrapper of one manager: the second report replaces the
    // first, so they are the same key.
    merger.merge(AnyDetectionManager(first), {location("A")});
    merger.merge(wrap(first), {location("B")});
    EXPECT_EQ(merged(), Strings{"B"});
    ASSERT_EQ(merger.getDetectionManagersMap().size(), 1u);

    std::weak_ptr<FakeDetectionManager> gone = first;
    // After the fixture's reference is dropped the manager is gone, so nothing the merger keeps
    // holds it.
    first.reset();
    EXPECT_TRUE(gone.expired());
}

TEST_F(PlaceProximityMergerTest, EveryMergeTellsTheDelegatesThenTheListenersThenTheResolver) {
    auto delegate = std::make_shared<Recorder>("delegate", journal);
    auto listener = std::make_shared<Recorder>("listener", journal);
    merger.registerPlaceInProximity(orvane::AnyPlaceInProximityDelegate(delegate));
    // Registered twice, the delegate is called twice per merge.
    merger.registerPlaceInProximity(orvane::AnyPlaceInProximityDelegate(delegate));
    merger.registerLiveEventListener(listener);
    testsupport::ScopedLogCapture capture;

    // Given unsorted; the sorted order puts the beacon first, then near, then far.
    const std::vector<PlacePtr> report = {location("far", 9.0), beacon(1, -60), location("near", 1.0)};
    merger.merge(wrap(first), report);
    merger.merge(wrap(first), report); // unchanged: everything happens again

    // For each merge, both delegate entries are called, then the listener, then the resolver.
    EXPECT_EQ(*journal, (Strings{"delegate.places", "delegate.places", "listener.live", "resolve", "delegate.places",
                                 "delegate.places", "listener.live", "resolve"}));
    const Strings sortedIds = {beacon(1, -60)->getId(), "near", "far"};
    EXPECT_EQ(delegate->placeLists[0], sortedIds);
    EXPECT_EQ(ids(resolver->calls[0]), sortedIds);
    // The first merge reports the two locations entering and no event for the beacon. The repeated
    // report has nothing new, so its event list is empty.
    EXPECT_EQ(listener->liveEvents, (std::vector<Strings>{{"ENTER near", "ENTER far"}, {}}));

    // One log line per merge, giving the count of places passed to the resolver.
    const auto lines = capture->matching("start resolving process for ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message(), "start resolving process for 3");
    EXPECT_EQ(lines[0].file, "placedetection/OrvaneDetection/PlaceProximityMerger");
    EXPECT_EQ(lines[0].function, "merge(detectionManager:places:)");
}

TEST_F(PlaceProximityMergerTest, ResolverListenersReachOnlyAResolverWithDelegates) {
    auto provider = std::make_shared<FakeProvider>();
    auto withDelegates = orvane::PlaceContentResolverWithDelegate::create(provider);
    // A null listener, which is only counted and never called.
    auto listener = orvane::AnyResolverDelegate(nullptr);

    merger.registerResolverListener(listener); // the plain resolver takes none, silently
    // Clears the listener list, which is empty, before the resolver is switched.
    merger.resetResolverListeners();

    // This resolver has a delegate list, so the listener registered next lands on it.
    merger.updateResolver(withDelegates);
    merger.registerResolverListener(listener);
    EXPECT_EQ(withDelegates->getResolverDelegates().size(), 1u);

    // Replacing it drops its delegates and registers nobody on the new one.
    auto next = orvane::PlaceContentResolverWithDelegate::create(provider);
    merger.updateResolver(next);
    EXPECT_TRUE(withDelegates->getResolverDelegates().empty());
    EXPECT_TRUE(next->getResolverDelegates().empty());
    // The merger now works on the replacement resolver.
    EXPECT_EQ(merger.getPlaceContentResolver(), next);
}

} // namespace

} // namespace ORVANE_UNITY_ID
