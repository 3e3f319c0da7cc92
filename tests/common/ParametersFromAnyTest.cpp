/*
 * Tests that ParametersFromAny reads settings out of a std::any only when it holds a non-null
 * shared_ptr to the settings type, const or not. A refusal returns nullptr and logs a message
 * naming what the any held. Each reader logs only its first refusal, so repeated bad input stays
 * quiet.
 */
#include "OrvaneCommon/ParametersFromAny.hpp"

#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <iterator>
#include <string>

namespace {

// This struct sits in an anonymous namespace, so the demangled names in the expected texts carry
// the "(anonymous namespace)::" prefix.
struct Settings {
    int value = 0;
};

using orvane::ParametersFromAny;

TEST(ParametersFromAnyTest, TakesMutableAndConstPointersAndNamesWhatItRefuses) {
    auto mutableSettings = std::make_shared<Settings>(Settings{1});
    std::shared_ptr<const Settings> constSettings = std::make_shared<const Settings>(Settings{2});
    ParametersFromAny<Settings> reader;
    testsupport::ScopedLogCapture logs;
    EXPECT_EQ(reader.read(std::any(mutableSettings), "owner", "f", "g()", 1)->value, 1);
    EXPECT_EQ(reader.read(std::any(constSettings), "owner", "f", "g()", 1)->value, 2);
    // Accepted reads log nothing.
    EXPECT_TRUE(logs->entries().empty());

    struct Case {
        std::any value;
        std::string held;
    };
    const Case refused[] = {
        {std::any(), "nothing"},
        {std::any(std::shared_ptr<Settings>()), "a null std::shared_ptr<(anonymous namespace)::Settings>"},
        {std::any(std::shared_ptr<const Settings>()), "a null std::shared_ptr<(anonymous namespace)::Settings const>"},
        {std::any(Settings{}), "(anonymous namespace)::Settings"},
        {std::any(3.5), "double"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.held);
        EXPECT_EQ(ParametersFromAny<Settings>::heldTypeName(c.value), c.held);
        // A new reader is made for each case, so that case's first refusal is the one that gets
        // logged.
        ParametersFromAny<Settings> fresh;
        EXPECT_EQ(fresh.read(c.value, "owner", "f", "g()", 1), nullptr);
        EXPECT_EQ(fresh.read(c.value, "owner", "f", "g()", 1), nullptr); // silent the second time
    }
    // There is one entry per refused case, because each fresh reader logged once across its two
    // reads.
    ASSERT_EQ(logs->entries().size(), std::size(refused));
    // The message joins the owner text, the expected pointer type and heldTypeName's answer.
    EXPECT_EQ(logs->entries()[0].message(),
              "owner - settings ignored: expected a std::shared_ptr<(anonymous namespace)::Settings>, got nothing");
}

} // namespace
