#pragma once

#include "VayloAnalytics/dao/StoreStatement.hpp"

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
