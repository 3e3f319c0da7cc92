#include "HostTestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The accounts of the built-in scenario and of those shipped beside the
// program, pinned byte for byte in both forms in tests/host/accounts/
// ("default" is the built-in scenario). A change meant to alter what the host
// writes rewrites them, from examples/host/scenarios/:
//   orvane-host [--json] [NAME.json] > ../../../tests/host/accounts/NAME.{txt,jsonl}
TEST(PinnedAccountTest, EachScenarioWritesItsPinnedAccountInBothForms) {
    const std::string scenarios = std::string(ORVANE_HOST_SCENARIOS) + "/";
    const std::string accounts = std::string(ORVANE_SOURCE_DIR) + "/tests/host/accounts/";
    for (const std::string name :
         {"default", "background-limits", "backoff-escalation", "campaign-caps", "foreground-network-outage",
          "in-app-actions", "images-and-speech", "analytics-upload", "device-status", "notification-redirect",
          "status-and-motion-upload"}) {
        for (const bool json : {false, true}) {
            const std::string pinned = accounts + name + (json ? ".jsonl" : ".txt");
            SCOPED_TRACE(pinned);
            std::vector<std::string> arguments;
            if (json) arguments.push_back("--json");
            if (name != "default") arguments.push_back(scenarios + name + ".json");
            const auto result = hosttest::run(arguments);
            ASSERT_EQ(result.code, 0) << result.err;
            // The scenario's path shows as the file's name, as when run from its folder.
            std::string account = result.out;
            for (auto at = account.find(scenarios); at != std::string::npos; at = account.find(scenarios, at)) {
                account.erase(at, scenarios.size());
            }

            const std::string expected = contentOf(pinned);
            ASSERT_FALSE(expected.empty());
            const auto lines = hosttest::lines(account);
            const auto expectedLines = hosttest::lines(expected);
            for (std::size_t i = 0; i < lines.size() && i < expectedLines.size(); ++i) {
                if (lines[i] == expectedLines[i]) continue;
                ADD_FAILURE() << "first difference at line " << i + 1 << ":\n  written: " << lines[i]
                              << "\n  pinned:  " << expectedLines[i];
                break;
            }
            EXPECT_EQ(lines.size(), expectedLines.size());
            EXPECT_TRUE(account == expected) << "the account differs from the pinned one";
        }
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
