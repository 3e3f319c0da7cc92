/*
 * Tests WsAnalytics::sendLogs, which posts a body of log records to the configured upload endpoint
 * through the installed HTTP service and settles a promise exactly once. Each test runs in a
 * simulated World whose HTTP service answers with replies scripted per URL and whose clock moves
 * only when the test advances it. The fixture prepares its own initializer with the endpoint, key
 * and timeouts, and its TearDown checks that no captured log line contains the key. The tests
 * cover the request's shape, every way a reply settles, which endpoints are allowed, and the
 * failures raised before anything is sent.
 */
#include "VayloConnection/WsAnalytics.hpp"

#include "OrvaneCommon/HttpStatusCode.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/Platform.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::PromiseError;
using platform::HttpError;
using platform::sim::SimHttpService;
using vaylo::WsAnalytics;

const std::string endpoint = "https://logs.example.test/v1/logs";
const std::string key = "key-of-the-host-settings";
const std::string date = "Tue, 15 Dec 2026 14:00:00 GMT";
const std::string body = R"({"list":[{"t":1}]})";

// Upload settings for one endpoint; the request test and the settling timings below depend on the
// connect limit 4 and the total limit 12.
vaylo::VayloConfiguration configuration(const std::string& uploadEndpoint) {
    vaylo::VayloConfiguration configuration;
    configuration.uploadEndpoint = uploadEndpoint;
    configuration.uploadKey = key;
    configuration.uploadConnectTimeoutSeconds = 4;
    configuration.uploadTimeoutSeconds = 12;
    return configuration;
}

// What an upload's steps saw.
struct Seen {
    // Counts settling callbacks, so a promise that settles twice is caught.
    int calls = 0;
    std::optional<WsAnalytics::Reply> reply;
    std::optional<PromiseError> error;
};

class WsAnalyticsTest : public ::testing::Test {
protected:
    // The fixture's own initializer, not the shared one, is prepared and handed to every upload.
    WsAnalyticsTest() { initializer->prepare(configuration(endpoint)); }

    // The key reaches the request alone: no line ever names it.
    void TearDown() override {
        for (const auto& entry : logs->entries()) {
            EXPECT_EQ(entry.message().find(key), std::string::npos) << entry.message();
        }
    }

    // Starts an upload with a new WsAnalytics and records whichever of the fulfilled or rejected
    // callbacks runs.
    std::shared_ptr<Seen> upload(const std::string& text = body) {
        auto seen = std::make_shared<Seen>();
        auto promise = WsAnalytics(initializer).sendLogs(text);
        promise.map([seen](const WsAnalytics::Reply& reply) {
            ++seen->calls;
            seen->reply = reply;
        });
        promise.catchError([seen](const PromiseError& error) {
            ++seen->calls;
            seen->error = error;
        });
        return seen;
    }

    // Members are built in declaration order, logs, then world, then initializer, and all exist
    // before the constructor body calls prepare.
    testsupport::ScopedLogCapture logs;
    platform::sim::World world;
    std::shared_ptr<vaylo::VayloInitializer> initializer = std::make_shared<vaylo::VayloInitializer>();
};

TEST_F(WsAnalyticsTest, SendsOnePostOfTheBodyWithTheKeyTheLimitsAndNoRedirect) {
    world.http().script(endpoint, SimHttpService::Reply::answer(200, "{}").withHeader("Date", date));
    const auto seen = upload();
    // Nothing settles until the world runs, which delivers the scripted reply.
    world.runUntilIdle();

    const auto requests = world.http().requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.url, endpoint);
    EXPECT_EQ(request.method, platform::HttpMethod::post);
    EXPECT_EQ(request.headers,
              (std::vector<platform::HttpHeader>{{"Content-Type", "application/json"}, {WsAnalytics::keyHeader, key}}));
    EXPECT_EQ(std::string(request.body.begin(), request.body.end()), body);
    EXPECT_EQ(request.connectTimeoutSeconds, 4);
    EXPECT_EQ(request.totalTimeoutSeconds, 12);
    EXPECT_EQ(request.maxResponseBytes, WsAnalytics::maxReplyBytes);
    EXPECT_FALSE(request.followRedirects);

    // The date is handed on as the server time takes it.
    ASSERT_TRUE(seen->reply && seen->reply->first);
    EXPECT_EQ(*seen->reply->first, date);
    const auto server = initializer->serverTimeProvider();
    server->update(*seen->reply->first);
    // The offset equals the parsed date minus the world's time, so the header text reached the
    // provider unchanged.
    EXPECT_DOUBLE_EQ(server->offset(), *vaylo::ServerTimeProvider::parseHttpDate(date) - world.now());
}

