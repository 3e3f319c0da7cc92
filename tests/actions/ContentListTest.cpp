/*
 * Tests ContentList, an ordered sequence of place-information entries looked up by the unique id
 * each entry had when it was added. One test walks lookup, removal, filtering and clearing by
 * hand. The other runs thousands of random operations against a plain vector of shared pointers.
 * After every step it compares size, emptiness and membership, and at random steps the order and
 * the contents.
 */
#include "OrvaneActions/notification/ContentList.hpp"

#include "FilterTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::ContentList;

// Collects the entries' current ids in iteration order, so that order can be compared with
// expectations.
std::vector<std::string> idsOf(const ContentList& list) {
    std::vector<std::string> ids;
    for (const auto& entry : list) ids.push_back(entry->getUniqId());
    return ids;
}

// The list answers by the ids its contents had when they joined, keeps its
// order through every change and never lists a null entry.
TEST(ContentListTest, LooksUpRemovesAndFiltersByUniqIdInOrder) {
    std::shared_ptr<orvane::PlaceInformation> a = actionstest::notification("a");
    std::shared_ptr<orvane::PlaceInformation> b = actionstest::notification("b");
    std::shared_ptr<orvane::PlaceInformation> c = actionstest::notification("c");
    // The null entry is dropped, while both distinct "b" entries stay, in insertion order.
    ContentList list({a, nullptr, b, c, actionstest::notification("b")});
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"a", "b", "c", "b"}));
    EXPECT_TRUE(list.holds("c"));
    EXPECT_FALSE(list.holds(""));
    EXPECT_FALSE(list.holds("d"));

    list.remove("b"); // every entry of the id
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(list.holds("b"));

    // Adding a null is ignored here as well.
    list.add(nullptr);
    list.add(b);
    // The id given here is the one eraseIf later passes alongside the entry.
    list.add(actionstest::notification("d"), "d");
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"a", "c", "b", "d"}));
    // The predicate receives each entry and its recorded id; c is matched by pointer and d by id.
    list.eraseIf([&](const auto& entry, const std::string& id) { return entry == c || id == "d"; });
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(list.holds("b"));
    EXPECT_FALSE(list.holds("d"));
    // contents() answers the remaining shared pointers themselves, in order.
    EXPECT_EQ(list.contents(), (ContentList::Contents{a, b}));

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.holds("a"));
}

// Random additions (duplicates among them), removals, filters, moves and
// reads against a plain vector: the same entries in the same order, the same
// answers, whether the gaps removals leave were closed or not.
TEST(ContentListTest, MatchesAPlainListThroughRandomChanges) {
    // A fixed seed makes the reported failing step number reproducible.
    std::mt19937 random(36);
    const auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    std::vector<std::shared_ptr<orvane::PlaceInformation>> model;
    ContentList list;
    const auto modelIds = [&] {
        std::vector<std::string> ids;
        for (const auto& entry : model) ids.push_back(entry->getUniqId());
        return ids;
    };
    for (int step = 0; step < 4000; ++step) {
        // The first 2000 steps draw from 40 ids, so duplicates and repeated removals are frequent;
        // the rest draw from 400, so lookups of absent ids are common.
        const std::string id = "c" + std::to_string(pick(step < 2000 ? 40 : 400));
        const int what = pick(100);
        // Branch weights out of 100: 50 additions, 35 removals, 3 filters, 2 move round trips, 1
        // assign and 9 full comparisons.
        if (what < 50) {
            std::shared_ptr<orvane::PlaceInformation> entry = actionstest::notification(id);
            model.push_back(entry);
            list.add(entry);
        } else if (what < 85) {
            const auto before = model.size();
            std::erase_if(model, [&](const auto& entry) { return entry->getUniqId() == id; });
            // remove() must answer how many entries it took out, which is how much the model
            // shrank.
            ASSERT_EQ(list.remove(id), before - model.size()) << "step " << step;
        } else if (what < 88) {
            // Drops ids whose third character equals the drawn id's second character: for "c7" it
            // drops "c17" and "c275", but not "c7" itself.
            const auto drop = [&](const std::string& uniqId) { return uniqId.size() > 2 && uniqId[2] == id[1]; };
            std::erase_if(model, [&](const auto& entry) { return drop(entry->getUniqId()); });
            list.eraseIf([&](const auto&, const std::string& uniqId) { return drop(uniqId); });
        } else if (what < 90) {
            // Moving out and back means later steps run on a list that has been move-constructed
            // and move-assigned.
            ContentList moved(std::move(list));
            ASSERT_TRUE(list.empty()); // a moved-from list is empty
            list = std::move(moved);
            ASSERT_TRUE(moved.empty());
        } else if (what < 91) {
            // assign() replaces the whole contents with the model's current entries.
            list.assign(model);
        } else {
            ASSERT_EQ(idsOf(list), modelIds()) << "step " << step;
            ASSERT_EQ(list.contents(), model) << "step " << step;
        }
        ASSERT_EQ(list.size(), model.size()) << "step " << step;
        ASSERT_EQ(list.empty(), model.empty());
        // Membership of the drawn id is checked after every step, whichever branch ran.
        const bool held =
            std::any_of(model.begin(), model.end(), [&](const auto& entry) { return entry->getUniqId() == id; });
        ASSERT_EQ(list.holds(id), held) << "step " << step << " " << id;
    }
    EXPECT_EQ(idsOf(list), modelIds());
}

} // namespace

} // namespace ORVANE_UNITY_ID
