// What one run of quenlix-cli is asked to do, read from its arguments.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace quenlix::cli {

// The arguments do not form a valid command; the message says why in one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Command { Help, Version, Page, List, Search, Links, Downloads };

struct CommandLine {
    Command command = Command::Help;
    std::optional<std::string> siteRoot;     // --site; otherwise the settings file's root
    std::optional<std::string> configFile;   // --config; otherwise the usual settings file
    bool send = false;                       // --send: hand every address to aria2
    bool wait = false;                       // --wait: with --send, until every sent download ends
    std::optional<std::string> aria2Rpc;     // --aria2-rpc
    std::optional<std::string> aria2Secret;  // --aria2-secret
    bool json = false;
    bool withLinks = false;  // list, search: --links
    int jobs = 4;            // detail pages fetched at once with --links
    std::string url;         // page, links
    int categoryIndex = 0;   // list
    std::string page = "1";  // list
    std::string keyword;     // search
};

// Options may stand anywhere among the command's words; "--" ends them. Throws UsageError.
CommandLine ParseCommandLine(int argc, const char* const argv[]);

// The text --help prints.
const std::string& UsageText();

}  // namespace quenlix::cli
