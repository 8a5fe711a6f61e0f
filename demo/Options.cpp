/*
 * Turns the demo site's command line into Options. ParseOptions walks the arguments once, left to
 * right: flags set booleans, and value options take the next argument, which ParsePort or
 * CheckFtpRoot checks before it is stored. Every rejection is a std::invalid_argument whose
 * message is meant for the user, and UsageText describes the same options.
 */
#include "demo/Options.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace quenlix::demo {

namespace {

int ParsePort(std::string_view text)
{
    int port = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars accepts a leading number such as "80x", so the whole text must also be consumed
    // and nonempty; "-1" and "70000" both parse but fall outside the range and throw.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
        throw std::invalid_argument("--port needs a number from 0 to 65535, not \"" + std::string(text) + "\"");
    }
    return port;
}

// Detail pages append "/ID/NAME" to it, so a trailing slash would double up.
std::string CheckFtpRoot(std::string_view text)
{
    std::string root(text);
    while (!root.empty() && root.back() == '/') {
        root.pop_back();
    }
    if (!root.starts_with("ftp://") || root.size() == 6 || root.find_first_of(" \"<>'\\") != std::string::npos) {
        throw std::invalid_argument("--ftp-root needs an address such as ftp://127.0.0.1:2121, not \"" +
                                    std::string(text) + "\"");
    }
    return root;
}

}  // namespace

Options ParseOptions(int argc, char** argv)
{
    Options options;
    // Repeated options are not rejected: the last one wins.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // value() advances i past the argument it consumes, so the loop's ++i lands on the next
        // option; with no argument left it throws, naming the option.
        const auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) {
                throw std::invalid_argument(std::string(arg) + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--port") {
            options.port = ParsePort(value());
        } else if (arg == "--announce") {
            options.announcedVersion = value();
        } else if (arg == "--quirks") {
            options.quirks = true;
        } else if (arg == "--log") {
            options.logPath = value();
        } else if (arg == "--ftp-root") {
            options.ftpRoot = CheckFtpRoot(value());
        } else {
            throw std::invalid_argument("unknown option \"" + std::string(arg) + "\"");
        }
    }
    return options;
}

std::string UsageText()
{
    return "Usage: quenlix-demo-site [--port N] [--announce VERSION] [--quirks] [--log FILE] [--ftp-root URL]\n"
           "\n"
           "Serves Quenlix's demo film site on http://127.0.0.1:N (default 8936) in code page 936.\n"
           "\n"
           "  --port N            port to listen on; 0 picks a free one. The first line printed is\n"
           "                      \"listening on http://127.0.0.1:PORT\".\n"
           "  --announce VERSION  version the maker's page announces (default 1.1.0.0); any other\n"
           "                      version than the program's own makes it report itself outdated.\n"
           "  --quirks            list pages with the real site's oddities: a title broken over two\n"
           "                      lines, a film without a date, a category anchor before a film's.\n"
           "  --log FILE          append one line a request to FILE: method, target as sent, status.\n"
           "  --ftp-root URL      detail pages give their download addresses on the FTP server at URL\n"
           "                      (such as ftp://127.0.0.1:2121) instead of made-up hosts: URL/ID/NAME.\n"
           "  --help              show this text.\n"
           "\n"
           "Stops on SIGINT or SIGTERM.\n";
}

}  // namespace quenlix::demo
