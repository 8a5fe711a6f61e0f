// quenlix-cli --send against the real aria2c, with the demo site's detail pages pointing at a real FTP server:
// the downloads must arrive, and every failure must be one clear line without the secret.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "site/Fetch.h"
#include "site/FtpLinks.h"
#include "tests/support/DownloadServers.h"
#include "tests/support/FixtureServer.h"

namespace quenlix::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// Every run's output is checked not to contain this value.
constexpr const char* kSecret = "s3cret-TOKEN-4711";
constexpr const char* kFirstFilm = "/html/gndy/dyzz/20261210/31001.html";

// Splits on newlines. Text after the last newline is dropped, so "a\nb" gives only "a".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The demo site, an FTP server with a small file at every address of the given detail pages, and aria2c.
class CliSend : public ::testing::Test {
protected:
    // ftp_ is declared first, so it is built before site_, whose detail pages take their addresses
    // from the FTP root. aria2_ is started with the test secret.
    CliSend() : site_(QUENLIX_DEMO_SITE_PATH, ftp_.root()), aria2_(kSecret)
    {
        // QUENLIX_ARIA2_SECRET is set empty for every run, so the caller's environment cannot
        // supply a secret. The settings-file test relies on an empty value leaving the file's
        // secret in place.
        environment_ = {"XDG_CONFIG_HOME=" + config_.path().string(), "XDG_DATA_HOME=" + config_.path().string(),
                        "QUENLIX_ARIA2_SECRET="};
    }

    // The addresses of a detail page, each served by the FTP server; (file name, bytes) of each.
    std::vector<std::pair<std::string, std::string>> serveFilm(const std::string& detailPage)
    {
        std::vector<std::pair<std::string, std::string>> files;
        // ExtractFtpLinks joins addresses with CRLF. The loop takes each address up to its CRLF
        // and resumes two bytes past it, so text after the last CRLF is not read.
        const std::string links = ExtractFtpLinks(FetchPage(detailPage));
        for (std::size_t start = 0, end; (end = links.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string address = links.substr(start, end - start);
            // Each address is served with bytes derived from the address itself, so every file can
            // be told apart when it arrives.
            ftp_.serve(address, TestFileBytes(address));
            files.emplace_back(FileNameOf(address), TestFileBytes(address));
        }
        return files;
    }

    // The test-wide environment comes first and the call's own entries follow it.
    ProgramRun cli(std::vector<std::string> args, std::vector<std::string> environment = {})
    {
        args.insert(args.begin(), QUENLIX_CLI_PATH);
        environment.insert(environment.begin(), environment_.begin(), environment_.end());
        return RunProgram(args, environment);
    }

    FtpServer ftp_;
    DemoSite site_;
    Aria2Daemon aria2_;
    TemporaryFolder config_;
    std::vector<std::string> environment_;
};

TEST_F(CliSend, LinksSendEveryAddressAndTheFilesArrive)
{
    const auto files = serveFilm(site_.root() + kFirstFilm);
    ASSERT_EQ(files.size(), 3u);
    const ProgramRun run =
        cli({"--send", "--aria2-rpc", aria2_.rpc(), "--aria2-secret", kSecret, "links", site_.root() + kFirstFilm});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each line is a 16-hex-digit GID and a tab, 17 characters in all, followed by the
        // address. The files come in page order.
        EXPECT_TRUE(std::regex_match(lines[i].substr(0, 17), std::regex("[0-9a-f]{16}\t"))) << lines[i];
        EXPECT_EQ(lines[i].substr(17), ftp_.root() + "/31001/" + files[i].first) << "page order";
    }
    // On failure, aria2's list of active downloads is printed to show what was still running.
    EXPECT_TRUE(aria2_.waitForFiles(files, 60s)) << aria2_.call("aria2.tellActive");
    EXPECT_THAT(run.out + run.err, Not(HasSubstr(kSecret)));

