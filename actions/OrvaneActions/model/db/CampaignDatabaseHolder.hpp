#pragma once

#include "OrvaneActions/extensions/JsonValue.hpp"
#include "OrvaneActions/model/db/CampaignCapping.hpp"
#include "OrvaneCommon/GenericHolder.hpp"
#include "OrvaneCommon/SQLiteOpenHelper.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace orvane {

class Campaign;

// The campaign capping store: for each campaign and each campaign filter, one
// row of table "campaigns" that holds the filter's state as a JSON text, in
// the database "td-db-campaigns-1" of the application-support folder. The
// campaign filters hold it; the notification manager deletes the rows of
// ended campaigns and empties it on reset.
//
// Every operation works on the database, with one exception: inside batch(),
// which holds the file's write lock, the complete rows read are kept per
// campaign (one query reads all the filters' rows of a campaign), and so is
// the earliest end date, which answers a clean-up that would delete nothing
// without a statement; every write made through the store keeps them exact
// or drops them. They serve the next batch too when nothing changed the file
// in between: no commit by another connection (SQLite's data version) and no
// row changed by this one outside the batches (its count of changes). Every
// value reaches SQL through a bound parameter, never through the SQL text.
// Without a database (it cannot be opened: SQLiteOpenHelper logs that) the
// operations answer -1, the empty map, none or false, and log nothing more.
//
// Threads: no lock and no queue; operations run on their caller's thread
// (SQLiteDatabase serialises the statements).
class CampaignDatabaseHolder : public SQLiteOpenHelper, public GenericHolder {
public:
    static constexpr int kVersion = 1;
    static constexpr const char* kDatabaseName = "td-db-campaigns-1";
    // The file of an older schema, removed when the database is created.
    static constexpr const char* kOldDatabaseName = "td-db-campaigns";
    static constexpr const char* kTable = "campaigns";

    static constexpr const char* idColumn = "id";
    static constexpr const char* campaignIdColumn = "campaign_id";
    static constexpr const char* filterNameColumn = "filter_name";
    static constexpr const char* filterValuesColumn = "filter_values";
    static constexpr const char* startDateColumn = "start_date";
    static constexpr const char* endDateColumn = "end_date";
    static constexpr const char* createdColumn = "created";
    static constexpr const char* isOverColumn = "is_over";
    static constexpr const char* nextAuthorizedActivationColumn = "next_authorized_activation";

    // The store on the installed platform's files and wall clock.
    CampaignDatabaseHolder();

    // Adds a row for `campaign` and `filterName` holding `filterValues`, its
    // start and end dates and the creation time (milliseconds, as decimal
    // text); `isOver` and `nextAuthorizedActivation` only when given.
    // Answers the new row id, or -1.
    virtual std::int64_t addCampaign(const Campaign& campaign, const std::string& filterName,
                                     const std::string& filterValues, std::optional<bool> isOver = std::nullopt,
                                     std::optional<double> nextAuthorizedActivation = std::nullopt);

    // The record built from the first row of campaign `id` whose filter
    // values contain `filterValues` (matched literally, ignoring ASCII case).
    // None when there is no such row, or when its is_over or
    // next_authorized_activation was never written.
    virtual std::optional<CampaignCapping> getCampaignCappingByIdAndFilterValues(const std::string& id,
                                                                                 const std::string& filterValues);

    // The last complete row of campaign `id` and filter `filterName`, keyed
    // by column name: "campaign_id", "filter_name", "filter_values" (texts),
    // "start_date", "end_date" (numbers). Empty when there is none.
    virtual ValueMap getCampaignByIdAndFilterName(const std::string& id, const std::string& filterName);
    // The same row, shared rather than copied (null when there is none): the
    // campaign filters read through it. A row kept by a batch is handed out
    // as it is kept; a later write through the store never changes a row
    // already handed out. `readFailed`, when given, tells a row that cannot
    // be read (no database, or the query failed: logged by SQLiteDatabase)
    // from a row that does not exist; the answer is null in both cases.
    std::shared_ptr<const ValueMap> getCampaignRowByIdAndFilterName(const std::string& id,
                                                                    const std::string& filterName,
                                                                    bool* readFailed = nullptr);

    // Sets the filter values, and `isOver` and `nextAuthorizedActivation`
    // when given, on the rows of campaign `id` and filter `filterName`.
    // Answers the number of rows changed, or -1.
    virtual int updateCampaign(const std::string& id, const std::string& filterName, const std::string& filterValues,
                               std::optional<bool> isOver = std::nullopt,
                               std::optional<double> nextAuthorizedActivation = std::nullopt);

    // Deletes every row. Answers whether the delete ran.
    virtual bool deleteAll();

    // Deletes the rows whose end date is greater than 0 and not after now.
    // Answers true when at least one row was deleted.
    virtual bool cleanEndedCampaigns();

    // Runs `work` inside one transaction of the store's database, so that
    // the rows it reads and writes take the file's locks and syncs once;
    // each statement of `work` still answers as it would alone, and what
    // succeeded is committed at the end. Without a database, when a
    // transaction is open already, or when it cannot begin, `work` runs as it
    // is. Reads inside `work` are answered from the rows kept (see above).
    // REQUIRES: no other thread uses the store meanwhile, inside `work` the
    // database is written through the store's operations only, and its
    // schema is changed by nobody.
    void batch(const std::function<void()>& work);

    // GenericHolder: every write is already committed; nothing to do.
    bool apply() override { return true; }
    void clear() override {}

protected:
    bool onCreate(SQLiteDatabase& db) override;

private:
    // The last complete row of each filter of one campaign.
    using FilterRows = std::unordered_map<std::string, std::shared_ptr<ValueMap>>;

    // What the rows kept were true of: the connection, its data version and
    // its count of changes when its last batch committed.
    struct KeptState {
        const SQLiteDatabase* db = nullptr;
        std::int64_t dataVersion = 0;
        std::int64_t totalChanges = 0;
    };

    // The rows of campaign `id` kept, read now when they are not kept yet;
    // null when they cannot be read (the batch then keeps nothing more).
    const FilterRows* keptRows(SQLiteDatabase& db, const std::string& id);
    // Drops the rows kept, and keeps none until the batch ends: after a
    // failure the transaction may be gone.
    void stopKeeping();
    // Drops the rows and the earliest end date kept.
    void forgetKept();

    TimeProviderAbsolute timeProvider_;
    // True inside a batch that holds its own transaction.
    bool keeping_ = false;
    std::unordered_map<std::string, FilterRows> keptRows_;
    // Kept as the rows are: the earliest numeric end date above 0, or none
    // when no row has one; unknown (the outer none) until a clean-up in the
    // batch reads it. Rows added or deleted make it unknown again; updates
    // never change an end date.
    std::optional<std::optional<double>> earliestEnd_;
    std::optional<KeptState> keptState_;
};

} // namespace orvane
