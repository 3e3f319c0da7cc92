// Feeds bytes to FileUtils' property-list reader as a bundle's list, and
// writes the JSON it answers: every text it holds must be valid UTF-8.
#include "OrvaneCommon/FileUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

namespace {

// Formats every line, as a sink would, and keeps nothing.
class FormattingSink final : public orvane::LogSink {
public:
    void write(const orvane::LogEntry& entry) override { (void)entry.message(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = [] {
        orvane::GlobalLogger::shared().setSink(std::make_shared<FormattingSink>());
        return true;
    }();
    (void)installed;
    auto json =
        orvane::FileUtils::plistFromContent(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    if (json) (void)json->dump();
    return 0;
}
