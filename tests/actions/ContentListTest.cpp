#include "OrvaneActions/notification/ContentList.hpp"

#include "FilterTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::ContentList;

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
    ContentList list({a, nullptr, b, c, actionstest::notification("b")});
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"a", "b", "c", "b"}));
    EXPECT_TRUE(list.holds("c"));
    EXPECT_FALSE(list.holds(""));
    EXPECT_FALSE(list.holds("d"));

    list.remove("b"); // every entry of the id
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(list.holds("b"));

    list.add(nullptr);
    list.add(b);
    list.add(actionstest::notification("d"), "d");
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"a", "c", "b", "d"}));
    list.eraseIf([&](const auto& entry, const std::string& id) { return entry == c || id == "d"; });
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(list.holds("b"));
    EXPECT_FALSE(list.holds("d"));
    EXPECT_EQ(list.contents(), (ContentList::Contents{a, b}));

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.holds("a"));
}

} // namespace

} // namespace ORVANE_UNITY_ID