TEST_F(WsAnalyticsTest, SettlesOnceWithTheReplyTheStatusOrAnErrorWithoutStatus) {
    struct Case {
        const char* name;
        SimHttpService::Reply reply;
        double settlesAt;
        // The trailing underscore keeps this apart from the scripted reply above; a value means
        // the promise is fulfilled with it, none means it is rejected.
        std::optional<WsAnalytics::Reply> reply_; // fulfilled with it, else rejected
        std::optional<int> status;
        PromiseError::Kind kind;
    };
    const std::string elsewhere = "https://elsewhere.example.test/logs";
    world.http().script(elsewhere, SimHttpService::Reply::answer(200, "moved"));
    const auto other = PromiseError::Kind::other;
    // settlesAt traces the timers: a body held 1 s settles at 1; a reply held 60 s fails at the 12
    // s total limit; a silent host fails at the 4 s connect limit. A lowercase "date" header is
    // still read, and only a cancelled service maps to the cancelled kind.
    const std::vector<Case> cases{
        {"2xx with a date", SimHttpService::Reply::answer(200, "ok", 1).withHeader("date", date), 1,
         WsAnalytics::Reply{date, "ok"}, std::nullopt, other},
        {"2xx without a date", SimHttpService::Reply::answer(204, ""), 0, WsAnalytics::Reply{std::nullopt, ""},
         std::nullopt, other},
        {"5xx", SimHttpService::Reply::answer(503, "busy").withHeader("Date", date), 0, std::nullopt, 503, other},
        {"429", SimHttpService::Reply::answer(orvane::HttpStatusCode::HTTP_TOO_MANY_REQUESTS, ""), 0, std::nullopt, 429,
         other},
        {"a redirect is not followed", SimHttpService::Reply::answer(307, "").withHeader("Location", elsewhere), 0,
         std::nullopt, 307, other},
        {"a transport failure", SimHttpService::Reply::failure(HttpError::Kind::network, "reset", 2), 2, std::nullopt,
         std::nullopt, other},
        {"a stopped service", SimHttpService::Reply::failure(HttpError::Kind::cancelled, "stopped"), 0, std::nullopt,
         std::nullopt, PromiseError::Kind::cancelled},
        {"a reply held past the total limit", SimHttpService::Reply::answer(200, "late", 60), 12, std::nullopt,
         std::nullopt, other},
        {"a host that never answers", SimHttpService::Reply::silence(), 4, std::nullopt, std::nullopt, other},
        {"a reply over the cap", SimHttpService::Reply::answer(200, std::string(WsAnalytics::maxReplyBytes + 1, ' ')),
         0, std::nullopt, std::nullopt, other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.http().script(endpoint, c.reply);
        const double start = world.elapsed();
        const auto seen = upload();
        // For delayed cases, advance to 10 ms short of the expected time and check that nothing
        // has settled yet.
        if (c.settlesAt > 0) {
            world.advance(c.settlesAt - 0.01);
            EXPECT_EQ(seen->calls, 0) << "settled early";
        }
        // world.elapsed() runs on across cases, so the target is measured from this case's own
        // start.
        world.advance(start + c.settlesAt - world.elapsed());
        EXPECT_EQ(seen->calls, 1);
        if (c.reply_) {
            EXPECT_EQ(seen->reply, c.reply_);
        } else {
            ASSERT_TRUE(seen->error);
            EXPECT_EQ(seen->error->kind(), c.kind);
            EXPECT_EQ(seen->error->httpStatusCode(), c.status) << seen->error->text();
        }
        // A further 100 s must not bring a second settling, for example from a timer left running
        // after the reply.
        world.advance(100);
        EXPECT_EQ(seen->calls, 1) << "settled twice";
    }
}

TEST_F(WsAnalyticsTest, OnlyHttpsOrTheLoopbackIsAnEndpoint) {
    struct Case {
        const char* endpoint;
        bool allowed;
    };
    for (const Case& c : std::vector<Case>{{"https://logs.example.test/v1", true},
                                           {"HTTPS://logs.example.test", true},
                                           {"http://127.0.0.1:8080/logs", true},
                                           {"http://localhost/logs", true},
                                           {"http://LocalHost:1/", true},
                                           {"http://[::1]:9000/logs?x=1", true},
                                           {"http://logs.example.test/v1", false},
                                           {"http://127.0.0.1.example.test/", false},
                                           {"http://localhost@example.test/", false},
                                           {"http://localhost:80@example.test/", false},
                                           {"http://[::1]x/", false},
                                           {"http://[::1/", false},
                                           {"http://10.0.0.1/", false},
                                           {"ftp://127.0.0.1/", false},
                                           {"", false}}) {
        EXPECT_EQ(WsAnalytics::isAllowedEndpoint(c.endpoint), c.allowed) << c.endpoint;
    }
}

TEST_F(WsAnalyticsTest, ARefusedOrMissingEndpointOrServiceFailsWithoutSending) {
    struct Case {
        const char* name;
        std::string endpoint;
        bool withHttp;
        std::string line;
    };
    const std::vector<Case> cases{
        {"plain http elsewhere", "http://logs.example.test/v1", true, "the upload endpoint is refused"},
        {"no endpoint", "", true, "no upload endpoint is configured"},
        {"no HTTP service", endpoint, false, "no HTTP service is installed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the captured lines, so each case finds only its own.
        logs.sink().clear();
        initializer->prepare(configuration(c.endpoint));
        // Installs a copy of the world's services, with the HTTP service removed for one case.
        auto services = std::make_shared<platform::Services>(*world.services());
        if (!c.withHttp) services->http = nullptr;
        platform::install(services);
        const auto seen = upload();
        world.advance(60);
        EXPECT_EQ(seen->calls, 1);
        ASSERT_TRUE(seen->error);
        EXPECT_EQ(seen->error->httpStatusCode(), std::nullopt);
        const auto lines = logs->matching("WsAnalytics sendLogs - " + c.line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, orvane::LogLevel::error);
        EXPECT_EQ(lines[0].file, "connection/VayloConnection/WsAnalytics");
        EXPECT_EQ(lines[0].function, "sendLogs(_:)");
    }
    // None of the three cases reached the HTTP service.
    EXPECT_EQ(world.http().requestCount(), 0u);
    // Reinstalls the world's own services in place of the copy.
    platform::install(world.services());
}

} // namespace

} // namespace ORVANE_UNITY_ID
