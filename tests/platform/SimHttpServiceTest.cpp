#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResult;
using platform::sim::SimHttpService;

HttpRequest requestOf(std::string url, double totalLimit = 0, std::size_t cap = 0, double connectLimit = 0) {
    HttpRequest request;
    request.url = std::move(url);
    request.totalTimeoutSeconds = totalLimit;
    request.maxResponseBytes = cap;
    request.connectTimeoutSeconds = connectLimit;
    return request;
}

class SimHttpServiceTest : public ::testing::Test {
protected:
    platform::sim::World world;
    SimHttpService& http = world.http();
    std::vector<HttpResult> results;

    void send(HttpRequest request) {
        http.send(std::move(request), [this](HttpResult result) { results.push_back(std::move(result)); });
    }
};

TEST_F(SimHttpServiceTest, AnswersEachKindOfScriptAtItsVirtualTime) {
    struct Case {
        const char* name;
        SimHttpService::Reply reply;
        HttpRequest request;
        double answeredAt;
        std::optional<int> status; // a response with this status, else an error
        std::optional<HttpError::Kind> error;
    };
    const std::string bytes = "0123456789";
    const std::vector<Case> cases{
        {"bytes after a delay", SimHttpService::Reply::answer(200, bytes, 2), requestOf("http://a/", 3), 2, 200, {}},
        {"a delay past the total limit",
         SimHttpService::Reply::answer(200, bytes, 5),
         requestOf("http://a/", 3),
         3,
         {},
         HttpError::Kind::timeout},
        {"a body over the cap",
         SimHttpService::Reply::answer(200, bytes),
         requestOf("https://a/", 0, 9),
         0,
         {},
         HttpError::Kind::tooLarge},
        {"a body at the cap", SimHttpService::Reply::answer(500, bytes), requestOf("https://a/", 0, 10), 0, 500, {}},
        {"a scripted error",
         SimHttpService::Reply::failure(HttpError::Kind::network, "reset", 1),
         requestOf("http://a/"),
         1,
         {},
         HttpError::Kind::network},
        {"silence against the total limit",
         SimHttpService::Reply::silence(),
         requestOf("http://a/", 3),
         3,
         {},
         HttpError::Kind::timeout},
        {"silence against a shorter connect limit",
         SimHttpService::Reply::silence(),
         requestOf("http://a/", 3, 0, 2),
         2,
         {},
         HttpError::Kind::timeout},
        {"silence against a connect limit alone",
         SimHttpService::Reply::silence(),
         requestOf("http://a/", 0, 0, 4),
         4,
         {},
         HttpError::Kind::timeout},
        {"another scheme",
         SimHttpService::Reply::answer(200, bytes),
         requestOf("ftp://a/"),
         0,
         {},
         HttpError::Kind::refusedScheme},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        http.script(c.request.url, c.reply);
        const double start = world.elapsed();
        send(c.request);
        EXPECT_TRUE(results.empty()) << "answered inside send()";
        if (c.answeredAt > 0) {
            world.advance(c.answeredAt - 0.01);
            EXPECT_TRUE(results.empty()) << "answered early";
        }
        world.advance(start + c.answeredAt - world.elapsed());
        ASSERT_EQ(results.size(), 1u);
        const auto& result = results.front();
        if (c.status) {
            ASSERT_TRUE(result.response());
            EXPECT_FALSE(result.error());
            EXPECT_EQ(result.response()->status, *c.status);
            EXPECT_EQ(std::string(result.response()->body.begin(), result.response()->body.end()), bytes);
        } else {
            ASSERT_TRUE(result.error());
            EXPECT_FALSE(result.response());
            EXPECT_EQ(result.error()->kind, *c.error);
        }
        world.advance(100);
        EXPECT_EQ(results.size(), 1u) << "completed twice";
    }
}

TEST_F(SimHttpServiceTest, UnscriptedAddressesAnswer404AndSilentOnesWithoutLimitsNever) {
    http.script("http://silent/", SimHttpService::Reply::silence());
    send(requestOf("http://silent/"));
    send(requestOf("http://elsewhere/x"));
    world.advance(1000);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].response());
    EXPECT_EQ(results[0].response()->status, SimHttpService::notScriptedStatus);
    const auto& body = results[0].response()->body;
    EXPECT_EQ(std::string(body.begin(), body.end()), "not scripted: http://elsewhere/x");

    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url, "http://silent/");
    EXPECT_EQ(requests[1].url, "http://elsewhere/x");
}

TEST(HttpUrlTest, OnlyHttpAndHttpsAddressesWithAHostPass) {
    struct Case {
        const char* url;
        bool http;
    };
    for (const Case& c : std::vector<Case>{{"http://a", true},
                                           {"HTTPS://a/b.png", true},
                                           {"https://", false},
                                           {"ftp://a", false},
                                           {"file:///etc/passwd", false},
                                           {"http:a", false},
                                           {"", false},
                                           {"httpx://a", false}}) {
        EXPECT_EQ(platform::isHttpUrl(c.url), c.http) << c.url;
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
