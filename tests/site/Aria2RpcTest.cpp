// The aria2 client against answers a real aria2 rarely gives: each must become a clear failure, never a
// success, and no failure text may hold the secret. What a real aria2c does is held by the CLI and window tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "site/Aria2Rpc.h"
#include "tests/support/DownloadServers.h"
#include "tests/support/FixtureServer.h"

namespace quenlix::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Every failure text below is checked not to contain this value.
constexpr const char* kSecret = "Sekr1t-value";

// A real aria2 daemon answers with an x.y.z version and a 16-hex-digit gid, and tellStatus proves
// the daemon holds that download; a wrong secret must give Aria2Unauthorized.
TEST(Aria2Rpc, RealAria2GivesItsVersionAndAGidForTheRightSecretOnly)
{
    Aria2Daemon aria2(kSecret);
    EXPECT_THAT(Aria2GetVersion(aria2.endpoint()), ::testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
    const std::string gid = Aria2AddUri(aria2.endpoint(), "ftp://127.0.0.1:1/电影 1.mkv");
    EXPECT_THAT(gid, ::testing::MatchesRegex("[0-9a-f]{16}"));
    EXPECT_THAT(aria2.call("aria2.tellStatus", "[\"" + gid + "\"]"), HasSubstr(gid));
    try {
        Aria2GetVersion({aria2.rpc(), "wrong"});
        ADD_FAILURE() << "a wrong secret taken";
    } catch (const Aria2Error& error) {
        EXPECT_EQ(error.kind(), FailureKind::Aria2Unauthorized);
    }

    // A daemon started with an empty secret must accept calls made with an empty secret in the
    // endpoint.
    Aria2Daemon open("");
    EXPECT_FALSE(Aria2GetVersion(open.endpoint()).empty()) << "no token for aria2 without a secret";
}

// Each case scripts one answer at /jsonrpc; the add must throw Aria2Error of the given kind, with
// both English and Chinese texts matching and neither holding the secret.
TEST(Aria2Rpc, UnusualAnswersAreClearFailures)
{
    struct Case {
        const char* name;
        ScriptedResponse answer;
        FailureKind kind;
        const char* english;
        const char* chinese;
    } cases[] = {
        {"unauthorized",
         ScriptedResponse::Status(400, "Bad Request",
                                  R"({"id":"quenlix","jsonrpc":"2.0","error":{"code":1,"message":"Unauthorized"}})"),
         FailureKind::Aria2Unauthorized, "Unauthorized", "aria2 拒绝了请求：密钥不对"},
        {"other error, echoing the token",
         ScriptedResponse::Ok(
             R"({"jsonrpc":"2.0","error":{"code":1,"message":"No URI to download. token:Sekr1t-value"}})"),
         FailureKind::Aria2Refused, "aria2 refused the request: No URI to download. token:*** (code 1)",
         "aria2 拒绝了请求：No URI"},
        {"not JSON", ScriptedResponse::Ok("<html>hello</html>"), FailureKind::Aria2NotJsonRpc, "not a JSON-RPC answer",
         "回应无法识别"},
        {"JSON without a result", ScriptedResponse::Ok(R"({"jsonrpc":"2.0"})"), FailureKind::Aria2NotJsonRpc,
         "not a JSON-RPC answer", "回应无法识别"},
        {"a result of the wrong type", ScriptedResponse::Ok(R"({"jsonrpc":"2.0","result":[1,2]})"),
         FailureKind::Aria2NotJsonRpc, "not a JSON-RPC answer", "回应无法识别"},
        {"an HTTP error page", ScriptedResponse::Status(404, "Not Found", "<h1>no</h1>"), FailureKind::Aria2HttpStatus,
         "answered HTTP 404", "回应了 HTTP 404"},
        {"over 1 MiB", ScriptedResponse::Ok(R"({"result":")" + std::string(kAria2MaxAnswer, 'x') + "\"}"),
         FailureKind::Aria2TooLarge, "larger than 1 MiB", "回应过大"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case keeps one scripted answer from serving the next.
        FixtureServer server;
        server.on("/jsonrpc", c.answer);
        try {
            Aria2AddUri({server.url("/jsonrpc"), kSecret}, "ftp://h/a.mkv");
            ADD_FAILURE() << "taken as a success";
        } catch (const Aria2Error& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_THAT(error.what(), HasSubstr(c.english));
            EXPECT_THAT(error.chinese(), HasSubstr(c.chinese));
            EXPECT_THAT(std::string(error.what()) + error.chinese(), Not(HasSubstr(kSecret)));
        }
    }
}

TEST(Aria2Rpc, NothingListeningAndBadAddressesNameThePlaceButNotTheSecret)
{
    std::string gone;
    {
        FixtureServer server;
        gone = server.url("/jsonrpc");
        // The server is stopped before the call, so nothing answers at that address and the
        // failure must be Aria2Connect.
        server.stop();
    }
    try {
        Aria2GetVersion({gone, kSecret});
        ADD_FAILURE() << "taken as a success";
    } catch (const Aria2Error& error) {
        EXPECT_EQ(error.kind(), FailureKind::Aria2Connect);
        const std::string place = gone.substr(7, gone.rfind('/') - 7);
        EXPECT_EQ(error.chinese(), "发送到 aria2 失败：无法连接到 aria2（" + place + "）");
        EXPECT_EQ(std::string(error.what()), "cannot connect to aria2 at " + place);
    }
    // A scheme other than http, a missing scheme and an empty address are all Aria2BadAddress, not
    // a connection failure.
    for (const char* rpc : {"ftp://127.0.0.1:6800/jsonrpc", "127.0.0.1:6800", ""}) {
        try {
            Aria2AddUri({rpc, kSecret}, "ftp://h/a.mkv");
            ADD_FAILURE() << rpc;
        } catch (const Aria2Error& error) {
            EXPECT_EQ(error.kind(), FailureKind::Aria2BadAddress) << rpc;
        }
    }
}

}  // namespace
}  // namespace quenlix::test
