#pragma once

#include "VayloAnalytics/dao/StoreStatement.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vaylo {

// The window of the motion-analysis stores: the rows whose window column
// lies in [startTs, endTs], both bounds included, as two bound parameters;
// every row when either bound is missing.
class WindowClause {
public:
    WindowClause(std::optional<std::int64_t> startTs, std::optional<std::int64_t> endTs)
        : bounded_(startTs && endTs), startTs_(startTs.value_or(0)), endTs_(endTs.value_or(0)) {}

    // Whether both bounds were given.
    bool bounded() const { return bounded_; }

    // The condition on `column`: "(column >= ?) AND (column <= ?)" when
    // `bounded`, else "1".
    static std::string condition(const char* column, bool bounded) {
        return bounded ? std::string("(") + column + " >= ?) AND (" + column + " <= ?)" : std::string("1");
    }

    // A statement's two texts over the window: [false] for every row,
    // [true] with the two bounds.
    using Texts = std::array<std::string, 2>;

    // SELECT <columns> FROM "<table>" WHERE <condition> ORDER BY <column> ASC
    static Texts selectTexts(const std::string& columns, const char* table, const char* column) {
        const auto text = [&](bool bounded) {
            return "SELECT " + columns + " FROM \"" + table + "\" WHERE " + condition(column, bounded) + " ORDER BY " +
                   column + " ASC";
        };
        return {text(false), text(true)};
    }

    // DELETE FROM `<table>` WHERE <condition>
    static Texts deleteTexts(const char* table, const char* column) {
        const auto text = [&](bool bounded) {
            return std::string("DELETE FROM `") + table + "` WHERE " + condition(column, bounded);
        };
        return {text(false), text(true)};
    }

    // Binds the bounds, when there are, from parameter `first` on. Answers
    // the next free parameter.
    int bind(StoreStatement& statement, int first) const {
        if (!bounded_) return first;
        statement.bind(first, startTs_);
        statement.bind(first + 1, endTs_);
        return first + 2;
    }

private:
    const bool bounded_;
    const std::int64_t startTs_;
    const std::int64_t endTs_;
};

} // namespace vaylo
