/*
 * Implements the details command, which is parsed apart from the shared option and command tables.
 * IsDetailsCommand picks it out of the arguments; RunDetails parses its own few options, fetches
 * and decodes the page, and reads the labelled fields and the ftp addresses from the decoded text.
 * Each address becomes a FileRow whose size, with --sizes, is filled in by index from
 * CheckFtpSizes, so the address list and the rows must keep the same order and length. The rows
 * are then printed as tab-separated lines or as one JSON object.
 */
#include "cli/DetailsCommand.h"

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/CommandLine.h"
#include "cli/FailureText.h"
#include "cli/PlainField.h"
#include "site/Errors.h"
#include "site/Fetch.h"
#include "site/FilmFields.h"
#include "site/FtpFiles.h"
#include "site/FtpLinks.h"
#include "site/FtpSizes.h"
#include "site/OneUri.h"

namespace quenlix::cli {
namespace {

// The whole message of a UsageError for a wrong word count, and the tail of the message for an
// unknown option.
constexpr const char* kUsage = "usage: quenlix-cli details URL [--json] [--sizes]";

constexpr const char* kHelp = R"help(Usage: quenlix-cli details URL [--json] [--sizes]
  The labelled fields of the detail page at URL ("◎译　　名 ..."), then its files, one per ftp address.
  --sizes  also ask each file's server for its size (four at a time, 10 s at most each), or why it cannot
           be reached
  --json   print {"fields": [{"label", "value"}], "files": [{"address", "name", "size", "error"}]}; "size"
           (bytes) only when known, "error" only when the size could not be read

Plain output: "fields: N", then a line "LABEL<TAB>VALUE" a field, each further line of a value on a line of
its own after a tab; then "files: N" and a line "NAME<TAB>SERVER<TAB>SIZE<TAB>ADDRESS" a file, SIZE being "-"
without --sizes, "1.4 GB (1503238553 bytes)" or "unreachable: WHY". Exit status: 0 done, 1 the page could not be
had, 2 bad usage.
)help";

struct DetailsLine {
    std::string url;
    bool json = false;
    bool sizes = false;
    bool help = false;
};

// The words of the command line, options apart; "--" ends the options.
DetailsLine ParseDetails(int argc, const char* const argv[])
{
    DetailsLine line;
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || !arg.starts_with("-")) {
            words.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--json") {
            line.json = true;
        } else if (arg == "--sizes") {
            line.sizes = true;
        } else if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else {
            throw UsageError(std::string(arg) + " does not apply to details; " + kUsage);
        }
    }
    if (line.help) {
        return line;
    }
    if (words.size() != 2) {
        throw UsageError(kUsage);
    }
    line.url = words[1];
    return line;
}

struct FileRow {
    FtpFile file;
    std::optional<FtpSize> size;  // with --sizes
};

std::string PlainSize(const FileRow& row)
{
    // There are three cases: "-" when sizes were not asked for, the size in words and bytes when
    // the server gave one, and otherwise the English reason for the failure.
    if (!row.size) {
        return "-";
    }
    if (row.size->bytes) {
        return DescribeFileSize(*row.size->bytes) + " (" + std::to_string(*row.size->bytes) + " bytes)";
    }
    return "unreachable: " + FtpSizeFailureEnglish(row.size->failure);
}

std::string FormatPlain(const std::vector<FilmField>& fields, const std::vector<FileRow>& files, std::size_t onPage)
{
    std::string out = "fields: " + std::to_string(fields.size()) + "\n";
    for (const FilmField& field : fields) {
        // A value of several lines goes on lines of its own, each after a tab, so no line of it can pass for a
        // field or a file.
        std::size_t start = 0;
        // Splits the value at each newline. The first piece goes after the label, and each further
        // piece goes on its own tab-led line. For "a\nb" this gives "LABEL\ta" then "\tb". A
        // trailing newline yields one empty "\t" line.
        std::size_t end = field.value.find('\n');
        out += PlainLineStart(field.label) + '\t' + PlainField(field.value.substr(0, end)) + '\n';
        while (end != std::string::npos) {
            start = end + 1;
            end = field.value.find('\n', start);
            // When end is npos, npos is passed as the length, so substr takes the rest of the
            // value.
            out += '\t' + PlainField(field.value.substr(start, end == std::string::npos ? end : end - start)) + '\n';
        }
    }
    out += "files: " + std::to_string(files.size());
    // onPage counts the addresses before truncation. If the page had 250 and fewer were kept, say
    // 200, the line reads "files: 200 (of 250 on the page)". Otherwise no note is added.
    out += onPage > files.size() ? " (of " + std::to_string(onPage) + " on the page)\n" : "\n";
    for (const FileRow& row : files) {
        out += PlainLineStart(row.file.name) + '\t' + PlainField(row.file.server) + '\t' + PlainSize(row) + '\t' +
               AsOneUri(row.file.address) + '\n';
    }
    return out;
}

