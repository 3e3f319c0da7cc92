/*
 * Tests the simulated HTTP service owned by a World, which answers each URL from a script on the
 * World's virtual clock. Each test sends requests whose callback appends to results, advances the
 * clock, and checks what arrived and when. The cases cover: delays against the total and connect
 * timeouts, the response-size cap, scripted errors, silence, unscripted addresses, header lookup,
 * redirect chains and their limits, and which URLs isHttpUrl accepts.
 */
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

// A zero limit or cap is what a case passes when it sets none; the silent request with all zeros
// never completing shows that zero means no limit.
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
    // The reference binds after world is constructed, because world is declared first.
    SimHttpService& http = world.http();
    std::vector<HttpResult> results;

    void send(HttpRequest request) {
        // The callback captures this, so results must outlive any pending request; the fixture
        // owns both.
        http.send(std::move(request), [this](HttpResult result) { results.push_back(std::move(result)); });
    }
};

// answeredAt is in virtual seconds after send. A 5 s delay under a 3 s total limit times out at 3.
// Silence with a total of 3 and a connect limit of 2 times out at 2, the smaller limit. A 10-byte
// body passes a cap of 10 but fails a cap of 9, so the cap is inclusive. Status 500 still counts
// as a response, not an error.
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
        // Cases share URLs, so each one scripts its reply again and relies on the new script
        // replacing the earlier one.
        http.script(c.request.url, c.reply);
        // The clock carries over between cases (each ends 100 s later), so the due time is
        // measured from this start.
        const double start = world.elapsed();
        send(c.request);
        // No answer is given inside send, even with zero delay; it only arrives on a later
        // advance.
        EXPECT_TRUE(results.empty()) << "answered inside send()";
        if (c.answeredAt > 0) {
            // Stops 0.01 s short of the due time to catch an early answer. For answeredAt 2 it
            // advances 1.99, and the next line adds the remaining 0.01.
            world.advance(c.answeredAt - 0.01);
            EXPECT_TRUE(results.empty()) << "answered early";
        }
        // For answeredAt 0 this advances by zero, and that must still deliver the pending answer.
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
        // Advancing far past the due time checks that each request completes only once, for
        // example that no reply follows a timeout.
        world.advance(100);
        EXPECT_EQ(results.size(), 1u) << "completed twice";
    }
}

// A silent script with no limits never answers, even after 1000 s. An unscripted URL gets
// notScriptedStatus with a body naming that URL. requests() records both requests in send order,
// the silent one included.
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

// The 308 hop waits 2 s and the 200 waits 1 s, so the answer comes at 3 s, not at 2.99. Header
// lookup ignores case. "X-Note" and "x-note" are both kept, giving 3 headers with lookup returning
// the last, "b". The redirect's Location header is absent from the final response, and the
// redirect hops are not recorded as requests.
TEST_F(SimHttpServiceTest, RepliesCarryTheirHeadersAndRedirectsAddUpTheirDelays) {
    http.script("https://a/", SimHttpService::Reply::answer(200, "ok", 1)
                                  .withHeader("Date", "Tue, 15 Dec 2026 14:00:00 GMT")
                                  .withHeader("X-Note", "a")
                                  .withHeader("x-note", "b"));
    http.script("https://a/moved", SimHttpService::Reply::answer(308, "", 2).withHeader("Location", "https://a/"));
    send(requestOf("https://a/moved", 10));
    world.advance(2.99);
    EXPECT_TRUE(results.empty()) << "answered before both hops' delays";
    world.advance(0.01);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].response());
    const auto& response = *results[0].response();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.header("date"), "Tue, 15 Dec 2026 14:00:00 GMT");
    EXPECT_EQ(response.header("X-NOTE"), "b");
    EXPECT_EQ(response.header("Location"), std::nullopt);
    EXPECT_EQ(response.headers.size(), 3u);
    EXPECT_EQ(http.requestCount(), 1u) << "only the request itself is recorded";
}

TEST_F(SimHttpServiceTest, RedirectChainsEndAsLibcurlsDo) {
    auto redirect = [](const std::string& to) {
        return SimHttpService::Reply::answer(302, "").withHeader("Location", to);
    };
    std::string url = "http://a/end";
    http.script(url, SimHttpService::Reply::answer(200, "end"));
    // Each pass scripts a new address that redirects to the previous head of the chain. After the
    // loop, url needs exactly maxRedirects redirects to reach "end"; with 2, that is a/1 to a/0 to
    // a/end.
    for (int i = 0; i < SimHttpService::maxRedirects; ++i) {
        const std::string from = "http://a/" + std::to_string(i);
        http.script(from, redirect(url));
        url = from;
    }
    // One more hop in front of the full chain exceeds maxRedirects, which the case expects to end
    // as a network error.
    http.script("http://a/six", redirect(url));
    http.script("https://a/down", redirect("http://a/end"));
    http.script("https://a/ftp", redirect("ftp://a/end"));
    http.script("https://a/late", redirect("https://a/silent"));
    http.script("https://a/silent", SimHttpService::Reply::silence());
    struct Case {
        std::string url;
        std::optional<HttpError::Kind> error; // none: answers "end"
    };
    for (const Case& c : std::vector<Case>{{url, {}},
                                           {"http://a/six", HttpError::Kind::network},
                                           {"https://a/down", HttpError::Kind::refusedScheme},
                                           {"https://a/ftp", HttpError::Kind::refusedScheme},
                                           {"https://a/late", HttpError::Kind::timeout}}) {
        SCOPED_TRACE(c.url);
        results.clear();
        // The 5 s total limit matches the 5 s advance, so the redirect to the silent address times
        // out just as the clock gets there.
        send(requestOf(c.url, 5));
        world.advance(5);
        ASSERT_EQ(results.size(), 1u);
        if (c.error) {
            ASSERT_TRUE(results[0].error());
            EXPECT_EQ(results[0].error()->kind, *c.error) << results[0].error()->message;
        } else {
            ASSERT_TRUE(results[0].response());
            EXPECT_EQ(std::string(results[0].response()->body.begin(), results[0].response()->body.end()), "end");
        }
    }
}

// Accepts only http or https schemes, in any letter case, followed by "://" and a non-empty host.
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
