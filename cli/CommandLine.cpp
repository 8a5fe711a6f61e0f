/*
 * Turns argv into a CommandLine and renders the usage text, both driven by the Options() and
 * Commands() tables. ParseCommandLine first splits the arguments into options and words, running
 * each option's take hook. It then picks the command whose multi-word name the words start with,
 * checks the argument count, runs the row's read hook, and finally checks every given option
 * against that command. Every usage error is thrown as UsageError.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <map>

namespace quenlix::cli {
namespace {

const OptionRow* FindOption(std::string_view name)
{
    const auto options = Options();
    const auto found =
        std::find_if(options.begin(), options.end(), [&](const OptionRow& row) { return row.name == name; });
    return found == options.end() ? nullptr : &*found;
}

// The words of a command's name ("library search" is two).
std::vector<std::string_view> NameWords(std::string_view name)
{
    std::vector<std::string_view> words;
    // Splits at each single space; because the loop runs while start equals size, an empty name or
    // a trailing or doubled space yields an empty word. "library search" gives {"library",
    // "search"}.
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t space = std::min(name.find(' ', start), name.size());
        words.push_back(name.substr(start, space - start));
        start = space + 1;
    }
    return words;
}

// The row whose name the words start with, the longest when several do.
const CommandRow* FindCommand(const std::vector<std::string>& words, std::size_t& nameLength)
{
    // A row matches when its name's words equal the first words given. Among matches, more words
    // wins and the earlier row wins a tie. nameLength is written only on a match.
    const CommandRow* best = nullptr;
    for (const CommandRow& row : Commands()) {
        const std::vector<std::string_view> name = NameWords(row.name);
        if (name.size() <= words.size() && std::equal(name.begin(), name.end(), words.begin()) &&
            (best == nullptr || name.size() > nameLength)) {
            best = &row;
            nameLength = name.size();
        }
    }
    return best;
}

// "list and search", "list, search and links".
std::string JoinedNames(const std::vector<std::string_view>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // {"list", "search", "links"} gives "list, search and links"; a single name comes back
        // alone, and none gives an empty string.
        text += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

const Applies* AppliesTo(const CommandRow& row, std::string_view option)
{
    const auto found =
        std::find_if(row.options.begin(), row.options.end(), [&](const Applies& a) { return a.option == option; });
    return found == row.options.end() ? nullptr : &*found;
}

// Each given option is one the command takes, with the option it needs there.
void CheckOptionsApply(const CommandRow& row, const std::map<std::string_view, bool>& given)
{
    // given is a map, so options are checked in name order and the first failure in that order is
    // reported. An option marked everywhere may go with any command.
    for (const auto& [name, unused] : given) {
        const OptionRow* option = FindOption(name);
        const Applies* applies = AppliesTo(row, name);
        if (applies == nullptr && !option->everywhere) {
            std::vector<std::string_view> takers;
            for (const CommandRow& other : Commands()) {
                if (AppliesTo(other, name) != nullptr) {
                    takers.push_back(other.name);
                }
            }
            throw UsageError(std::string(name) + " applies to " + JoinedNames(takers) + " only");
        }
        // An option this command lists may still require a second option; a row entry for X that
        // needs Y, given with X alone, fails here.
        if (applies != nullptr && !applies->needs.empty() && !given.contains(applies->needs)) {
            throw UsageError(std::string(name) + " applies to " + std::string(row.name) + " only with " +
                             std::string(applies->needs));
        }
    }
}

std::string Bracketed(const CommandRow& row, const Applies& applies)
{
    const OptionRow* option = FindOption(applies.option);
    // Nests every synopsis option that needs this one inside its brackets, recursively: option A
    // with value N and an option B needing A give "[A N [B]]".
    std::string text = "[" + std::string(applies.option);
    if (option != nullptr && !option->value.empty()) {
        text += " " + std::string(option->value);
    }
    for (const Applies& inner : row.options) {
        if (inner.needs == applies.option && inner.inSynopsis) {
            text += " " + Bracketed(row, inner);
        }
    }
    return text + "]";
}

// Each line of text indented by indent.
std::string Indented(std::string_view text, std::string_view indent)
{
    std::string out;
    // A trailing newline adds no empty line, and empty text gives an empty string. "a\nb" with
    // indent "  " gives "  a\n  b\n".
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        out.append(indent).append(text.substr(start, end - start)).append("\n");
        start = end + 1;
    }
    return out;
}

std::string OptionsHelp()
{
    constexpr std::size_t kColumn = 16;
    std::string text;
    for (const OptionRow& option : Options()) {
        std::string head = "  " + std::string(option.name == "--help" ? "-h, --help" : option.name);
        if (!option.value.empty()) {
            head += " " + std::string(option.value);
        }
        const std::string rest = Indented(option.help, std::string(kColumn, ' '));
        // When the head plus one space fits before column 16, it is padded to 16 and the first
        // help line's 16-space indent is cut off, so the help joins the head; an 8-character head
        // gets 8 spaces. A longer head goes on its own line.
        if (head.size() + 1 < kColumn) {
            text += head + std::string(kColumn - head.size(), ' ') + rest.substr(kColumn);
        } else {
            text += head + "\n" + rest;
        }
    }
    return text;
}

}  // namespace

std::string Synopsis(const CommandRow& row)
{
    std::string text;
    for (const Applies& applies : row.options) {
        // Only options needing no other option are placed at the top level; the others appear
        // inside their brackets.
        if (applies.needs.empty() && applies.inSynopsis) {
            text += Bracketed(row, applies) + " ";
        }
    }
    text += row.name;
    if (!row.arguments.empty()) {
        text += " " + std::string(row.arguments);
    }
    return text;
}

CommandLine ParseCommandLine(int argc, const char* const argv[])
{
    CommandLine line;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    std::map<std::string_view, bool> given;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // "-1" is a category index, so only "--name" and "-h" are options.
        if (optionsEnded || !(arg.starts_with("--") || arg == "-h")) {
            words.emplace_back(arg);
            continue;
        }
        // Once options have ended, a further "--" is taken as a word, because the optionsEnded
        // test comes first.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        // "-h" is looked up as "--help", and "--name=value" is split at the first "=".
        const std::string_view name = arg == "-h" ? "--help" : arg.substr(0, equals);
        const OptionRow* option = FindOption(name);
        if (option == nullptr) {
            throw UsageError("unknown option " + std::string(arg));
        }
        std::string value;
        if (option->value.empty()) {
            if (equals != std::string_view::npos) {
                throw UsageError(std::string(name) + " takes no value");
            }
        } else if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            throw UsageError(std::string(name) + " needs " + std::string(option->value));
        }
        help = help || name == "--help";
        version = version || name == "--version";
        // take runs on every occurrence, so a repeated option is handed each value in turn; given
        // records it once, under the table's own name.
        if (option->take != nullptr) {
            option->take(line, value);
        }
        given[option->name] = true;
    }
    // Help and version are decided only after every argument is read, so an unknown option still
    // fails first; help beats version, and no command is needed.
    if (help || version) {
        line.command = help ? Command::Help : Command::Version;
        return line;
    }
    if (words.empty()) {
        throw UsageError("no command given");
    }

    std::size_t nameLength = 0;
    const CommandRow* row = FindCommand(words, nameLength);
    if (row == nullptr) {
        // The first word of commands such as "library search": say which words may follow it.
        std::vector<std::string_view> next;
        for (const CommandRow& candidate : Commands()) {
            const std::vector<std::string_view> name = NameWords(candidate.name);
            if (name.size() > 1 && name[0] == words[0]) {
                next.push_back(name[1]);
            }
        }
        if (!next.empty()) {
            throw UsageError("\"" + words[0] + "\" needs one of " + JoinedNames(next) + " after it");
        }
        throw UsageError("unknown command \"" + words[0] + "\"");
    }
    const std::span<const std::string> arguments = std::span<const std::string>(words).subspan(nameLength);
    // least and most bound the words after the command's name; a count outside them shows the
    // command's synopsis.
    if (arguments.size() < row->least || arguments.size() > row->most) {
        throw UsageError("usage: quenlix-cli " + Synopsis(*row));
    }
    line.command = row->command;
    line.arguments.assign(arguments.begin(), arguments.end());
    if (row->read != nullptr) {
        row->read(line, arguments);
    }
    // Options are checked only after the arguments are counted and read, so a wrong argument count
    // is reported before an option that does not apply.
    CheckOptionsApply(*row, given);
    return line;
}

const std::string& UsageText()
{
    // Built once, on the first call; the returned reference stays valid for the rest of the
    // program.
    static const std::string text = [] {
        std::string usage = "quenlix-cli: the film site client on the command line. Output is UTF-8.\n\nUsage:\n";
        for (const CommandRow& row : Commands()) {
            usage += "  quenlix-cli " + Synopsis(row) + "\n" + Indented(row.help, "      ");
            if (row.moreHelp != nullptr) {
                usage += Indented(row.moreHelp(), "        ");
            }
        }
        usage += R"(  quenlix-cli --help
      This text.
  quenlix-cli --version
      The program's name and version, such as "quenlix-cli 1.1.0.0".

Output of list and search: a line "pages: N" ("pages: -" when the page names no count), then one line
a film: title, date, intro and detail page address, separated by tabs. With --links, each film's line is
followed by its ftp addresses in page order, one a line, each indented by two spaces; a film whose detail
page could not be read gets one line "error: WHY" instead. Only address lines start with whitespace.

In plain output, control characters in the site's text show as U+FFFD and a tab as a space; a title's
leading spaces are dropped and an empty title shows as "-". --json keeps the text exactly. Control
characters inside an ftp address are percent-encoded (%1B, %09) in every output.

With --send, every address is also handed to aria2 (JSON-RPC aria2.addUri) and its line reads
"GID<TAB>ADDRESS" ("-<TAB>ADDRESS" for an address not sent); with --json each row also has
"gids": ["GID" or null, ...] beside "addresses". An address aria2 already has is not sent again.

Options (before or after the command and its arguments; "--" ends them):
)";
        usage += OptionsHelp();
        usage += R"(
Exit status: 0 done, 1 the fetch or the page failed or aria2 did not take every address (one line on
standard error; with --links, every row is still printed when some detail pages failed), 2 bad usage or a
bad settings file value the command needs.
)";
        return usage;
    }();
    return text;
}

}  // namespace quenlix::cli
