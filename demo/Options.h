// The demo site's command line.
#pragma once

#include <string>

namespace quenlix::demo {

struct Options {
    int port = 8936;  // 0 picks a free port
    std::string announcedVersion = "1.1.0.0";
    bool quirks = false;  // list pages with the real site's oddities
    std::string logPath;  // empty: no request log
    std::string ftpRoot;  // empty: the made-up download hosts
    bool help = false;
};

// Throws std::invalid_argument with a message for the user on an unknown option or a bad value.
Options ParseOptions(int argc, char** argv);

std::string UsageText();

}  // namespace quenlix::demo
