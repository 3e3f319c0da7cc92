/*
 * Fixture shared by the campaign filter tests: a simulated world whose files hold a
 * CampaignDatabaseHolder store. It has helpers to build a place notification that carries one
 * campaign's filter settings, to read back the single row a filter stored for a campaign, and to
 * pull numbers out of that row's state. Tests move the clock with at() and read the filters' time
 * through now().
 */
#pragma once

#include "FilterTestSupport.hpp"
#include "OrvaneActions/extensions/StringJson.hpp"
#include "OrvaneActions/model/db/CampaignDatabaseHolder.hpp"
#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace actionstest {

// One row of the capping store as a campaign filter left it.
struct CappingRow {
    // Parsed from text. Text that is not valid JSON leaves this empty.
    orvane::ValueMap state; // filter_values, parsed
    std::string text;       // filter_values as written
    // Empty when the column yields no number, as the lapse filter's rows do.
    std::optional<double> isOver;
    std::optional<double> nextAuthorizedActivation;
};

// A simulated world with the capping store on its files; the clock moves by
// setting the seconds elapsed since the world's start.
class CampaignFilterTest : public ::testing::Test {
protected:
    double now() const { return orvane::TimeProviderAbsolute().getTime(); }
    void at(double elapsed) { world.clock().setElapsed(elapsed); }

    // The uniqId defaults to "n", so repeated calls describe the same notification unless a test
    // passes another.
    static std::shared_ptr<orvane::PlaceNotification> of(const std::string& campaignId, orvane::ValueMap filters,
                                                         const std::string& uniqId = "n") {
        return std::make_shared<TestPlaceNotification>("place", uniqId,
                                                       std::make_shared<TestCampaign>(campaignId, std::move(filters)));
    }

    // Returns nullopt when the store has no database, when the query fails, or when no row
    // matches. A second matching row is reported as a test failure.
    std::optional<CappingRow> row(const std::string& campaignId, const std::string& filterName) {
        auto db = store->getDatabase();
        if (!db) return std::nullopt;
        auto cursor = db->query("campaigns", {"filter_values", "is_over", "next_authorized_activation"},
                                "campaign_id = ? AND filter_name = ?", {campaignId, filterName});
        if (!cursor || !cursor->moveToNext()) return std::nullopt;
        CappingRow found;
        found.text = cursor->getString(0).value_or("");
        found.state = orvane::toJson(found.text).value_or(orvane::ValueMap{});
        found.isOver = cursor->getDouble(1);
        found.nextAuthorizedActivation = cursor->getDouble(2);
        EXPECT_FALSE(cursor->moveToNext()) << "one row per campaign and filter";
        return found;
    }

    static double number(const orvane::ValueMap& state, const std::string& key) {
        const auto found = state.find(key);
        // The sentinel -12345.0 stands for a missing key or a non-numeric value, so such a state
        // fails any equality check against a real count.
        return found == state.end() ? -12345.0 : found->second.asDouble().value_or(-12345.0);
    }

    platform::sim::World world;
    // Tests must pass this store to each filter's load(). A filter that is never loaded has
    // nothing to count against.
    std::shared_ptr<orvane::CampaignDatabaseHolder> store = std::make_shared<orvane::CampaignDatabaseHolder>();
};

// Wraps a whole number of milliseconds as a JSON number, the form the period and cooldown settings
// take.
inline orvane::JsonValue ms(std::int64_t value) {
    return orvane::JsonValue::number(value);
}

} // namespace actionstest
