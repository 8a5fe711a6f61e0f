// quenlix-cli's film library: --library FILE and --no-library, the "library" commands, and the recording of what
// list, search and links print.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/RowAddresses.h"
#include "site/Listing.h"

namespace quenlix::cli {

struct LibraryChoice {
    std::optional<std::string> file;  // --library FILE; otherwise the usual one
    bool none = false;                // --no-library
};

// Takes --library FILE, --library=FILE and --no-library out of args (before any "--"), so the rest parse as
// before. Throws UsageError.
LibraryChoice TakeLibraryOptions(std::vector<std::string>& args);

// "library ..." as the command: runs it, prints its output and returns the exit status. Nothing otherwise.
std::optional<int> RunLibraryCommand(const std::vector<std::string>& args, const LibraryChoice& choice);

struct CommandLine;

// What a listing's output showed: its films, where they came from, and each film's addresses when printed.
struct PrintedListing {
    ListingResult listing;
    bool fromSearch = false;
    std::string source;  // the category's name or the search keyword
    std::vector<RowAddresses> addresses;
};
PrintedListing Printed(const ListingResult& listing, const CommandLine& line, std::vector<RowAddresses> addresses);

// Records what list, search and links printed; a problem with the library is one line on standard error, and a
// damaged file set aside is said there once.
void RecordPrinted(const LibraryChoice& choice, const std::optional<PrintedListing>& listing,
                   const std::optional<std::pair<std::string, RowAddresses>>& links);

// The lines --help adds for the library.
const std::string& LibraryUsageText();

}  // namespace quenlix::cli
