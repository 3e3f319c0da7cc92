// The libcurl service against a loopback server: what only it does.
#include "platform/linux/LinuxHttpService.hpp"

#include "LoopbackHttpServer.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using namespace std::chrono_literals;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResult;
using platform::linuxos::LinuxHttpService;

using testsupport::loopbackBytes;
using testsupport::LoopbackCertificate;
using testsupport::LoopbackHttpServer;
using testsupport::loopbackPage;
// Every wait on an answer in this file uses this bound.
constexpr auto bound = testsupport::loopbackBound;

// Sends `request` and waits for its completion, bounded.
std::optional<HttpResult> fetch(platform::HttpService& http, HttpRequest request) {
    // The promise is shared with the completion handler, so a completion that arrives after fetch
    // gave up still sets a live promise.
    auto answer = std::make_shared<std::promise<HttpResult>>();
    auto result = answer->get_future();
    http.send(std::move(request), [answer](HttpResult r) { answer->set_value(std::move(r)); });
    // A timeout gives nullopt, which tests tell apart from an error result: they fail with "no
    // answer within the bound".
    if (result.wait_for(bound) != std::future_status::ready) return std::nullopt;
    return result.get();
}

// Builds a request with a 5 second connect timeout, a total timeout of `total` seconds and `cap`
// as maxResponseBytes.
HttpRequest get(std::string url, double total = 5, std::size_t cap = 0) {
    HttpRequest request;
    request.url = std::move(url);
    request.connectTimeoutSeconds = 5;
    request.totalTimeoutSeconds = total;
    request.maxResponseBytes = cap;
    return request;
}

// Members are destroyed in reverse order, so the service goes before the server it talks to.
class LinuxHttpServiceTest : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    LinuxHttpService http;
};

// What both services do is in HttpServiceContractTest; these are the libcurl
// service's own roads.
TEST_F(LinuxHttpServiceTest, FailuresComeBackAsTheirKind) {
    // /page.html answers an HTML page longer than the 8 byte cap, and /redirect points at an ftp
    // address.
    struct Case {
        const char* name;
        HttpRequest request;
        HttpError::Kind kind;
    };
    const std::vector<Case> cases{
        {"a body announced over the cap", get(server.url("/page.html"), 5, 8), HttpError::Kind::tooLarge},
        {"a redirect to another scheme", get(server.url("/redirect")), HttpError::Kind::refusedScheme},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = fetch(http, c.request);
        ASSERT_TRUE(result) << "no answer within the bound";
        ASSERT_TRUE(result->error());
        EXPECT_FALSE(result->response());
        EXPECT_EQ(result->error()->kind, c.kind) << result->error()->message;
    }
}

TEST_F(LinuxHttpServiceTest, AnotherSchemeIsRefusedWithoutARequest) {
    // An ftp URL aimed at the test server's own port, a file URL and an empty URL are all refused;
    // since requests() stays 0, the refusal comes before any connection.
    for (const std::string& url : {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/bytes",
                                   std::string("file:///etc/hostname"), std::string("")}) {
        auto result = fetch(http, get(url));
        ASSERT_TRUE(result) << url;
        ASSERT_TRUE(result->error()) << url;
        EXPECT_EQ(result->error()->kind, HttpError::Kind::refusedScheme) << url;
    }
    EXPECT_EQ(server.requests(), 0);
}

