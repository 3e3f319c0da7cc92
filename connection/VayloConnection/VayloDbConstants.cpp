/*
 * Builds, once, the SQL that creates VayloConnection's five motion-analysis tables and four
 * start-time indexes. createTable and createIndex assemble each statement from the names in
 * VayloDbConstants, quoting every identifier. makeStatements lists the tables before the indexes.
 * createStatements keeps the list in a static that is never destroyed and is forced at library
 * load, so later callers only read it.
 */
#include "VayloConnection/VayloDbConstants.hpp"
#include "platform/NoDestructor.hpp"

#include <initializer_list>
#include <utility>

namespace vaylo {
namespace {

using Column = std::pair<const char*, const char*>; // name, declared type

// Wraps the name in double quotes as it stands; the names passed here are the plain identifiers of
// VayloDbConstants.
std::string quoted(const char* identifier) {
    return std::string("\"") + identifier + "\"";
}

// Example: a table "t" with columns a TEXT and b REAL gives CREATE TABLE IF NOT EXISTS "t" ("a"
// TEXT, "b" REAL).
std::string createTable(const char* table, std::initializer_list<Column> columns) {
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + quoted(table) + " (";
    // The separator goes before every column but the first, so no comma trails the list.
    bool first = true;
    for (const auto& [column, type] : columns) {
        if (!first) sql += ", ";
        first = false;
        sql += quoted(column) + " " + type;
    }
    return sql + ")";
}

// The index is named table + "_by_" + column, for example "locations_by_timestamp". Each table and
// column pair therefore gets its own name, and IF NOT EXISTS makes a rerun harmless.
std::string createIndex(const char* table, const char* column) {
    return std::string("CREATE INDEX IF NOT EXISTS ") + quoted((std::string(table) + "_by_" + column).c_str()) +
           " ON " + quoted(table) + " (" + quoted(column) + ")";
}

std::vector<std::string> makeStatements() {
    using A = VayloDbConstants::AppStatesTable;
    using L = VayloDbConstants::LocationsTable;
    using M = VayloDbConstants::MotionAnalysisTable;
    using N = VayloDbConstants::NearbyPlacesTable;
    using C = VayloDbConstants::MotionContextTable;
    // Tables come first because each CREATE INDEX needs its table; the motion-analysis table gets
    // no index.
    return {
        createTable(A::name, {{A::stateColumn, "TEXT"}, {A::startTsColumn, "INTEGER"}, {A::endTsColumn, "INTEGER"}}),
        createTable(L::name, {{L::timestampColumn, "INTEGER"},
                              {L::providerColumn, "TEXT"},
                              {L::latitudeColumn, "REAL"},
                              {L::longitudeColumn, "REAL"},
                              {L::altitudeColumn, "REAL"},
                              {L::horizontalAccuracyColumn, "REAL"},
                              {L::verticalAccuracyColumn, "REAL"},
                              {L::speedColumn, "REAL"},
                              {L::speedAccuracyColumn, "REAL"},
                              {L::bearingColumn, "REAL"},
                              {L::bearingAccuracyColumn, "REAL"}}),
        createTable(M::name, {{M::idColumn, "INTEGER PRIMARY KEY"},
                              {M::lastState, "TEXT"},
                              {M::startTsColumn, "INTEGER"},
                              {M::endTsColumn, "INTEGER"},
                              {M::lastLatitudeCoumn, "REAL"},
                              {M::lastLongitudeColumn, "REAL"},
                              {M::lastAltitudeColumn, "REAL"},
                              {M::meanLatitudeColumn, "REAL"},
                              {M::meanLongitudeColumn, "REAL"},
                              {M::meanAltitudeColumn, "REAL"},
                              {M::locationCountColumn, "INTEGER"}}),
        createTable(N::name, {{N::placeIdColumn, "TEXT"},
                              {N::startTsColumn, "INTEGER"},
                              {N::endTsColumn, "INTEGER"},
                              {N::latitudeColumn, "REAL"},
                              {N::longitudeColumn, "REAL"},
                              {N::radiusColumn, "REAL"},
                              {N::distanceColumn, "REAL"}}),
        createTable(C::name, {{C::typeColumn, "TEXT"},
                              {C::probaColumn, "REAL"},
                              {C::startTsColumn, "INTEGER"},
                              {C::endTsColumn, "INTEGER"}}),
        createIndex(A::name, A::startTsColumn),
        createIndex(L::name, L::timestampColumn),
        createIndex(N::name, N::startTsColumn),
        createIndex(C::name, C::startTsColumn),
    };
}

} // namespace

// The first caller builds the function-local static under C++'s thread-safe static initialisation,
// and every later caller gets the same vector.
const std::vector<std::string>& VayloDbConstants::createStatements() {
    // Never destroyed: the kit's threads may read it while the process exits.
    static const platform::NoDestructor<std::vector<std::string>> statements(makeStatements());
    return *statements;
}

namespace {
// Made while the library loads, before any thread could fork: a child never
// finds them half made.
[[maybe_unused]] const auto& statementsMadeAtLoad = VayloDbConstants::createStatements();
} // namespace

} // namespace vaylo
