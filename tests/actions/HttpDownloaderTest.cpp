/*
 * Tests HttpDownloader against a simulated world. A download sends one GET with fixed timeouts and
 * a size cap. A table of scripted replies checks which answers fulfil with bytes, which reject
 * with a given error kind and text, and at what simulated time each settles. Further tests check
 * that chained steps run only once the world runs, and that without an HTTP service every download
 * is rejected, an error line is logged and no request is sent.
 */
#include "OrvaneActions/utils/HttpDownloader.hpp"
#include "platform/Platform.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::Downloader;
using orvane::HttpDownloader;
using orvane::Promise;
using orvane::PromiseError;
using platform::HttpError;
using platform::sim::SimHttpService;

const std::string address = "https://cdn.example/images/shop.png";

// Each test gets a fresh world and a default-constructed downloader. As the last test shows, a
// downloader built this way takes its HTTP service from the installed platform services.
class HttpDownloaderTest : public ::testing::Test {
protected:
    platform::sim::World world;
    HttpDownloader downloader;
};

// The request is checked without running the world, so downloadFile must hand it to the HTTP
// service during the call itself.
TEST_F(HttpDownloaderTest, AsksOneGetWithTheStockLimits) {
    downloader.downloadFile(address);
    const auto requests = world.http().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].url, address);
    EXPECT_EQ(requests[0].method, platform::HttpMethod::get);
    EXPECT_EQ(requests[0].connectTimeoutSeconds, 10);
    EXPECT_EQ(requests[0].totalTimeoutSeconds, 30);
    // 20 × 1024 × 1024 = 20,971,520 bytes.
    EXPECT_EQ(requests[0].maxResponseBytes, 20u * 1024 * 1024);
}

TEST_F(HttpDownloaderTest, FulfilsWithBytesOnlyOn2xx) {
    // settlesAt is the simulated time in seconds, counted from the download's start, at which the
    // promise must settle. A case with bytes expects that value; a case without expects a
    // rejection of the given kind whose text contains textHas.
    struct Case {
        const char* name;
        std::string url;
        std::optional<SimHttpService::Reply> reply; // none: not scripted
        double settlesAt;
        std::optional<std::string> bytes; // fulfilled with these, else rejected
        PromiseError::Kind kind = PromiseError::Kind::other;
        std::string textHas;
    };
    const std::string html = "<html>gone</html>";
    const std::vector<Case> cases{
        {"200", address, SimHttpService::Reply::answer(200, std::string("\x89PNG", 4), 1), 1, std::string("\x89PNG", 4),
         PromiseError::Kind::other, ""},
        {"204 without a body", address, SimHttpService::Reply::answer(204, std::string()), 0, std::string(),
         PromiseError::Kind::other, ""},
        {"an HTML 404",
         address,
         SimHttpService::Reply::answer(404, html),
         0,
         {},
         PromiseError::Kind::other,
         "HTTP status 404 for " + address},
        {"a 301 not followed",
         address,
         SimHttpService::Reply::answer(301, html),
         0,
         {},
         PromiseError::Kind::other,
         "HTTP status 301"},
        {"an address nobody scripted",
         "https://cdn.example/unknown.png",
         {},
         0,
         {},
         PromiseError::Kind::other,
         "HTTP status 404"},
        {"no answer in 30 s",
         address,
         SimHttpService::Reply::answer(200, html, 45),
         30,
         {},
         PromiseError::Kind::other,
         "timed out"},
        {"more than 20 MB",
         address,
         SimHttpService::Reply::answer(200, std::vector<std::uint8_t>(HttpDownloader::maxBytes + 1)),
         0,
         {},
         PromiseError::Kind::other,
         "too large"},
        {"another scheme", "ftp://cdn.example/shop.png", {}, 0, {}, PromiseError::Kind::badInput, "ftp://cdn.example"},
        {"an empty address", "", {}, 0, {}, PromiseError::Kind::badInput, "not an http or https address"},
        {"a stopped service",
         address,
         SimHttpService::Reply::failure(HttpError::Kind::cancelled, "stopped"),
         0,
         {},
         PromiseError::Kind::cancelled,
         "stopped"},
        {"a network failure",
         address,
         SimHttpService::Reply::failure(HttpError::Kind::network, "refused", 2),
         2,
         {},
         PromiseError::Kind::other,
         "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply) world.http().script(c.url, *c.reply);
        // Simulated time builds up over the cases, so each one measures from its own start.
        const double start = world.elapsed();
        auto download = downloader.downloadFile(c.url);
        world.runUntilIdle();
        // Stops 0.01 s short to prove the promise does not settle early. For the 30 s case this
        // advances 29.99 s while the scripted reply is still 45 s away, and the final 0.01 s then
        // lets the timeout fire.
        if (c.settlesAt > 0) {
            world.advance(c.settlesAt - 0.01);
            EXPECT_TRUE(download.isPending()) << "settled early";
        }
        // Moves to exactly start + settlesAt; when settlesAt is 0 this advances by nothing.
        world.advance(start + c.settlesAt - world.elapsed());
        if (c.bytes) {
            const auto value = download.value();
            ASSERT_TRUE(value) << (download.error() ? download.error()->text() : "pending");
            // The pointer form of any_cast yields null, rather than throwing, when the value is
            // not Downloader::Bytes.
            const auto* bytes = std::any_cast<Downloader::Bytes>(&*value);
            ASSERT_NE(bytes, nullptr) << "not bytes";
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *c.bytes);
        } else {
            const auto error = download.error();
            ASSERT_TRUE(error) << (download.isPending() ? "pending" : "fulfilled");
            EXPECT_EQ(error->kind(), c.kind);
            EXPECT_NE(error->text().find(c.textHas), std::string::npos) << error->text();
        }
    }
}

