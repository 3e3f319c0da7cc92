#pragma once

#include "host/HostCommand.hpp"

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace hosttest {

// What one run of the command gave.
struct Run {
    int code = -1;
    std::string out;
    std::string err;
};

inline Run run(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    Run result;
    result.code = host::HostCommand::run(arguments, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Every line of a --json account, parsed (a line that is not JSON fails the
// parse with an exception, which fails the test).
inline std::vector<nlohmann::json> jsonLines(const std::string& text) {
    std::vector<nlohmann::json> result;
    for (const auto& line : lines(text)) result.push_back(nlohmann::json::parse(line));
    return result;
}

inline std::vector<nlohmann::json> ofKind(const std::vector<nlohmann::json>& account, const std::string& kind) {
    std::vector<nlohmann::json> result;
    for (const auto& line : account) {
        if (line.at("kind") == kind) result.push_back(line);
    }
    return result;
}

} // namespace hosttest
