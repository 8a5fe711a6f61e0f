// The aria2 client against answers a real aria2 rarely gives: each must become a clear failure, never a
// success, and no failure text may hold the secret. What a real aria2c does is held by the CLI and window tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "aria2/Aria2Rpc.h"
#include "jobs/FailureReason.h"
#include "tests/support/DownloadServers.h"
#include "tests/support/FixtureServer.h"

namespace quenlix::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each client call here carries this secret. One scripted error message quotes it verbatim, so the
// test can check that it is hidden.
constexpr const char* kSecret = "Sekr1t-value";

TEST(Aria2Rpc, RealAria2GivesItsVersionAndAGidForTheRightSecretOnly)
{
    // Starts a real aria2 daemon that requires kSecret.
    Aria2Daemon aria2(kSecret);
    EXPECT_THAT(Aria2GetVersion(aria2.endpoint()).text, ::testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
    // The URI names a port nothing serves and a non-ASCII name with a space. Adding it must still
    // yield a 16-hex-digit GID, because the call only queues the download.
    const std::string gid = Aria2AddUri(aria2.endpoint(), "ftp://127.0.0.1:1/电影 1.mkv").text;
    EXPECT_THAT(gid, ::testing::MatchesRegex("[0-9a-f]{16}"));
    // Asking the daemon directly confirms that the GID names a download it holds.
    EXPECT_THAT(aria2.call("aria2.tellStatus", "[\"" + gid + "\"]"), HasSubstr(gid));
    try {
        // The same address with a wrong secret must throw, classed as unauthorized.
        Aria2GetVersion({aria2.rpc(), "wrong"});
        ADD_FAILURE() << "a wrong secret taken";
    } catch (const Aria2Error& error) {
        EXPECT_EQ(error.kind(), FailureKind::Aria2Unauthorized);
    }

    // A daemon started with an empty secret must still answer a client that holds the same empty
    // secret.
    Aria2Daemon open("");
    EXPECT_FALSE(Aria2GetVersion(open.endpoint()).text.empty()) << "no token for aria2 without a secret";
}

TEST(Aria2Rpc, UnusualAnswersAreClearFailures)
{
    // Each scripted answer paired with the failure kind it must raise and the substrings expected
    // in the English what() and the Chinese reason.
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
         FailureKind::Aria2Refused, "aria2 refused the request: (hidden: aria2's answer held the secret)",
         "aria2 拒绝了请求：aria2 的回答中含有密钥，已隐藏"},
        {"other error", ScriptedResponse::Ok(R"({"jsonrpc":"2.0","error":{"code":1,"message":"No URI to download."}})"),
         FailureKind::Aria2Refused, "aria2 refused the request: No URI to download. (code 1)",
         "aria2 拒绝了请求：No URI to download. (code 1)"},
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
    // Each case gets a fresh server so that no earlier script answers. Every case must throw.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureServer server;
        server.on("/jsonrpc", c.answer);
        try {
            // addUri is used because its request carries the secret. The target URI goes only to
            // the scripted server.
            Aria2AddUri({server.url("/jsonrpc"), kSecret}, "ftp://h/a.mkv");
            ADD_FAILURE() << "taken as a success";
        } catch (const Aria2Error& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_THAT(error.what(), HasSubstr(c.english));
            EXPECT_THAT(*FailureReason(error), HasSubstr(c.chinese));
            // The two texts are joined so that the secret is proved absent from both, including in
            // the case whose message quoted it.
            EXPECT_THAT(std::string(error.what()) + *FailureReason(error), Not(HasSubstr(kSecret)));
        }
    }
}

TEST(Aria2Rpc, NothingListeningAndBadAddressesNameThePlaceButNotTheSecret)
{
    std::string gone;
    {
        // Takes the address of a fixture server and then stops it, so the call meets a port that
        // no longer accepts.
        FixtureServer server;
        gone = server.url("/jsonrpc");
        server.stop();
    }
    try {
        Aria2GetVersion({gone, kSecret});
        ADD_FAILURE() << "taken as a success";
    } catch (const Aria2Error& error) {
        EXPECT_EQ(error.kind(), FailureKind::Aria2Connect);
        const std::string place = gone.substr(7, gone.rfind('/') - 7);
        EXPECT_EQ(*FailureReason(error), "发送到 aria2 失败：无法连接到 aria2（" + place + "）");
        EXPECT_EQ(std::string(error.what()), "cannot connect to aria2 at " + place);
    }
    // A non-HTTP scheme, a missing scheme and an empty address must each be classed as a bad
    // address.
    for (const char* rpc : {"ftp://127.0.0.1:6800/jsonrpc", "127.0.0.1:6800", ""}) {
        try {
            Aria2AddUri({rpc, kSecret}, "ftp://h/a.mkv");
            ADD_FAILURE() << rpc;
        } catch (const Aria2Error& error) {
            EXPECT_EQ(error.kind(), FailureKind::Aria2BadAddress) << rpc;
        }
    }
}