TEST(LinuxHttpServiceStopTest, StoppingAnswersRequestsInFlightAsCancelled) {
    LoopbackHttpServer server;
    auto http = std::make_unique<LinuxHttpService>();
    std::promise<HttpResult> answer;
    auto result = answer.get_future();
    std::atomic<int> completions{0};
    // /slow keeps the request open for up to 30 seconds, and the counter proves the handler runs
    // exactly once.
    http->send(get(server.url("/slow"), 30), [&](HttpResult r) {
        if (++completions == 1) answer.set_value(std::move(r));
    });
    // Waiting until /slow has entered its handler makes sure the request is in flight when the
    // service is destroyed.
    ASSERT_TRUE(server.waitForSlow());
    http.reset();
    // A zero wait checks that the completion came before the destructor returned, not some time
    // later.
    ASSERT_EQ(result.wait_for(0s), std::future_status::ready) << "the destructor returned before completing";
    auto r = result.get();
    ASSERT_TRUE(r.error());
    EXPECT_EQ(r.error()->kind, HttpError::Kind::cancelled);
    EXPECT_EQ(completions, 1);
}

// The target is query-encoded so its own ? and & stay inside the url parameter; nesting a call
// builds a chain, so redirectTo(a, redirectTo(b, x)) goes a, then b, then x.
std::string redirectTo(const LoopbackHttpServer& from, const std::string& to, int status = 302) {
    return from.url("/redirect-to?status=" + std::to_string(status) +
                    "&url=" + httplib::detail::encode_query_param(to));
}

// A timeout or an error turns into readable text, so a failed comparison shows what came back
// instead.
std::string bodyOf(const std::optional<HttpResult>& result) {
    if (!result || !result->response()) return "(no response)";
    return std::string(result->response()->body.begin(), result->response()->body.end());
}

