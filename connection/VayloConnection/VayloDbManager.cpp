#include "VayloConnection/VayloDbManager.hpp"

#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/PlatformShared.hpp"
#include "VayloConnection/VayloDbConstants.hpp"
#include "platform/NoDestructor.hpp"

namespace vaylo {
namespace {

orvane::PlatformShared<VayloDbManager>& sharedSlot() {
    // Never destroyed: the kit's threads may reach it while the process exits.
    static platform::NoDestructor<orvane::PlatformShared<VayloDbManager>> slot;
    return *slot;
}
// Made while the library loads, before any thread could fork: a child never
// finds it half made.
[[maybe_unused]] auto& sharedSlotMadeAtLoad = sharedSlot();

// "name" with embedded double quotes doubled.
std::string quoted(const std::string& identifier) {
    std::string text = "\"";
    for (char c : identifier) {
        if (c == '"') text += '"';
        text += c;
    }
    return text + "\"";
}

} // namespace

VayloDbManager::VayloDbManager()
    : orvane::SQLiteOpenHelper(kDatabaseName, false), dbQueue_(orvane::DispatchQueue::create("vaylo.db")) {}

VayloDbManager::~VayloDbManager() = default;

std::shared_ptr<VayloDbManager> VayloDbManager::shared() {
    return sharedSlot().get([] { return std::make_shared<VayloDbManager>(); });
}

void VayloDbManager::resetSharedForTesting() {
    sharedSlot().reset();
}

sqlite3* VayloDbManager::databasePointer() {
    const auto db = getDatabase(); // kept open by the helper while it lives
    return db ? db->connectionHandle() : nullptr;
}

bool VayloDbManager::dropTable(const std::string& name) {
    bool dropped = false;
    dbQueue_->sync([&] {
        const auto db = getDatabase();
        dropped = db && db->execSQL("DROP TABLE IF EXISTS " + quoted(name));
    });
    return dropped;
}

bool VayloDbManager::onCreate(orvane::SQLiteDatabase& db) {
    for (const auto& statement : VayloDbConstants::createStatements()) {
        if (!db.execSQL(statement)) return false; // logged by the database
    }
    return true;
}

} // namespace vaylo