// Wraps inner in depth JSON arrays. For example, Nested(2, "1") is "[[1]]".
std::string Nested(std::size_t depth, const std::string& inner)
{
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Both calls read answers nested or spread past anything aria2 sends: a deep one is refused before a value is
// built (it once ran the stack out), a wide one is read as usual.
TEST(Aria2Rpc, DeepAnswersAreRefusedAndWideOnesRead)
{
    using Call = std::string (*)(const Aria2Endpoint&);
    // Both calls are reduced to their reply text, so one table of bodies can drive either call
    // through a plain function pointer.
    const Call addUri = [](const Aria2Endpoint& endpoint) { return Aria2AddUri(endpoint, "ftp://h/a.mkv").text; };
    const Call version = [](const Aria2Endpoint& endpoint) { return Aria2GetVersion(endpoint).text; };
    // A version object with 50,000 extra members is wide but only two levels deep, so it must be
    // read.
    std::string wideObject = R"({"result":{"version":"1.37.0")";
    for (int i = 0; i < 50'000; ++i) {
        wideObject += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
    }
    wideObject += "}}";
    // The 60- and 70-level cases bracket the depth limit: 60 arrays beside the version are still
    // read, while 70 are refused.
    const struct {
        const char* name;
        Call call;
        std::string body;
        const char* taken;  // the reply, or nullptr for "not a JSON-RPC answer"
    } cases[] = {
        {"addUri, result 200,000 arrays deep", addUri, R"({"result":)" + Nested(200'000, "") + "}", nullptr},
        {"addUri, error 150,000 objects deep", addUri,
         R"({"error":)" +
             [] {
                 // Builds 150,000 nested objects of the form {"a":{"a":...1}}, closed by as many
                 // braces.
                 std::string deep;
                 for (int i = 0; i < 150'000; ++i) {
                     deep += R"({"a":)";
                 }
                 return deep + "1" + std::string(150'000, '}');
             }() +
             "}",
         nullptr},
        {"getVersion, result 200,000 arrays deep", version, R"({"result":)" + Nested(200'000, "1") + "}", nullptr},
        {"getVersion, 70 levels beside the version", version,
         R"({"result":{"version":"1.37.0","x":)" + Nested(70, "") + "}}", nullptr},
        {"getVersion, 60 levels beside the version", version,
         R"({"result":{"version":"1.37.0","x":)" + Nested(60, "") + "}}", "1.37.0"},
        {"getVersion, 50,000 members", version, wideObject, "1.37.0"},
        {"addUri, a result of 100,000 elements", addUri,
         R"({"result":[)" +
             [] {
                 // A flat array "0,1,1,..." of 100,001 elements, deep only one level. It is still
                 // refused because the result is an array, as in the wrong-type case above.
                 std::string wide = "0";
                 for (int i = 0; i < 100'000; ++i) {
                     wide += ",1";
                 }
                 return wide;
             }() +
             "]}",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each body stays under kAria2MaxAnswer, so any refusal comes from the nesting check and
        // not from the size limit.
        ASSERT_LT(c.body.size(), kAria2MaxAnswer);
        FixtureServer server;
        // Served as application/json so that the content type plays no part in a refusal.
        server.on("/jsonrpc", ScriptedResponse::Ok(c.body, "application/json"));
        try {
            const std::string reply = c.call({server.url("/jsonrpc"), kSecret});
            // A returned reply passes only when the case expects one and the reply equals it, so a
            // case expecting refusal fails here.
            EXPECT_TRUE(c.taken != nullptr && reply == c.taken) << reply;
        } catch (const Aria2Error& error) {
            // Any throw must belong to a case that expects refusal, and must be of the
            // not-JSON-RPC kind.
            EXPECT_EQ(c.taken, nullptr) << error.what();
            EXPECT_EQ(error.kind(), FailureKind::Aria2NotJsonRpc) << error.what();
        }
    }
}

// The forms in which a server quoting the request back could return a secret.
std::vector<std::pair<const char*, std::string>> FormsOf(const std::string& secret)
{
    const std::string escaped = nlohmann::json(secret).dump();             // as the request carried it
    const std::string ascii = nlohmann::json(secret).dump(-1, ' ', true);  // \u escapes for non-ASCII
    // Percent-encodes each byte that is not alphanumeric as lowercase hex. For example, "/" (0x2f)
    // becomes "%2f".
    std::string percent;
    for (const unsigned char c : secret) {
        static constexpr char kHex[] = "0123456789abcdef";
        percent +=
            std::isalnum(c) != 0 ? std::string(1, static_cast<char>(c)) : std::string{'%', kHex[c >> 4], kHex[c & 15]};
    }
    // substr drops the quotes that dump() puts around a string. The last form rebuilds the token
    // as it sits inside the JSON request.
    return {{"literal", secret},
            {"JSON-escaped", escaped.substr(1, escaped.size() - 2)},
            {"JSON-escaped, ASCII only", ascii.substr(1, ascii.size() - 2)},
            {"percent-encoded", percent},
            {"the raw request", R"({"params":["token:)" + escaped.substr(1, escaped.size() - 2) + R"("]})"}};
}

TEST(Aria2Rpc, TextsThatEchoTheSecretInAnyFormAreHiddenWhole)
{
    // The secrets include a quote and backslash, a control byte, non-ASCII text, slashes and plain
    // text, so several forms differ from the literal.
    for (const std::string& secret : {std::string(R"(pa"ss\word)"), std::string("ctl\x01x"), std::string("中文密钥"),
                                      std::string("a/b/c"), std::string("plain-Secret")}) {
        for (const auto& [form, text] : FormsOf(secret)) {
            SCOPED_TRACE(std::string(form) + " of " + nlohmann::json(secret).dump());
            // The form is surrounded by other text, so only hiding the whole text passes; cutting
            // out just the secret would leave "echo:" behind.
            const std::string outsideText = "echo: " + text + " :end";
            const struct {
                const char* field;
                std::string body;
                bool version;
            } answers[] = {
                {"error message", nlohmann::json{{"error", {{"code", 1}, {"message", outsideText}}}}.dump(), false},
                {"GID", nlohmann::json{{"result", outsideText}}.dump(), false},
                {"version", nlohmann::json{{"result", {{"version", outsideText}}}}.dump(), true},
            };
            for (const auto& answer : answers) {
                SCOPED_TRACE(answer.field);
                std::string shown;
                try {
                    // The read functions take the body, HTTP status, place and secret directly, so
                    // no server is needed.
                    const Aria2Reply reply = answer.version ? ReadVersionAnswer(answer.body, 200, "127.0.0.1:1", secret)
                                                            : ReadAddUriAnswer(answer.body, 200, "127.0.0.1:1", secret);
                    // A result that quotes the secret is not an error. It comes back flagged, with
                    // a fixed Chinese note shown in place of its text.
                    EXPECT_TRUE(reply.secretHidden);
                    EXPECT_EQ(ShownAria2Reply(reply), "aria2 的回答中含有密钥，已隐藏");
                    shown = ShownAria2Reply(reply) + reply.english() + reply.text;
                } catch (const Aria2Error& error) {
                    EXPECT_EQ(*FailureReason(error), "aria2 拒绝了请求：aria2 的回答中含有密钥，已隐藏");
                    // Every text an error can show is joined, so the search below covers all of
                    // them.
                    shown = error.what() + *FailureReason(error) + error.detail() + Aria2Reason(error);
                }
                // All five forms are searched for, not only the one echoed, across everything
                // shown.
                for (const auto& [otherForm, otherText] : FormsOf(secret)) {
                    EXPECT_THAT(shown, Not(HasSubstr(otherText))) << otherForm;
                }
            }
        }
    }
    // A GID that holds the secret is hidden; one that does not is kept.
    EXPECT_EQ(ReadAddUriAnswer(R"({"result":"2089b05ecca3d829"})", 200, "p", "2089b05ecca3d82").text, "");
    // As the line above shows, a GID whose text contains the secret, there its first 15 of 16
    // characters, comes back empty. Here the secret is absent, so the GID is kept unchanged.
    EXPECT_EQ(ReadAddUriAnswer(R"({"result":"2089b05ecca3d829"})", 200, "p", "Sekr1t").text, "2089b05ecca3d829");
}

TEST(Aria2Rpc, AServerThatClosesWithoutAnAnswerWasReachedButSaidNothing)
{
    FixtureServer server;
    // The server is reached but sends nothing. The failure must therefore be a missing answer, not
    // a failed connection.
    server.on("/jsonrpc", ScriptedResponse::Raw(""));
    try {
        Aria2GetVersion({server.url("/jsonrpc"), kSecret});
        ADD_FAILURE() << "taken as a success";
    } catch (const Aria2Error& error) {
        EXPECT_EQ(error.kind(), FailureKind::Aria2NoAnswer);
        EXPECT_THAT(*FailureReason(error), HasSubstr("aria2 关闭了连接，没有回答"));
    }
}

}  // namespace
}  // namespace quenlix::test