// Before, curl followed every redirect with the request's headers, so an
// upload key went to whatever host a redirect named.
TEST(LinuxHttpServiceRedirectTest, HeadersGoToTheRequestsOriginOnlyAndRedirectsKeepTheirMethod) {
    LoopbackHttpServer home;
    LoopbackHttpServer elsewhere;
    LinuxHttpService http;
    struct Case {
        const char* name;
        std::string url;
        platform::HttpMethod method;
        std::string answer;
    };
    const auto post = platform::HttpMethod::post;
    const auto getMethod = platform::HttpMethod::get;
    // /echo answers "<method> <key or -> <body>". The key reaches the final hop only if every hop
    // stayed on the same scheme, host and port; "localhost" counts as another host even on the
    // same server. 307 and 308 keep the POST and its body, while 303 and a 302 after a POST turn
    // into a GET with an empty body.
    const std::vector<Case> cases{
        {"same origin", redirectTo(home, home.url("/echo")), getMethod, "GET secret "},
        {"another port", redirectTo(home, elsewhere.url("/echo")), getMethod, "GET - "},
        {"away and back", redirectTo(home, redirectTo(elsewhere, home.url("/echo"))), getMethod, "GET - "},
        {"another host name for the same server",
         redirectTo(home, "http://localhost:" + std::to_string(home.port()) + "/echo"), getMethod, "GET - "},
        {"307 keeps the POST", redirectTo(home, home.url("/echo"), 307), post, "POST secret data"},
        {"308 keeps the POST elsewhere", redirectTo(home, elsewhere.url("/echo"), 308), post, "POST - data"},
        {"303 asks for a GET", redirectTo(home, home.url("/echo"), 303), post, "GET secret "},
        {"302 after a POST is a GET", redirectTo(home, home.url("/echo"), 302), post, "GET secret "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = get(c.url);
        request.method = c.method;
        request.headers = {{"X-Upload-Key", "secret"}};
        if (c.method == post) request.body = {'d', 'a', 't', 'a'};
        auto result = fetch(http, request);
        ASSERT_TRUE(result) << "no answer within the bound";
        EXPECT_EQ(bodyOf(result), c.answer);
    }
}

TEST(LinuxHttpServiceRedirectTest, TooManyRedirectsEndTheRequest) {
    LoopbackHttpServer server;
    LinuxHttpService http;
    std::string url = server.url("/echo");
    // Five redirects wrap /echo, and all of them are followed; one more redirect on top makes six,
    // which the test expects to end as a network error.
    for (int i = 0; i < 5; ++i) url = redirectTo(server, url);
    auto result = fetch(http, get(url));
    EXPECT_EQ(bodyOf(result), "GET - ");
    auto tooMany = fetch(http, get(redirectTo(server, url)));
    ASSERT_TRUE(tooMany && tooMany->error());
    EXPECT_EQ(tooMany->error()->kind, HttpError::Kind::network) << tooMany->error()->message;
}

// Before, a redirect from https to http was followed: the rest of the
// exchange went in clear text.
TEST(LinuxHttpServiceRedirectTest, ARequestStartedOnHttpsNeverGoesOnOnHttp) {
    testsupport::TemporaryFolder folder("orvane-https-");
    // The certificate acts as its own authority, and the service is built to trust its PEM file,
    // so https to the test server succeeds.
    LoopbackCertificate certificate(folder.path() / "authority.pem");
    ASSERT_TRUE(certificate.ready());
    LoopbackHttpServer secure(&certificate);
    LoopbackHttpServer plain;
    LinuxHttpService http(certificate.pemFile().string());

    auto onHttps = fetch(http, get(redirectTo(secure, secure.url("/echo"))));
    EXPECT_EQ(bodyOf(onHttps), "GET - ");
    // Moving from http up to https is followed.
    auto upgraded = fetch(http, get(redirectTo(plain, secure.url("/echo"))));
    EXPECT_EQ(bodyOf(upgraded), "GET - ");

    auto downgraded = fetch(http, get(redirectTo(secure, plain.url("/echo"))));
    ASSERT_TRUE(downgraded) << "no answer within the bound";
    ASSERT_TRUE(downgraded->error());
    EXPECT_EQ(downgraded->error()->kind, HttpError::Kind::refusedScheme) << downgraded->error()->message;
    // The downgrade is refused before it connects, so the plain server's only request is the first
    // hop of the upgrade.
    EXPECT_EQ(plain.requests(), 1) << "only the upgraded request's first hop reaches the plain server";
}

// Before, a value holding CR LF reached the server as a header line of its own.
TEST(LinuxHttpServiceHeaderTest, AHeaderHoldingALineBreakIsRefusedAndNothingIsSent) {
    LoopbackHttpServer server;
    LinuxHttpService http;
    const std::vector<std::pair<std::string, std::string>> headers{
        {"X-Upload-Key", "secret\r\nX-Injected: 1"},
        {"X-Upload-Key", "secret\n"},
        {"X-Upload-Key", "a\rb"},
        {"X-Up\r\nload", "secret"},
    };
    for (const auto& header : headers) {
        auto request = get(server.url("/echo"));
        // Accept is a valid header, so the refusal comes from the second header alone: any CR or
        // LF, in either name or value, must fail with invalidRequest before the server sees any
        // request.
        request.headers = {{"Accept", "*/*"}, header};
        auto result = fetch(http, request);
        ASSERT_TRUE(result) << "no answer within the bound";
        ASSERT_TRUE(result->error()) << bodyOf(result);
        EXPECT_EQ(result->error()->kind, HttpError::Kind::invalidRequest);
        EXPECT_NE(result->error()->message.find("line break"), std::string::npos) << result->error()->message;
    }
    EXPECT_EQ(server.requests(), 0);
}

// A JSON POST that does not follow redirects, so a 3xx comes back as the answer itself.
HttpRequest post(std::string url, std::string body, double total = 5) {
    auto request = get(std::move(url), total);
    request.method = platform::HttpMethod::post;
    request.headers = {{"Content-Type", "application/json"}};
    request.body.assign(body.begin(), body.end());
    request.followRedirects = false;
    return request;
}

// Each status is an answer with the final response's headers: the Date text
// exactly as the server wrote it, the last of a repeated name, names in any
// case.
TEST_F(LinuxHttpServiceTest, APostAnswersItsStatusBodyAndHeaders) {
    const std::string date = "Tue, 15 Dec 2026 14:00:00 GMT";
    struct Case {
        const char* name;
        std::string query;
        int status;
        std::optional<std::string> date;
    };
    const std::vector<Case> cases{
        {"2xx with a date", "?date=" + httplib::detail::encode_query_param(date), 200, date},
        {"2xx without a date", "?status=204", 204, std::nullopt},
        {"5xx", "?status=503", 503, std::nullopt},
        {"429", "?status=429", 429, std::nullopt},
    };
    // A 503 and a 429 come back as responses, not errors. Header lookup ignores case and returns
    // the last of a repeated name ("b"), while the header list still holds both X-Note entries,
    // and a 204 has an empty body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = fetch(http, post(server.url("/answer" + c.query), "{\"list\":[]}"));
        ASSERT_TRUE(result) << "no answer within the bound";
        ASSERT_TRUE(result->response()) << result->error()->message;
        const auto& response = *result->response();
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.header("Date"), c.date);
        EXPECT_EQ(response.header("date"), c.date);
        EXPECT_EQ(response.header("x-NOTE"), "b");
        EXPECT_EQ(std::count_if(response.headers.begin(), response.headers.end(),
                                [](const auto& h) { return h.first == "X-Note"; }),
                  2);
        EXPECT_EQ(bodyOf(result), c.status == 204 ? "" : "answer {\"list\":[]}");
    }
}

