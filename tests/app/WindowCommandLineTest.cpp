// The window program's command line: --help and --version print and end without a display or the network, a
// bad command line ends with the usage and status 2.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/DownloadServers.h"

namespace quenlix::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(WindowCommandLine, HelpVersionAndBadOptionsEndWithoutAWindow)
{
    // No display and no platform: a window would fail to open, so status 0 proves none was tried. The site
    // root points at a port nothing listens on, and the probe is never made either way.
    const std::vector<std::string> noDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"};
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "Usage: Quenlix [--site ROOT] [--config FILE]", ""},
        {{"-h"}, 0, "Usage: Quenlix", ""},
        {{"--version"}, 0, "Quenlix 1.1.0.0\n", ""},
        {{"--site", "http://127.0.0.1:1", "--version"}, 0, "Quenlix ", ""},
        {{"--bogus"}, 2, "", "Unknown option 'bogus'"},
        {{"--site"}, 2, "", "Missing value after '--site'"},
        {{"--site", "http://127.0.0.1:1/films"}, 2, "", "--site needs a root"},
        {{"stray"}, 2, "", "unexpected argument \"stray\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> argv = c.args;
        argv.insert(argv.begin(), QUENLIX_PATH);
        const ProgramRun run = RunProgram(argv, noDisplay);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_THAT(run.out, StartsWith(c.out));
        EXPECT_THAT(run.err, HasSubstr(c.err));
        if (c.exitCode == 2) {
            EXPECT_THAT(run.err, HasSubstr("Usage: Quenlix"));
        }
    }
}

}  // namespace
}  // namespace quenlix::test
