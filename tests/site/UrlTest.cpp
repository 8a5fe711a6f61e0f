// The one address parser: what it takes apart, and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "site/Url.h"

namespace quenlix::test {
namespace {

// Each row gives the parts ParseUrl must produce. The port field stays empty when the text names
// no port, and effectivePort then falls back to 80 for http and 443 for https. Brackets around an
// IPv6 host are dropped, host letters keep the case they were written in, and the query is left
// out of path.
TEST(Url, TakesHttpAddressesApart)
{
    const struct {
        std::string text;
        std::string host;
        std::string port;
        int effectivePort;
        std::string path;
    } cases[] = {
        {"http://127.0.0.1:8936", "127.0.0.1", "8936", 8936, "/"},
        {"http://films.example/", "films.example", "", 80, "/"},
        {"https://films.example/a/b.html?x=1", "films.example", "", 443, "/a/b.html"},
        {"http://[::1]:8080/", "::1", "8080", 8080, "/"},
        {"HTTP://Films.Example:1/", "Films.Example", "1", 1, "/"},
        {"http://films.example/电影/1.html", "films.example", "", 80, "/电影/1.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<UrlParts> parts = ParseUrl(c.text);
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->host, c.host);
        EXPECT_EQ(parts->port, c.port);
        EXPECT_EQ(parts->effectivePort, c.effectivePort);
        EXPECT_EQ(parts->path, c.path);
    }
    // User info, query and fragment are only reported as flags here; none of their text is among
    // the checked fields.
    const std::optional<UrlParts> full = ParseUrl("http://me:pw@films.example/p?q#f");
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->hasUser && full->hasQuery && full->hasFragment);
    EXPECT_EQ(full->scheme, "http");
}

// Every entry must give nullopt: no scheme or a scheme other than http and https, an empty host, a
// port above 65535 or with letters in it, a space, control byte or NUL in the path, and an
// unclosed IPv6 bracket.
TEST(Url, RefusesWhatIsNotOneHttpAddress)
{
    const std::string refused[] = {
        "",
        "films.example",
        "/relative/path",
        "ftp://films.example/",
        "javascript:alert(1)",
        "http://",
        "http://:80/",
        "http://127.0.0.1:99999/",
        "http://127.0.0.1:8x/",
        "http://films.example/a b",
        "http://films.example/\x01",
        std::string("http://films.example/\0x", 23),
        "http://[::1/",
    };
    // The NUL case is built with an explicit length of 23, because a plain literal would end at
    // the NUL and test a different address.
    for (const std::string& text : refused) {
        EXPECT_FALSE(ParseUrl(text)) << text;
    }
}

}  // namespace
}  // namespace quenlix::test