    // The library keeps the send with the GIDs aria2 gave, and the film reads as sent.
    const ProgramRun exported = cli({"library", "export", "--json"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // The library export keeps the send with the same GIDs and addresses, in the same order as the
    // printed lines.
    const nlohmann::json sends = nlohmann::json::parse(exported.out)["sends"];
    ASSERT_EQ(sends.size(), 1u) << exported.out;
    EXPECT_EQ(sends[0]["link"], site_.root() + kFirstFilm);
    ASSERT_EQ(sends[0]["gids"].size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(sends[0]["gids"][i], lines[i].substr(0, 16));
        EXPECT_EQ(sends[0]["addresses"][i], lines[i].substr(17));
    }
    EXPECT_THAT(exported.out, Not(HasSubstr(kSecret)));
}

TEST_F(CliSend, SendWaitEndsWithTheDownloadsAndDownloadsListsThem)
{
    const auto files = serveFilm(site_.root() + kFirstFilm);
    const std::vector<std::string> aria2 = {"--aria2-rpc", aria2_.rpc(), "--aria2-secret", kSecret};
    std::vector<std::string> args = {"--send", "--wait"};
    args.insert(args.end(), aria2.begin(), aria2.end());
    args.insert(args.end(), {"links", site_.root() + kFirstFilm});
    const ProgramRun run = cli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A 1 s limit: if --wait returned only after the downloads ended, the files are already whole.
    EXPECT_TRUE(aria2_.waitForFiles(files, 1s)) << "--wait returned before the files were whole";

    std::vector<std::string> list = {"--json", "downloads"};
    list.insert(list.end(), aria2.begin(), aria2.end());
    const ProgramRun listed = cli(list);
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const nlohmann::json rows = nlohmann::json::parse(listed.out)["downloads"];
    ASSERT_EQ(rows.size(), files.size());
    for (const auto& row : rows) {
        // Every download listed must have ended complete, at 100 percent.
        EXPECT_EQ(row["state"], "complete");
        EXPECT_EQ(row["progress"], 100.0);
    }

    // Sent again: nothing new to wait for. A film whose files are missing fails, naming them and why.
    const ProgramRun again = cli(args);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // The second send finds all three addresses already among aria2's downloads. Nothing is new,
    // so the run still exits with 0.
    EXPECT_THAT(again.err, HasSubstr("3 addresses are already among aria2's downloads"));
    std::vector<std::string> missing = {"--send", "--wait"};
    missing.insert(missing.end(), aria2.begin(), aria2.end());
    // The 31004 page's files are not served in this test, so each download fails and --wait exits
    // with 1.
    missing.insert(missing.end(), {"links", site_.root() + "/html/gndy/dyzz/20261208/31004.html"});
    const ProgramRun failed = cli(missing);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_THAT(failed.err, HasSubstr("file not found"));
    EXPECT_THAT(run.out + run.err + listed.out + failed.err, Not(HasSubstr(kSecret)));
}

TEST_F(CliSend, ListWithLinksSendsEveryFilmsAddressesAndJsonGivesTheirGids)
{
    // The RPC address comes from the settings file and the secret from the environment.
    const auto file = config_.path() / "other.conf";
    // This settings file gives only the RPC address. The secret comes from the extra environment
    // entry passed to cli.
    std::ofstream(file) << "[aria2]\nrpc = " << aria2_.rpc() << "\n";
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* page : {kFirstFilm, "/html/gndy/dyzz/20261208/31004.html"}) {
        const auto film = serveFilm(site_.root() + page);
        files.insert(files.end(), film.begin(), film.end());
    }

    const ProgramRun run =
        cli({"--config", file.string(), "--site", site_.root(), "--json", "--links", "--send", "search", "深海旅人"},
            {std::string("QUENLIX_ARIA2_SECRET=") + kSecret});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json rows = nlohmann::json::parse(run.out)["rows"];
    ASSERT_GE(rows.size(), 1u);
    std::size_t sent = 0;
    for (const auto& row : rows) {
        ASSERT_TRUE(row.contains("gids")) << row.dump();
        ASSERT_EQ(row["gids"].size(), row["addresses"].size());
        for (const auto& gid : row["gids"]) {
            // Each GID must be a 16-character string, and each one is counted so aria2's stopped
            // list can be checked against the total.
            EXPECT_TRUE(gid.is_string() && gid.get<std::string>().size() == 16) << gid.dump();
            ++sent;
        }
    }

    // The secret from the file too; the environment's empty QUENLIX_ARIA2_SECRET leaves it in place.
    const auto withSecret = config_.path() / "with-secret.conf";
    // This settings file holds the secret too, while the default environment's empty
    // QUENLIX_ARIA2_SECRET is in effect.
    std::ofstream(withSecret) << "[aria2]\nrpc = " << aria2_.rpc() << "\nsecret = " << kSecret << "\n";
    const ProgramRun plain =
        cli({"--config", withSecret.string(), "--site", site_.root(), "--links", "--send", "list", "0"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // Plain output puts each sent GID, indented by two spaces, under its film. A 31004 address
    // must appear among them, because list 0 includes that film.
    EXPECT_TRUE(std::regex_search(plain.out, std::regex("\n  [0-9a-f]{16}\tftp://127\\.0\\.0\\.1:[0-9]+/31004/")))
        << plain.out;
    EXPECT_GT(sent, 0u);
    EXPECT_TRUE(aria2_.waitForFiles(files, 60s));
    // At least as many ended downloads as GIDs the search run printed. tellStopped is asked for up
    // to 1000.
    EXPECT_GE(nlohmann::json::parse(aria2_.call("aria2.tellStopped", "[0, 1000]")).size(), sent);
    EXPECT_THAT(run.out + run.err + plain.out + plain.err, Not(HasSubstr(kSecret)));
}

TEST_F(CliSend, AWrongSecretOrNoAria2FailsWithOneLineAndNeverShowsTheSecret)
{
    serveFilm(site_.root() + kFirstFilm);
    // The wrong secret contains the real one, so the check below also rules out printing the real
    // secret.
    const std::string wrong = "wrong-" + std::string(kSecret);
    const ProgramRun refused =
        cli({"--send", "--aria2-rpc", aria2_.rpc(), "--aria2-secret", wrong, "links", site_.root() + kFirstFilm});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("Unauthorized"));
    EXPECT_EQ(Lines(refused.err).size(), 1u) << refused.err;
    EXPECT_THAT(refused.out + refused.err, Not(HasSubstr(wrong)));
    // The marker "-" takes the GID's place on each address that was not sent.
    EXPECT_THAT(refused.out, HasSubstr("-\tftp://")) << "addresses not sent are marked";

    // A port nothing listens on: taken from a daemon that has gone.
    std::string gone;
    {
        // The daemon is built with an empty secret and stopped at the end of the block, leaving
        // only its address behind.
        Aria2Daemon stopped("");
        gone = stopped.rpc();
    }
    const ProgramRun nobody = cli({"--send", "--aria2-rpc", gone, "links", site_.root() + kFirstFilm},
                                  {std::string("QUENLIX_ARIA2_SECRET=") + kSecret});
    EXPECT_EQ(nobody.exitCode, 1);
    EXPECT_THAT(nobody.err, HasSubstr("cannot connect to aria2 at 127.0.0.1:"));
    EXPECT_THAT(nobody.out + nobody.err, Not(HasSubstr(kSecret)));
}

// What stands at the aria2 address is outside our control: a deep answer ends in a clear failure, not a crash,
// and a server that echoes the secret back, in any field and any escaping, never gets it printed.
TEST_F(CliSend, AHostileAria2NeitherCrashesTheCliNorGetsTheSecretPrinted)
{
    serveFilm(site_.root() + kFirstFilm);
    const std::string film = site_.root() + kFirstFilm;
    // One secret holds a quote and a backslash, one a control byte, one non-ASCII text, so each is
    // escaped differently in JSON.
    const std::string secrets[] = {R"(pa"ss\word)", "ctl\x01x", "中文/密钥"};
    for (const std::string& secret : secrets) {
        // dump() quotes and escapes the secret. Dropping the first and last characters leaves it
        // as it appears inside the request; for example pa"ss\word becomes pa\"ss\\word.
        const std::string escaped = nlohmann::json(secret).dump().substr(1);  // as the request carried it
        const std::string inRequest = escaped.substr(0, escaped.size() - 1);
        // An error message that repeats the request's token parameter back, as a server echoing
        // its input might.
        const std::string echo = R"(bad request: {"params":["token:)" + inRequest + R"("]})";
        const struct {
            const char* name;
            std::string body;
            int exitCode;
            const char* err;
        } cases[] = {
            {"a result 200,000 arrays deep",
             R"({"result":)" + std::string(200'000, '[') + std::string(200'000, ']') + "}", 1, "not a JSON-RPC answer"},
            {"the request echoed in the error", nlohmann::json{{"error", {{"code", 1}, {"message", echo}}}}.dump(), 1,
             "aria2 refused the request: (hidden: aria2's answer held the secret)"},
            // A multicall answer, so both the check and the send read it: three GIDs, one a call.
            {"the token as the GID",
             nlohmann::json{{"result", {{"token:" + secret}, {"token:" + secret}, {"token:" + secret}}}}.dump(), 0, ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with " + nlohmann::json(secret).dump());
            FixtureServer aria2;
            // The fixture gives the same body to every request on /jsonrpc, so each call the
            // program makes gets this answer.
            aria2.on("/jsonrpc", ScriptedResponse::Ok(c.body, "application/json"));
            const ProgramRun run = cli({"--send", "--aria2-rpc", aria2.url("/jsonrpc"), "links", film},
                                       {"QUENLIX_ARIA2_SECRET=" + secret});
            EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
            EXPECT_THAT(run.err, HasSubstr(c.err));
            // Besides the raw and the escaped secret, the control-byte secret is also checked with
            // '?' in place of its byte, in case output cleanup turns it into that.
            for (const std::string& form : {secret, inRequest, std::string("ctl?x")}) {
                EXPECT_THAT(run.out + run.err, Not(HasSubstr(form))) << form;
            }
            // In the exit-0 case, each returned GID that held the secret is printed as the hidden
            // marker before its address.
            if (c.exitCode == 0) {
                EXPECT_THAT(run.out, HasSubstr("(hidden: aria2's answer held the secret)\tftp://"));
            }
        }
    }
}

TEST_F(CliSend, BadSettingsFilesAndUsage)
{
    const auto badRoot = config_.path() / "bad-root.conf";
    // A root that carries a path, which the settings reader refuses.
    std::ofstream(badRoot) << "[site]\nroot = http://127.0.0.1:8936/films\n";
    const std::string film = site_.root() + kFirstFilm;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* err;
    } cases[] = {
        // The command needs the bad root: exit 2 with the reason.
        {{"--config", badRoot.string(), "list", "0"}, 2, "site.root must be http://host[:port] without a path"},
        // --site stands in for it: a warning, then the list.
        {{"--config", badRoot.string(), "--site", site_.root(), "list", "0"}, 0, "using the defaults"},
        // links needs no root.
        {{"--config", badRoot.string(), "links", film}, 0, "using the defaults"},
        {{"--config", (config_.path() / "missing.conf").string(), "links", film}, 0, "cannot be read"},
        {{"--config", (config_.path() / "missing.conf").string(), "--send", "links", film}, 2, "cannot be read"},
        {{"--send", "list", "0"}, 2, "--send applies to list only with --links"},
        {{"--aria2-secret", "x", "links", film}, 2, "--aria2-secret applies to links only with --send"},
        {{"--send", "--aria2-rpc", "ftp://127.0.0.1/", "links", film}, 2, "--aria2-rpc needs an address"},
    };
    // Each case checks the exit code and that stderr contains its expected reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProgramRun run = cli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.err));
    }
}

}  // namespace
}  // namespace quenlix::test