std::string FormatJson(const std::vector<FilmField>& fields, const std::vector<FileRow>& files)
{
    nlohmann::ordered_json fieldList = nlohmann::ordered_json::array();
    for (const FilmField& field : fields) {
        fieldList.push_back({{"label", field.label}, {"value", field.value}});
    }
    nlohmann::ordered_json fileList = nlohmann::ordered_json::array();
    for (const FileRow& row : files) {
        nlohmann::ordered_json object = {{"address", AsOneUri(row.file.address)}, {"name", row.file.name}};
        // "size" and "error" never appear together, and without --sizes neither key appears.
        // ordered_json keeps the keys in insertion order.
        if (row.size && row.size->bytes) {
            object["size"] = *row.size->bytes;
        } else if (row.size) {
            object["error"] = FtpSizeFailureEnglish(row.size->failure);
        }
        fileList.push_back(std::move(object));
    }
    // A file name that is not UTF-8 keeps its raw segment; replacing its bytes keeps the output JSON.
    return nlohmann::ordered_json{{"fields", fieldList}, {"files", fileList}}.dump(
               2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
           "\n";
}

}  // namespace

bool IsDetailsCommand(int argc, const char* const argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            // After "--" only the very next word can be the command.
            return i + 1 < argc && std::string_view(argv[i + 1]) == "details";
        }
        if (!arg.starts_with("-")) {
            return arg == "details";
        }
        // The other commands' options that take a value: their value is no command word.
        for (const std::string_view withValue : {"--site", "--config", "--aria2-rpc", "--aria2-secret", "--jobs"}) {
            i += arg == withValue ? 1 : 0;
        }
    }
    return false;
}

int RunDetails(int argc, const char* const argv[])
{
    // Parsing and --help both finish before any network access.
    const DetailsLine line = ParseDetails(argc, argv);
    if (line.help) {
        std::cout << kHelp << std::flush;
        return 0;
    }
    std::string page;
    try {
        page = FetchPage(line.url);
    } catch (const FetchError& error) {
        // The error is rethrown with the same kind, status code and status text, and only its
        // message gains the URL. Callers that map kinds to exit status therefore see no
        // difference.
        throw FetchError(error.kind(), "fetching " + line.url + " failed: " + FailureText(error), error.statusCode(),
                         error.statusText());
    }
    const DecodedText decoded = DecodedText::FromDecoder(page);
    const std::vector<FilmField> fields = ReadFilmFields(decoded.text());
    std::vector<FileRow> files;
    std::vector<std::string> addresses = SplitFtpLinks(ExtractFtpLinks(decoded));
    const std::size_t onPage = addresses.size();
    // Truncation happens before the rows are built and before sizes are checked, so every index
    // CheckFtpSizes reports falls inside files.
    if (addresses.size() > kMaxFtpFiles) {
        addresses.resize(kMaxFtpFiles);
    }
    for (const std::string& address : addresses) {
        files.push_back({DescribeFtpFile(address), std::nullopt});
    }
    if (line.sizes) {
        CheckFtpSizes(addresses, [&](std::size_t index, const FtpSize& size) { files[index].size = size; });
    }
    std::cout << (line.json ? FormatJson(fields, files) : FormatPlain(fields, files, onPage)) << std::flush;
    // The stream is tested after the flush, so a failed write, such as to a closed pipe, ends with
    // status 1.
    if (!std::cout) {
        std::cerr << "quenlix-cli: could not write the output\n";
        return 1;
    }
    return 0;
}

}  // namespace quenlix::cli
