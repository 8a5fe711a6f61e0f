/*
 * Lets quenlix-cli keep its film library: TakeLibraryOptions first strips --library and
 * --no-library from the arguments, then RunLibraryCommand decides whether the command is "library
 * ...". If it is, RunLibraryCommand checks the words and options, opens the library, and prints a
 * search, an export or the stats, or empties the library. For any other command, Printed gathers
 * what a list or search showed, and RecordPrinted writes that listing and any printed or sent
 * addresses into the library once the output is written. Each path opens the library afresh
 * through OpenLibrary, which reports on standard error a damaged file set aside or a failure to
 * open.
 */
#include "cli/LibraryCommands.h"

#include <algorithm>
#include <ctime>
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/CommandLine.h"
#include "cli/PlainField.h"
#include "library/FilmLibrary.h"
#include "library/Sqlite.h"
#include "site/Addresses.h"
#include "site/OneUri.h"

namespace quenlix::cli {
namespace {

using library::FilmLibrary;
using library::FilmRecord;
using library::HandOffRecord;
using library::UnixMillis;

// Exit statuses: 1 when the command ran and failed, 2 for a command line that is wrong.
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// Opened for one command; reports the damaged-file notice and problems on standard error.
std::unique_ptr<FilmLibrary> OpenLibrary(const LibraryChoice& choice)
{
    // The file from --library, otherwise the default path; being set aside and failing to open are
    // checked separately, so both notices can appear for one opening.
    library::LibraryOpening opening = FilmLibrary::Open(choice.file.value_or(library::DefaultLibraryPath()));
    if (opening.movedAsideTo) {
        std::cerr << "quenlix-cli: the film library was damaged; it was set aside as "
                  << PlainField(*opening.movedAsideTo) << " and a new one begun\n";
    }
    // Relies on problem being set whenever no library came back.
    if (!opening.library) {
        std::cerr << "quenlix-cli: " << EnglishText(*opening.problem) << ": " << PlainField(opening.detail) << "\n";
    }
    // Null when the library could not be opened; each caller checks for that before use.
    return std::move(opening.library);
}

// "2026-12-12T13:03:05Z"
std::string UtcText(UnixMillis time)
{
    // Milliseconds to whole seconds, dropping the fraction: 1500 gives 1 second.
    const std::time_t seconds = static_cast<std::time_t>(time / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // 32 bytes hold the 20 characters of the format plus the terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// null in the JSON when the field is absent, so every key is always present.
nlohmann::ordered_json OptionalText(const std::optional<std::string>& text)
{
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json OptionalTime(const std::optional<UnixMillis>& time)
{
    return time ? nlohmann::ordered_json(UtcText(*time)) : nlohmann::ordered_json(nullptr);
}

// The keys always come in this order, because ordered_json keeps insertion order. Details are
// added only for export, not for search, as an array of label/value objects that keeps the order
// film.details gives.
nlohmann::ordered_json FilmJson(const FilmRecord& film, bool withDetails)
{
    nlohmann::ordered_json object = {
        {"title", film.title},
        {"date", film.date},
        {"intro", film.intro},
        {"link", film.link},
        {"category", OptionalText(film.category)},
        {"keyword", OptionalText(film.keyword)},
        {"firstSeen", UtcText(film.firstSeen)},
        {"lastSeen", UtcText(film.lastSeen)},
        {"copiedAt", OptionalTime(film.copiedAt)},
        {"sentAt", OptionalTime(film.sentAt)},
    };
    if (withDetails) {
        nlohmann::ordered_json details = nlohmann::ordered_json::array();
        for (const auto& [label, value] : film.details) {
            details.push_back({{"label", label}, {"value", value}});
        }
        object["details"] = std::move(details);
    }
    return object;
}

// Compact on one line. Non-ASCII stays as UTF-8, and an invalid byte becomes a replacement
// character instead of throwing partway through the output.
std::string Dump(const nlohmann::ordered_json& json)
{
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// "sent 2026-12-12 21:03", "copied ...", or "-".
std::string MarkText(const FilmRecord& film)
{
    // Only Sent and Copied carry a time to show; New and None both fall through to "-".
    const library::FilmMark mark = film.mark();
    switch (mark.kind) {
    case library::MarkKind::Sent:
        return "sent " + library::LocalMinute(mark.time);
    case library::MarkKind::Copied:
        return "copied " + library::LocalMinute(mark.time);
    case library::MarkKind::New:
    case library::MarkKind::None:
        break;
    }
    return "-";
}

// title, date, intro, link, where it was listed, and its mark, separated by tabs.
std::string FilmLine(const FilmRecord& film)
{
    // A category takes precedence over a keyword; a film with neither gets an empty field.
    const std::string from = film.category ? *film.category : film.keyword ? "search: " + *film.keyword : "";
    return PlainLineStart(film.title) + '\t' + PlainField(film.date) + '\t' + PlainField(film.intro) + '\t' +
           PlainField(film.link) + '\t' + PlainField(from) + '\t' + MarkText(film) + '\n';
}

// Each address in AsOneUri form, joined by single spaces; no addresses gives an empty string.
std::string AddressList(const std::vector<std::string>& addresses)
{
    std::string list;
    for (const std::string& address : addresses) {
        list += (list.empty() ? "" : " ") + AsOneUri(address);
    }
    return list;
}

// Gids appear only for sends, one entry per gid in record order, with an empty gid written as
// null.
nlohmann::ordered_json HandOffJson(const HandOffRecord& record, bool send)
{
    nlohmann::ordered_json addresses = nlohmann::ordered_json::array();
    for (const std::string& address : record.addresses) {
        addresses.push_back(AsOneUri(address));
    }
    nlohmann::ordered_json object = {{"link", record.link}, {"time", UtcText(record.time)}, {"addresses", addresses}};
    if (send) {
        nlohmann::ordered_json gids = nlohmann::ordered_json::array();
        for (const std::string& gid : record.gids) {
            gids.push_back(gid.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(gid));
        }
        object["gids"] = std::move(gids);
    }
    return object;
}

void Export(const FilmLibrary& library, bool json)
{
    // Written as it is read: a library of a million films never sits in memory whole. The records come films
    // first, then copies, then sends; a JSON list is closed when the next begins, and an empty one still appears.
    static constexpr const char* kSections[] = {"films", "copies", "sends"};
    // Index into kSections of the JSON list that is currently open; first says whether the next
    // item needs a leading comma.
    std::size_t section = 0;
    bool first = true;
    // Closes lists until next is open. advanceTo only moves forward, so this depends on the films,
    // copies, sends order. Example: with no copies, the first send moves section from 0 to 2,
    // writing ],"copies":[ then ],"sends":[, which leaves copies as an empty list.
    const auto advanceTo = [&](std::size_t next) {
        for (; section < next; ++section) {
            // section + 1 is at most 2 here, because the loop stops once section reaches next,
            // which is at most 2.
            std::cout << "],\"" << kSections[section + 1] << "\":[";
            first = true;
        }
    };
    // Plain text has no sections, so kind is ignored and the text is written as given.
    const auto item = [&](std::size_t kind, const std::string& text) {
        if (json) {
            advanceTo(kind);
            std::cout << (first ? "" : ",") << text;
            first = false;
        } else {
            std::cout << text;
        }
    };
    if (json) {
        // The object and the first list are opened before any record arrives.
        std::cout << "{\"films\":[";
    }
    library.exportAll(
        [&](const FilmRecord& film) {
            if (json) {
                item(0, Dump(FilmJson(film, true)));
                return;
            }
            // One "film" line, then one "detail" line per detail; each detail line carries the
            // film's link so it can be matched to its film.
            std::string lines = "film\t" + FilmLine(film);
            for (const auto& [label, value] : film.details) {
                lines +=
                    "detail\t" + PlainField(film.link) + '\t' + PlainField(label) + '\t' + PlainField(value) + '\n';
            }
            item(0, lines);
        },
        [&](const HandOffRecord& copy) {
            item(1, json ? Dump(HandOffJson(copy, false))
                         : "copy\t" + UtcText(copy.time) + '\t' + PlainField(copy.link) + '\t' +
                               AddressList(copy.addresses) + '\n');
        },
        [&](const HandOffRecord& send) {
            std::string gids;
            for (const std::string& gid : send.gids) {
                // "-" holds the place of a gid that is empty, so positions in the list stay
                // aligned.
                gids += (gids.empty() ? "" : " ") + (gid.empty() ? std::string("-") : PlainField(gid));
            }
            item(2, json ? Dump(HandOffJson(send, true))
                         : "send\t" + UtcText(send.time) + '\t' + PlainField(send.link) + '\t' +
                               AddressList(send.addresses) + '\t' + gids + '\n');
        });
    if (json) {
        // Opens any lists not reached yet: an empty library prints
        // {"films":[],"copies":[],"sends":[]}.
        advanceTo(2);
        std::cout << "]}\n";
    }
}

// Reports on standard error and gives the bad-usage status.
int Usage(const std::string& message)
{
    std::cerr << "quenlix-cli: " << message << " (see quenlix-cli --help)\n";
    return kBadUsage;
}

}  // namespace

// Removes the library options and keeps everything else, in order, in rest. With --library
// repeated, the last one wins. The suffix after "--library=" starts at 10, the length of that
// prefix; an empty name, as in "--library=", is refused.
LibraryChoice TakeLibraryOptions(std::vector<std::string>& args)
{
    LibraryChoice choice;
    std::vector<std::string> rest;
    bool ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // args[0] is the program name, and nothing after "--" is an option.
        const bool option = !ended && i > 0;
        if (option && arg == "--no-library") {
            choice.none = true;
        } else if (option && (arg == "--library" || arg.starts_with("--library="))) {
            if (arg == "--library" && i + 1 >= args.size()) {
                throw UsageError("--library needs a file");
            }
            choice.file = arg == "--library" ? args[++i] : arg.substr(10);
            if (choice.file->empty()) {
                throw UsageError("--library needs a file");
            }
        } else {
            // What follows "--" is never an option, as for the other commands.
            ended = ended || (i > 0 && arg == "--");
            rest.push_back(arg);
        }
    }
    // Refused whichever order the two were given in.
    if (choice.none && choice.file) {
        throw UsageError("--library and --no-library exclude each other");
    }
    args = std::move(rest);
    return choice;
}

// Before the first word, any argument of more than one character starting with "-" (other than
// "-1") is an option, and the listed options also swallow their value. After the first word, only
// "--" arguments count as options. Example: "--jobs 4 library search x --json" gives the words
// library, search, x and the options --jobs, --json, and --jobs is then refused below.
std::optional<int> RunLibraryCommand(const std::vector<std::string>& args, const LibraryChoice& choice)
{
    // The library command is the one whose first word is "library"; the options of the other commands that take
    // a value are stepped over to find that word.
    std::vector<std::string> words;
    std::vector<std::string> options;
    bool ended = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!ended && arg == "--") {
            ended = true;
        } else if (!ended && arg.starts_with("-") && arg.size() > 1 && words.empty() && arg != "-1") {
            options.push_back(arg);
            const bool takesValue = arg == "--site" || arg == "--config" || arg == "--aria2-rpc" ||
                                    arg == "--aria2-secret" || arg == "--jobs";
            i += takesValue ? 1 : 0;
        } else if (!ended && arg.starts_with("--")) {
            options.push_back(arg);
        } else {
            words.push_back(arg);
        }
    }
    // nullopt hands the arguments back to Main to parse as another command.
    if (words.empty() || words[0] != "library") {
        return std::nullopt;
    }
    words.erase(words.begin());
    bool json = false;
    library::SentFilter filter = library::SentFilter::Any;
    for (const std::string& option : options) {
        if (option == "--json") {
            json = true;
        } else if (option == "--sent") {
            filter = library::SentFilter::Sent;
        } else if (option == "--not-sent") {
            filter = library::SentFilter::NotSent;
        } else if (option == "--help" || option == "-h" || option == "--version") {
            return std::nullopt;
        } else {
            return Usage("option " + option + " does not apply to library");
        }
    }
    const std::string command = words.empty() ? "" : words[0];
    // search takes exactly one non-empty word: "library search" and "library search a b" are both
    // usage errors.
    const bool search = command == "search" && words.size() == 2 && !words[1].empty();
    if (!search && !((command == "export" || command == "stats" || command == "clear") && words.size() == 1)) {
        return Usage("usage: quenlix-cli library search WORD [--json] [--sent|--not-sent] | library export [--json] "
                     "| library stats | library clear");
    }
    // --json fits only search and export, and --sent and --not-sent fit only search; the message
    // names the first rule broken.
    if ((json && command != "search" && command != "export") || (filter != library::SentFilter::Any && !search)) {
        return Usage(json ? "--json applies to library search and library export only"
                          : "--sent and --not-sent apply to library search only");
    }
    // Checked only after the usage checks, so a malformed command is reported as such first.
    if (choice.none) {
        return Usage("the library commands need the library; leave out --no-library");
    }
    const std::unique_ptr<FilmLibrary> library = OpenLibrary(choice);
    if (!library) {
        return kFailed;
    }
    // Only library errors are turned into a message and status 1 here; any other exception goes up
    // to the caller.
    try {
        if (search) {
            const std::vector<FilmRecord> films = library->search({words[1], filter});
            if (json) {
                nlohmann::ordered_json list = nlohmann::ordered_json::array();
                for (const FilmRecord& film : films) {
                    list.push_back(FilmJson(film, false));
                }
                // Search results in JSON leave out details, unlike export.
                std::cout << Dump(nlohmann::ordered_json{{"films", list}}) << "\n";
            } else {
                for (const FilmRecord& film : films) {
                    std::cout << FilmLine(film);
                }
            }
        } else if (command == "export") {
            Export(*library, json);
        } else if (command == "stats") {
            const library::LibraryStats stats = library->stats();
            std::cout << "films: " << stats.films << "\nsent films: " << stats.sentFilms << "\ncopies: " << stats.copies
                      << "\nsends: " << stats.sends << "\nbytes: " << stats.bytes
                      << "\nfile: " << PlainField(library->path()) << "\n";
        } else {
            library->clear();
            std::cout << "the film library is empty\n";
        }
    } catch (const library::SqliteError& error) {
        std::cerr << "quenlix-cli: the film library failed: " << PlainField(error.what()) << "\n";
        return kFailed;
    }
    // Flushing first means a failed write shows up in the stream state and leads to status 1
    // rather than being lost.
    std::cout << std::flush;
    if (!std::cout) {
        std::cerr << "quenlix-cli: could not write the output\n";
        return kFailed;
    }
    return 0;
}

// A search's source is its keyword. A list's source is the category name at its index, with -1
// clamped to 0; an index with no matching item gives an empty name.
PrintedListing Printed(const ListingResult& listing, const CommandLine& line, std::vector<RowAddresses> addresses)
{
    if (line.command == Command::Search) {
        return {listing, true, line.keyword, std::move(addresses)};
    }
    // -1 lists the same films as the first category.
    const auto items = CategoryBoxItems();
    const auto category = std::find_if(items.begin(), items.end(), [&](const CategoryPath& item) {
        return item.index == std::max(line.categoryIndex, 0);
    });
    return {listing, false, category != items.end() ? std::string(category->item) : std::string(),
            std::move(addresses)};
}

void RecordPrinted(const LibraryChoice& choice, const std::optional<PrintedListing>& listing,
                   const std::optional<std::pair<std::string, RowAddresses>>& links)
{
    // Nothing is opened for --no-library, or when the command printed nothing to record.
    if (choice.none || (!listing && !links)) {
        return;
    }
    const std::unique_ptr<FilmLibrary> library = OpenLibrary(choice);
    if (!library) {
        return;
    }
    // Rows whose page failed or that had no addresses are not recorded. If any gid is non-empty
    // the whole row is a send, all gids included; otherwise it is a copy.
    const auto handOff = [&](const std::string& link, const RowAddresses& row) {
        if (row.error || row.addresses.empty()) {
            return;
        }
        // Printed addresses count as copied; those aria2 took, as sent.
        const bool sent = std::any_of(row.gids.begin(), row.gids.end(), [](const auto& gid) { return !gid.empty(); });
        sent ? library->recordSend(link, row.addresses, row.gids) : library->recordCopy(link, row.addresses);
    };
    if (listing) {
        library->recordListing(
            {listing->fromSearch ? library::ListingSource::Kind::Search : library::ListingSource::Kind::Category,
             listing->source},
            listing->listing.rows);
        // Addresses pair with rows by index, bounded by both lengths; rows without a link are
        // skipped.
        for (std::size_t i = 0; i < listing->addresses.size() && i < listing->listing.rows.size(); ++i) {
            if (const auto& link = listing->listing.rows[i].link) {
                handOff(*link, listing->addresses[i]);
            }
        }
    }
    if (links) {
        handOff(links->first, links->second);
    }
    // Write problems are gathered by the library and reported only after flushing, as one line.
    // The command's exit status is not changed.
    library->flush();
    if (const auto problem = library->takeWriteProblem()) {
        std::cerr << "quenlix-cli: " << EnglishText(*problem) << "\n";
    }
}

const std::string& LibraryUsageText()
{
    // Built once, on first call; the leading newline separates it from the general usage text it
    // is appended to.
    static const std::string text = R"(
Film library: list, search and links record the films and addresses they print in
$XDG_DATA_HOME/quenlix/library.sqlite3 (~/.local/share/quenlix/library.sqlite3), shared with the window.
  quenlix-cli library search WORD [--json] [--sent|--not-sent]
      The first 50 films whose title, intro or details hold WORD, newest first, a line each: title,
      date, intro, link, where it was listed, and "sent TIME", "copied TIME" or "-", separated by tabs.
  quenlix-cli library export [--json]
      Every record: "film", "detail", "copy" and "send" lines, or one JSON object
      {"films": [...], "copies": [...], "sends": [...]}.
  quenlix-cli library stats
      How many films, sent films, copies and sends the library holds, and its size.
  quenlix-cli library clear
      Empties the library.
  --library FILE  use FILE as the film library
  --no-library    record nothing
A library that cannot be written is one line on standard error; the command's own exit status stands.
A damaged library file is set aside as library.sqlite3.damaged-YYYYMMDD-HHMMSS and a new one begun.
)";
    return text;
}

}  // namespace quenlix::cli