// A reply cut short fails even though its status line came; one slower than
// the limit fails as a timeout. Each completes once.
TEST_F(LinuxHttpServiceTest, APostThatEndsBadlyIsAnErrorCompletedOnce) {
    struct Case {
        const char* name;
        std::string path;
        double limit;
        HttpError::Kind kind;
    };
    // /dropped announces 1000 bytes but sends 10 and closes, which gives a network error; /slow
    // with a 0.3 second limit gives a timeout.
    const std::vector<Case> cases{
        {"a connection dropped mid-reply", "/dropped", 5, HttpError::Kind::network},
        {"a reply slower than the limit", "/slow", 0.3, HttpError::Kind::timeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> completions{0};
        std::promise<HttpResult> answer;
        auto result = answer.get_future();
        // The handler counts its calls so a second completion of the same request would show up in
        // the check below.
        http.send(post(server.url(c.path), "{}", c.limit), [&](HttpResult r) {
            if (++completions == 1) answer.set_value(std::move(r));
        });
        ASSERT_EQ(result.wait_for(bound), std::future_status::ready) << "no answer within the bound";
        auto r = result.get();
        ASSERT_TRUE(r.error());
        EXPECT_FALSE(r.response());
        EXPECT_EQ(r.error()->kind, c.kind) << r.error()->message;
        // A later request on the same service is answered after it: the
        // failed one had its single completion by then.
        EXPECT_TRUE(fetch(http, get(server.url("/bytes"))));
        EXPECT_EQ(completions, 1);
    }
    // The timed-out /slow handler is still waiting on the server; releasing it ends that wait now
    // instead of after the bound.
    server.releaseSlow();
}

TEST(LinuxHttpServiceRedirectTest, ARequestThatFollowsNoRedirectAnswersThe3xx) {
    LoopbackHttpServer server;
    LinuxHttpService http;
    // With followRedirects off, the 307 itself is the answer, and its Location names the target.
    auto notFollowed = fetch(http, post(redirectTo(server, server.url("/echo"), 307), "data"));
    ASSERT_TRUE(notFollowed && notFollowed->response());
    EXPECT_EQ(notFollowed->response()->status, 307);
    EXPECT_EQ(notFollowed->response()->header("Location"), server.url("/echo"));

    // get() leaves followRedirects at its default, and the expected GET echo shows that the same
    // 307 is followed.
    auto followed = fetch(http, get(redirectTo(server, server.url("/echo"), 307)));
    EXPECT_EQ(bodyOf(followed), "GET - ");
}

} // namespace

} // namespace ORVANE_UNITY_ID
