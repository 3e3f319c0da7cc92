/*
 * Checks listDescription, which renders a list in brackets with entries separated by a comma and a
 * space. Texts are quoted with their quotes and backslashes escaped; pointers show their content's
 * description, and an empty pointer shows as null.
 */
#include "OrvaneActions/extensions/ListDescription.hpp"

#include "FilterTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

TEST(ListDescriptionTest, QuotesTextsAndNamesContents) {
    using orvane::listDescription;
    EXPECT_EQ(listDescription(std::vector<std::string>{}), "[]");
    EXPECT_EQ(listDescription(std::vector<std::string>{"a", ""}), R"(["a", ""])");
    EXPECT_EQ(listDescription(std::vector<std::string>{R"(say "hi")", R"(C:\temp)"}), R"(["say \"hi\"", "C:\\temp"])");

    std::vector<std::shared_ptr<orvane::PlaceNotification>> notifications{actionstest::notification("n1"), nullptr,
                                                                          actionstest::notification("n2")};
    // The null pointer in the middle keeps its place instead of being skipped.
    EXPECT_EQ(listDescription(notifications), "[n1, null, n2]");
    EXPECT_EQ(listDescription(std::vector<std::shared_ptr<orvane::PlaceInformation>>{}), "[]");
}

} // namespace

} // namespace ORVANE_UNITY_ID
