// What one run of quenlix-cli is asked to do, read from its arguments. Two tables drive the reading, the usage
// errors and the help: the options (CommandTable.cpp) and the commands with the options that apply to each. A new
// command is a row there, a Command value and a case in the program's switch.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
    bool withLinks = false;              // list, search: --links
    int jobs = 4;                        // detail pages fetched at once with --links
    std::string url;                     // page, links
    int categoryIndex = 0;               // list
    std::string page = "1";              // list, search
    std::string keyword;                 // search
    std::vector<std::string> arguments;  // the command's own words, as given
};

// "--name", or "--name VALUE" and "--name=VALUE" when it takes a value.
struct OptionRow {
    std::string_view name;
    std::string_view value;   // the value's name in the help ("ROOT"); empty for an option without one
    bool everywhere = false;  // accepted with every command; a command's row may still show it in its synopsis
    std::string_view help;    // lines of the help text, without indentation
    // Checks and stores the value (empty for an option without one); throws UsageError. Null for --help and
    // --version, which the parser answers itself.
    void (*take)(CommandLine& line, const std::string& value) = nullptr;
};

// An option that applies to a command, and the option that must be given with it there.
struct Applies {
    std::string_view option;
    std::string_view needs = {};
    bool inSynopsis = true;  // shown in the command's usage line
};

struct CommandRow {
    std::string_view name;  // one word, or words such as "library search"
    Command command;
    std::string_view arguments;  // as the usage line shows them: "INDEX [PAGE]"
    std::size_t least = 0;       // how many arguments it takes
    std::size_t most = 0;
    std::vector<Applies> options;
    std::string_view help;  // lines of the help text, without indentation
    // Checks the arguments (least to most of them) and stores them; throws UsageError. Null: kept in arguments.
    void (*read)(CommandLine& line, std::span<const std::string> arguments) = nullptr;
    std::string (*moreHelp)() = nullptr;  // help lines worked out at run time
};

std::span<const OptionRow> Options();
std::span<const CommandRow> Commands();

// The command's usage line after "quenlix-cli ": "[--site ROOT] [--json] ... list INDEX [PAGE]".
std::string Synopsis(const CommandRow& row);

// Options may stand anywhere among the command's words; "--" ends them. Throws UsageError.
CommandLine ParseCommandLine(int argc, const char* const argv[]);

// The text --help prints.
const std::string& UsageText();

}  // namespace quenlix::cli
