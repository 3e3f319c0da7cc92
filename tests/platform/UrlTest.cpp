/*
 * Checks two URL helpers against tables of strings. isAbsoluteUri must accept a scheme that starts
 * with a letter and goes on with letters, digits, "+", "-" or ".", followed by a colon. It must
 * refuse the text if a blank, tab, line break, DEL, other control byte or NUL appears anywhere in
 * it. uriScheme must return the text before the first colon as written, and empty text when the
 * whole string fails that check.
 */
#include "platform/Url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ORVANE_UNITY_ID {

namespace {

using namespace std::string_literals;

TEST(UrlTest, AbsoluteUriNeedsASchemeAColonAndNoBlankOrControlCharacter) {
    struct Case {
        std::string text;
        bool absolute;
    };
    // Only shape and characters count here. "localhost:8080" passes because "localhost" is a valid
    // scheme. The two shell-looking URLs differ only in the space inside the second, and the "s"
    // literals keep an embedded '\0' that a plain literal would cut off.
    const Case cases[] = {
        {"https://example.test/a?q=1#top", true},
        {"myapp://open/offer/42", true},
        {"MyApp+v1.2-beta://x", true},
        {"mailto:someone@example.test", true},
        {"myapp:", true},                                      // empty path after the colon
        {"a:", true},                                          // one-letter scheme
        {"localhost:8080", true},                              // reads as scheme "localhost"
        {"https://d\xC3\xA9j\xC3\xA0.test/caf\xC3\xA9", true}, // bytes above 0x7F pass
        {"https://example.test/a?q=\"x\";$(touch${IFS}/tmp/f)&b='c'", true},
        {"https://example.test/$(touch /tmp/f)", false},
        {"", false},
        {":path", false},    // empty scheme
        {"1app://x", false}, // scheme begins with a digit
        {"-app:x", false},   // would read as an option
        {"+app:x", false},
        {"my_app://x", false}, // "_" is not a scheme character
        {"my app://x", false},
        {"/usr/bin/x:y", false},
        {"example.test/path", false}, // no colon
        {"https", false},
        {"https://a b", false},
        {" https://a", false},
        {"https://a ", false},
        {"https://a\tb", false},
        {"https://a\nb", false},
        {"https://a\rb", false},
        {"https://a\x7F", false},
        {"https://a\x01", false},
        {"https://a"s + '\0' + "b", false},
        {"my"s + '\0' + "app:x", false},
    };
    for (const auto& c : cases) {
        // Quoting the text in the failure message makes leading or trailing blanks visible.
        EXPECT_EQ(platform::isAbsoluteUri(c.text), c.absolute) << '"' << c.text << '"';
    }
}

TEST(UrlTest, SchemeIsTheTextBeforeTheFirstColonAsWritten) {
    // Only the first colon counts, so the port and path colons stay out, and the scheme's case is
    // kept.
    EXPECT_EQ(platform::uriScheme("HTTPS://example.test:8080/a:b"), "HTTPS");
    EXPECT_EQ(platform::uriScheme("myapp:"), "myapp");
    // This text has a colon but fails the absolute check, so no scheme is returned.
    EXPECT_EQ(platform::uriScheme("https://a b"), "");
    EXPECT_EQ(platform::uriScheme("no-colon"), "");
}

} // namespace

} // namespace ORVANE_UNITY_ID
