/*
 * Opens a store's SQLite database on demand and keeps the first connection that opens and gets its
 * schema ready, for the helper's whole life. getDatabase() runs under one mutex and does its steps
 * in order: it checks the name, resolves the folder (the given one, else the Files service's
 * support directory), opens with the VFS that Files names, lets prepareSchema run onCreate only on
 * a file whose user_version is 0, then tries write-ahead logging. Any failure answers nullptr and
 * caches nothing, so the next call starts over.
 */
#include "OrvaneCommon/SQLiteOpenHelper.hpp"

#include "OrvaneCommon/FileUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/Files.hpp"
#include "platform/Platform.hpp"

#include <exception>
#include <system_error>

namespace orvane {
namespace {

constexpr const char* kLogSource = "common/OrvaneCommon/SQLiteOpenHelper";
constexpr const char* kGetDatabase = "getDatabase()";

void logError(const std::string& dbName, const std::string& what, int line) {
    GlobalLogger::shared().error(
        [&] {
            return LogItems{"SQLiteOpenHelper ", dbName, ": ", what};
        },
        kLogSource, kGetDatabase, line);
}

// The installed platform's Files, or null when none is installed.
std::shared_ptr<platform::Files> installedFiles() {
    // May be null when no platform is installed; the result is then a null Files rather than a
    // dereference.
    auto services = platform::installedServices();
    return services ? services->files : nullptr;
}

} // namespace

SQLiteOpenHelper::SQLiteOpenHelper(std::string dbName, bool debug)
    : dbName_(std::move(dbName)), debug_(debug), files_(platform::services()->files) {}

// Here files_ may be null: folder() then relies on folder_ alone and the VFS name becomes an empty
// string.
SQLiteOpenHelper::SQLiteOpenHelper(std::string dbName, bool debug, std::filesystem::path folder)
    : dbName_(std::move(dbName)), debug_(debug), folder_(std::move(folder)), files_(installedFiles()) {}

SQLiteOpenHelper::~SQLiteOpenHelper() = default;

std::optional<std::filesystem::path> SQLiteOpenHelper::folder() const {
    if (folder_) {
        std::error_code error;
        // Runs on every attempt until the database opens; an already existing folder is not an
        // error.
        std::filesystem::create_directories(*folder_, error);
        if (error) {
            logError(dbName_, "cannot create the folder " + folder_->string() + ": " + error.message(), __LINE__);
            return std::nullopt;
        }
        return folder_;
    }
    // Only the two-argument constructor reaches this point, since the other always sets folder_.
    if (!files_) {
        logError(dbName_, "the platform offers no files service", __LINE__);
        return std::nullopt;
    }
    return files_->applicationSupportDirectory();
}

std::shared_ptr<SQLiteDatabase> SQLiteOpenHelper::getDatabase() {
    // Held across opening and onCreate, so concurrent first callers wait and then take the cached
    // database at the next line.
    std::lock_guard lock(mutex_);
    if (database_) return database_;
    // Checked before any path is joined, so the file always lies directly in the chosen folder.
    if (!FileUtils::isPlainFileName(dbName_)) {
        logError(dbName_, "refused database name: it must be a plain file name", __LINE__);
        return nullptr;
    }
    auto where = folder();
    if (!where) return nullptr;
    const std::string vfs = files_ ? files_->sqliteVfsName() : std::string();
    auto db = SQLiteDatabase::open(*where / dbName_, debug_, vfs); // logs its failure
    // On failure the local db is dropped here and database_ stays null, which is what lets a later
    // call retry.
    if (!db || !prepareSchema(*db)) return nullptr;
    // Without the log (logged) the database works on its rollback journal.
    (void)db->useWriteAheadLog(synchronousLevel());
    // Cached only after the schema is ready and the log mode has been tried.
    database_ = std::move(db);
    return database_;
}

bool SQLiteOpenHelper::prepareSchema(SQLiteDatabase& db) {
    // SQLiteDatabase logs each of its failures; only ours are logged here.
    auto version = db.getVersion();
    if (!version) return false;
    // A nonzero version means the schema exists already; no write lock is taken at all.
    if (*version != 0) return true;

    // IMMEDIATE takes the write lock first, so that of two connections
    // preparing the same new file, the second sees the first one's version.
    if (!db.execSQL("BEGIN IMMEDIATE")) return false;
    // Read again under the write lock: if two processes both first read 0, the one that locks
    // second now sees the other's 1 and skips onCreate.
    version = db.getVersion();
    bool ok = version.has_value();
    if (ok && *version == 0) {
        try {
            onCreate(db);
        } catch (const std::exception& e) {
            logError(dbName_, std::string("creating the schema failed: ") + e.what(), __LINE__);
            ok = false;
        } catch (...) {
            logError(dbName_, "creating the schema failed", __LINE__);
            ok = false;
        }
        // The version is set even when onCreate's own statements failed, since onCreate returns
        // nothing; it is skipped only when onCreate threw or the reread failed.
        ok = ok && db.setVersion(1);
    }
    ok = ok && db.execSQL("COMMIT");
    // Rolled back only while a transaction is still open, e.g. after a throw or a failed version
    // write; this leaves the version at 0 for the next attempt.
    if (!ok && db.inTransaction()) db.execSQL("ROLLBACK");
    return ok;
}

} // namespace orvane