// The step chained with map has not run right after the call, even though a reply is scripted. It
// runs only on runUntilIdle, and sees the 3 bytes of "abc".
TEST_F(HttpDownloaderTest, ItsStepsRunOnTheirQueueAfterTheAnswer) {
    world.http().script(address, SimHttpService::Reply::answer(200, std::string("abc")));
    std::vector<std::size_t> sizes;
    downloader.downloadFile(address).map(
        [&](const std::any& value) { sizes.push_back(std::any_cast<const Downloader::Bytes&>(value).size()); });
    EXPECT_TRUE(sizes.empty());
    world.runUntilIdle();
    EXPECT_EQ(sizes, std::vector<std::size_t>{3});
}

// Installs a copy of the world's services with no HTTP service, so a downloader built now finds
// none on the platform.
TEST(HttpDownloaderWithoutHttpTest, RejectsEveryDownloadWithAnErrorLine) {
    platform::sim::World world;
    auto withoutHttp = std::make_shared<platform::Services>(*world.services());
    withoutHttp->http = nullptr;
    platform::install(withoutHttp);
    testsupport::ScopedLogCapture log;

    HttpDownloader fromPlatform;
    // Passing nullptr explicitly must behave exactly like finding no service on the platform.
    HttpDownloader withNone(nullptr);
    for (HttpDownloader* downloader : {&fromPlatform, &withNone}) {
        auto download = downloader->downloadFile(address);
        world.runUntilIdle();
        ASSERT_TRUE(download.error());
        EXPECT_EQ(download.error()->text(), "no HTTP service is installed");
    }
    // One error line is expected for each of the two downloaders.
    const auto lines = log->matching("HttpDownloader no HTTP service is installed: cannot download " + address);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, orvane::LogLevel::error);
    EXPECT_EQ(lines[0].file, "actions/OrvaneActions/utils/HttpDownloader");
    // Neither downloader reached the simulated HTTP service.
    EXPECT_EQ(world.http().requestCount(), 0u);
    // Reinstalls the world's own services so later tests get HTTP back.
    platform::install(world.services());
}

} // namespace

} // namespace ORVANE_UNITY_ID
