#pragma once

#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "VayloConnection/VayloDbManager.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_mutex;
struct sqlite3_stmt;

namespace vaylo {

// One statement of a motion-analysis store on VayloConnection's connection,
// prepared at construction and finalized at destruction. It holds the
// connection's mutex for its whole life, so that the error message and the
// row id read after its step are its own.
//
// The stores' shared frame is run(): the answer starts as the failure value,
// a block on the database manager's queue prepares, binds, steps and
// finalizes one statement and sets the answer, and the caller gets it.
//
// Threads: used inside one block on VayloDbManager::dbQueue().
class StoreStatement {
public:
    // Prepares `sql` (one statement, passed whole) on `db`; a null `db` (the
    // database cannot be opened) fails with SQLITE_CANTOPEN.
    StoreStatement(sqlite3* db, std::string_view sql);
    ~StoreStatement();
    StoreStatement(const StoreStatement&) = delete;
    StoreStatement& operator=(const StoreStatement&) = delete;

    // SQLite's answer to the preparation: 0 when it succeeded.
    int prepareResult() const { return prepareResult_; }
    bool prepared() const { return prepareResult_ == 0; }

    // Bind parameter `index` (from 1). A failed bind is kept: the next step()
    // answers its code without stepping. A text is bound whole, as UTF-8.
    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bind(int index, std::string_view value);

    // Steps once: 100 for a row, 101 when done, another code on failure.
    int step();

    // Column readers of the current row (from 0). A NULL double reads as NaN
    // (so a stored non-finite value is never taken for 0); a NULL text as "".
    std::int64_t int64(int column) const;
    double number(int column) const;
    std::string text(int column) const;

    // The row id of the connection's last insert.
    std::int64_t lastInsertRowId() const;

    // The failure line's items: `prefix`, `code` in decimal, a line break,
    // "Message: " and the connection's error message.
    orvane::LogItems failure(std::string_view prefix, int code) const;

    // The shared frame: runs `block` (taking the connection, answering the
    // result) synchronously on the shared manager's queue and answers its
    // result, or `failure` when the block did not run.
    template <typename Result, typename Block>
    static Result run(Result failure, Block&& block) {
        const auto manager = VayloDbManager::shared();
        Result answer = std::move(failure);
        manager->dbQueue()->sync([&] { answer = block(manager->databasePointer()); });
        return answer;
    }

private:
    sqlite3* const db_;
    sqlite3_mutex* const mutex_;
    sqlite3_stmt* statement_ = nullptr;
    int prepareResult_ = 0;
    int bindResult_ = 0;
};

} // namespace vaylo
