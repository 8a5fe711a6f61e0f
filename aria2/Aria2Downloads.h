// aria2's downloads as Quenlix reads them, and the calls that list, send and act on them. Each group of calls
// travels as one system.multicall.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "aria2/Aria2Rpc.h"

namespace quenlix {

enum class DownloadState { Waiting, Active, Paused, Complete, Failed, Removed };

struct Aria2Download {
    std::string gid;
    DownloadState state = DownloadState::Waiting;
    std::uint64_t total = 0;      // bytes; 0 until aria2 knows the size
    std::uint64_t completed = 0;  // bytes
    std::uint64_t speed = 0;      // bytes a second
    int errorCode = 0;            // aria2's exit code for a failed download
    std::string errorMessage;     // aria2's words, cleaned; empty when they held the secret
    std::string dir;              // as aria2 has it: a local path, used to open the folder
    std::string path;             // the first file's path; empty until aria2 names it
    std::vector<std::string> uris;
};

// The most waiting and finished downloads a listing asks for; aria2 keeps 1,000 finished ones by default.
inline constexpr int kMaxListed = 10'000;

// Every download aria2 has (active, waiting, finished), with only the keys a row shows. Throws Aria2Error;
// FetchCancelled once stop is requested.
std::vector<Aria2Download> Aria2ListDownloads(const Aria2Endpoint& endpoint, std::stop_token stop = {});

// The listing calls and how their answers read; apart for tests and benchmarks. A download aria2 describes in
// a shape it never uses is left out rather than guessed at.
std::vector<Aria2MethodCall> ListingCalls();
std::vector<Aria2Download> ReadListing(const std::vector<Aria2CallResult>& results, const std::string& secret);

// One address of a send and what became of it.
struct SentAddress {
    std::string address;
    bool alreadyThere = false;  // aria2 had it (active, waiting, paused or complete): not sent again
    std::string gid;            // the new download's, when sent; empty when hidden
    bool gidHidden = false;     // sent, but aria2's GID for it held the secret
    bool failed = false;
    Aria2Reply error;  // aria2's words when failed
};

// Sends every address aria2 does not have yet: one request checks what it has, one adds the rest, each add
// answered on its own. Throws Aria2Error when a request as a whole fails; FetchCancelled once stop is requested.
std::vector<SentAddress> Aria2SendNew(const Aria2Endpoint& endpoint, const std::vector<std::string>& addresses,
                                      std::stop_token stop = {});

// What a download row may be asked to do.
enum class DownloadAction { Pause, Resume, Remove };

// Does action to every gid in one request; each gid's own failure is in its result. Remove takes a download out of
// aria2's list and leaves its file on disk.
std::vector<Aria2CallResult> Aria2Act(const Aria2Endpoint& endpoint, DownloadAction action,
                                      const std::vector<std::string>& gids, std::stop_token stop = {});

// Starts a failed download again from its addresses into its folder; the new GID. Throws Aria2Error.
std::string Aria2Retry(const Aria2Endpoint& endpoint, const Aria2Download& failed, std::stop_token stop = {});

// aria2's exit code of a failed download, in English for the CLI and logs, such as "file not found".
std::string Aria2ErrorEnglish(int code);

}  // namespace quenlix
