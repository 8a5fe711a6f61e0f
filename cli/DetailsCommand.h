// quenlix-cli details URL [--json] [--sizes]: a film's labelled fields and its files, with --sizes each file's
// size or why it cannot be reached.
#pragma once

namespace quenlix::cli {

// Whether the arguments name the details command (its first word, wherever the options stand).
bool IsDetailsCommand(int argc, const char* const argv[]);

// Runs it and gives the exit status. Throws UsageError for bad arguments and the site client's failures for a
// page that could not be had, as the other commands do.
int RunDetails(int argc, const char* const argv[]);

}  // namespace quenlix::cli
