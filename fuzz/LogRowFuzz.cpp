// A stored row's text on its way into an upload's body: the input is stored
// as one row between two good ones, and the manager builds a batch. The row
// is joined (its age written) or deleted with an error line naming its id;
// never a crash, and the body always parses, with one entry per id.

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "VayloAnalytics/VayloAnalyticsManager.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/sim/World.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace {

class LastErrors final : public orvane::LogSink {
public:
    void write(const orvane::LogEntry& entry) override {
        std::lock_guard lock(mutex);
        if (entry.level == orvane::LogLevel::error) messages.push_back(entry.message());
    }
    std::mutex mutex;
    std::vector<std::string> messages;
};

// The world's files, in a folder of the harness's own. The harness is never
// destroyed (libFuzzer ends the process with exit()), so a world that made
// its own temporary folder would leave it behind at every run; this one is
// removed at exit, after every static built after it.
struct DataFolder {
    DataFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-logrow-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~DataFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    std::filesystem::path path;
};

struct Harness {
    explicit Harness(const std::filesystem::path& dataFolder) : world(worldIn(dataFolder)) {
        orvane::GlobalLogger::shared().setSink(errors);
        std::cout.setstate(std::ios::failbit); // the store's "will delete logs" lines
    }

    static platform::sim::World::Options worldIn(const std::filesystem::path& dataFolder) {
        platform::sim::World::Options options;
        options.dataFolder = dataFolder;
        return options;
    }

    platform::sim::World world;
    std::shared_ptr<LastErrors> errors = std::make_shared<LastErrors>();
    std::shared_ptr<vaylo::VayloInitializer> initializer = vaylo::VayloInitializer::shared();
    std::shared_ptr<vaylo::VayloAnalyticsManager> manager = vaylo::VayloAnalyticsManager::create(
        initializer, initializer->analyticsInfo(), std::make_shared<orvane::TimeProviderAbsolute>());
    std::shared_ptr<orvane::SQLiteDatabase> database =
        orvane::SQLiteDatabase::open(world.files().applicationSupportDirectory() / "logs", false);
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static DataFolder dataFolder;
    static Harness& harness = *new Harness(dataFolder.path);
    harness.world.runUntilIdle();
    const std::string good = R"({"t":"app_mobile","d":1,"data":{"subtype":"CONTEXT","time_in_db":-1}})";
    const auto ids =
        harness.manager->dbLogManager()->saveLogs({good, std::string(reinterpret_cast<const char*>(data), size), good});
    if (ids.size() != 3 || ids[1] < 0) std::abort();
    harness.errors->messages.clear();
    harness.world.advance(0.25);

    const auto logs = harness.manager->formatLogs();
    if (!logs) std::abort(); // the good rows always make a batch
    const auto body = nlohmann::json::parse(logs->list, nullptr, false);
    if (body.is_discarded() || !body.is_object() || body.size() != 1 || !body.contains("list") ||
        body["list"].size() != logs->ids.size()) {
        std::abort();
    }
    const bool joined = std::find(logs->ids.begin(), logs->ids.end(), ids[1]) != logs->ids.end();
    if (logs->ids.size() != (joined ? 3u : 2u)) std::abort();
    if (!joined) {
        const std::string line = "logs - log " + std::to_string(ids[1]) + " is not one JSON object; deleted";
        if (harness.errors->messages != std::vector<std::string>{line}) std::abort();
        auto cursor = harness.database->query("logs", {"COUNT(*)"}, "id = " + std::to_string(ids[1]));
        if (!cursor || !cursor->moveToNext() || cursor->getInt(0) != 0) std::abort();
    }
    harness.database->execSQL("DELETE FROM logs");
    return 0;
}
