/*
 * Builds the system.multicall batches that list, send, pause, resume, remove and retry aria2
 * downloads, and reads aria2's loosely typed status objects into Aria2Download values. A listing
 * sends three calls, for active, waiting and stopped downloads, and each asks only for
 * kListedKeys. A send lists first, to learn which addresses aria2 already holds, then adds the
 * rest in a second request and matches each add's answer to its address by order. Error messages,
 * paths and GIDs pass through Aria2ShownText, which blanks a text that holds the RPC secret.
 */
#include "aria2/Aria2Downloads.h"

#include <charconv>
#include <set>
#include <utility>

#include "site/OneUri.h"
#include "site/PercentEncoding.h"
#include "site/OutsideText.h"

namespace quenlix {

namespace {

// The keys every listing asks aria2 for; Keys turns them into the JSON array that each listing
// call carries as its last parameter.
const char* const kListedKeys[] = {"gid",       "status", "totalLength", "completedLength", "downloadSpeed",
                                   "errorCode", "dir",    "files",       "errorMessage"};

// aria2 sends its numbers as decimal strings; anything else counts as nothing known.
std::uint64_t NumberOf(const nlohmann::json& status, const char* key)
{
    const auto found = status.find(key);
    if (found == status.end() || !found->is_string()) {
        return 0;
    }
    const std::string& text = found->get_ref<const std::string&>();
    std::uint64_t value = 0;
    // from_chars must consume the whole text: "12a", "-1" and a value above 2^64-1 all read as 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string TextOf(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<DownloadState> StateOf(const std::string& status)
{
    static const std::pair<const char*, DownloadState> kStates[] = {
        {"active", DownloadState::Active},     {"waiting", DownloadState::Waiting}, {"paused", DownloadState::Paused},
        {"complete", DownloadState::Complete}, {"error", DownloadState::Failed},    {"removed", DownloadState::Removed},
    };
    for (const auto& [name, state] : kStates) {
        if (status == name) {
            return state;
        }
    }
    return std::nullopt;
}

std::optional<Aria2Download> ReadDownload(const nlohmann::json& status, const std::string& secret)
{
    if (!status.is_object()) {
        return std::nullopt;
    }
    const std::optional<DownloadState> state = StateOf(TextOf(status, "status"));
    Aria2Download download;
    // The GID is cleaned and capped at 64 characters before the empty check, so an entry whose GID
    // comes out empty after cleaning is dropped.
    download.gid = CleanOutsideText(TextOf(status, "gid"), 64);
    if (!state || download.gid.empty()) {
        return std::nullopt;
    }
    download.state = *state;
    download.total = NumberOf(status, "totalLength");
    download.completed = NumberOf(status, "completedLength");
    download.speed = NumberOf(status, "downloadSpeed");
    // The code is capped at 1000 before the cast, so a huge number cannot overflow int. A missing
    // or non-decimal code reads as 0, which Aria2ErrorEnglish shows as "failed".
    download.errorCode = static_cast<int>(std::min<std::uint64_t>(NumberOf(status, "errorCode"), 1000));
    download.errorMessage = Aria2ShownText(TextOf(status, "errorMessage"), secret, kOutsideTextChars).text;
    download.dir = TextOf(status, "dir");
    // Only the first file's path and addresses are taken; a download without files keeps an empty
    // path and no uris.
    if (const auto files = status.find("files"); files != status.end() && files->is_array() && !files->empty()) {
        const nlohmann::json& first = files->front();
        if (first.is_object()) {
            download.path = Aria2ShownText(TextOf(first, "path"), secret, 4096).text;
            if (const auto uris = first.find("uris"); uris != first.end() && uris->is_array()) {
                std::set<std::string> seen;  // aria2 lists an address once for every connection it opened
                for (const nlohmann::json& uri : *uris) {
                    if (uri.is_object() && seen.insert(TextOf(uri, "uri")).second) {
                        download.uris.push_back(TextOf(uri, "uri"));
                    }
                }
            }
        }
    }
    return download;
}

// aria2 keeps an address percent-encoded where it needs it ("%E6%B7%B1"), so addresses are compared decoded.
std::string ComparableAddress(std::string_view address)
{
    return PercentDecoded(address);
}

nlohmann::json Keys()
{
    nlohmann::json keys = nlohmann::json::array();
    for (const char* key : kListedKeys) {
        keys.push_back(key);
    }
    return keys;
}

}  // namespace

std::vector<Aria2MethodCall> ListingCalls()
{
    // tellActive takes only the keys, while tellWaiting and tellStopped take offset 0 and at most
    // kMaxListed entries. ReadListing reads every result alike.
    return {{"aria2.tellActive", nlohmann::json::array({Keys()})},
            {"aria2.tellWaiting", nlohmann::json::array({0, kMaxListed, Keys()})},
            {"aria2.tellStopped", nlohmann::json::array({0, kMaxListed, Keys()})}};
}

std::vector<Aria2Download> ReadListing(const std::vector<Aria2CallResult>& results, const std::string& secret)
{
    std::vector<Aria2Download> downloads;
    for (const Aria2CallResult& result : results) {
        // A failed call or a non-array result is skipped, so a listing can come back partial, such
        // as active downloads without the stopped ones.
        if (result.failed || !result.result.is_array()) {
            continue;
        }
        for (const nlohmann::json& status : result.result) {
            if (std::optional<Aria2Download> download = ReadDownload(status, secret)) {
                downloads.push_back(std::move(*download));
            }
        }
    }
    return downloads;
}

std::vector<Aria2Download> Aria2ListDownloads(const Aria2Endpoint& endpoint, std::stop_token stop)
{
    // The secret is passed on so that ReadDownload can blank messages and paths that hold it.
    return ReadListing(Aria2Multicall(endpoint, ListingCalls(), std::move(stop), kAria2MaxListing), endpoint.secret);
}

std::vector<SentAddress> Aria2SendNew(const Aria2Endpoint& endpoint, const std::vector<std::string>& addresses,
                                      std::stop_token stop)
{
    std::set<std::string> known;
    // Aria2ListDownloads throws on failure, so nothing is added when aria2 cannot say what it
    // already holds.
    for (const Aria2Download& download : Aria2ListDownloads(endpoint, stop)) {
        // A failed or removed download is no reason to hold a new one back: sending it again is a retry.
        if (download.state != DownloadState::Failed && download.state != DownloadState::Removed) {
            for (const std::string& uri : download.uris) {
                known.insert(ComparableAddress(uri));
            }
        }
    }
    std::vector<SentAddress> sent;
    std::vector<Aria2MethodCall> adds;
    for (const std::string& address : addresses) {
        SentAddress one;
        one.address = address;
        // The address becomes the single URI that is actually sent, and that URI, decoded, is what
        // gets compared; the SentAddress keeps the caller's own text.
        const std::string uri = AsOneUri(address);
        // The same address twice in one send is one download as well.
        one.alreadyThere = !known.insert(ComparableAddress(uri)).second;
        if (!one.alreadyThere) {
            adds.push_back({"aria2.addUri", nlohmann::json::array({nlohmann::json::array({uri})})});
        }
        sent.push_back(std::move(one));
    }
    const std::vector<Aria2CallResult> results = Aria2Multicall(endpoint, adds, std::move(stop));
    std::size_t next = 0;
    // results has one entry per add, in add order, and ReadMulticallAnswer has checked the count.
    // So next advances only past addresses that were sent. For example, with A, B and C where B is
    // known, results[0] answers A and results[1] answers C.
    for (SentAddress& one : sent) {
        if (one.alreadyThere) {
            continue;
        }
        const Aria2CallResult& result = results[next++];
        if (result.failed) {
            one.failed = true;
            one.error = result.error;
        } else if (result.result.is_string() && !result.result.get_ref<const std::string&>().empty()) {
            // A GID that held the secret leaves gid empty and sets gidHidden; the address still
            // counts as sent.
            const Aria2Reply gid = Aria2ShownText(result.result.get<std::string>(), endpoint.secret, 64);
            one.gid = gid.text;
            one.gidHidden = gid.secretHidden;
        } else {
            one.failed = true;
            one.error = {"not a GID", false};
        }
    }
    return sent;
}

std::vector<Aria2CallResult> Aria2Act(const Aria2Endpoint& endpoint, DownloadAction action,
                                      const std::vector<std::string>& gids, std::stop_token stop)
{
    std::vector<Aria2MethodCall> calls;
    for (const std::string& gid : gids) {
        const nlohmann::json params = nlohmann::json::array({gid});
        switch (action) {
        case DownloadAction::Pause:
            calls.push_back({"aria2.forcePause", params});
            break;
        case DownloadAction::Resume:
            calls.push_back({"aria2.unpause", params});
            break;
        case DownloadAction::Remove:
            // A running download stops first; a finished one only leaves the list. Either call answers an
            // error for the other kind, so both go and either success counts.
            calls.push_back({"aria2.forceRemove", params});
            calls.push_back({"aria2.removeDownloadResult", params});
            break;
        }
    }
    std::vector<Aria2CallResult> results = Aria2Multicall(endpoint, calls, std::move(stop));
    if (action != DownloadAction::Remove) {
        return results;
    }
    std::vector<Aria2CallResult> perGid;
    // Results come in pairs, forceRemove then removeDownloadResult, for each gid. The first result
    // is used unless it failed, so a gid whose two calls both failed reports
    // removeDownloadResult's error. For gids X and Y, X gets entry 0 or 1 and Y gets entry 2 or 3.
    for (std::size_t i = 0; i + 1 < results.size(); i += 2) {
        perGid.push_back(results[i].failed ? std::move(results[i + 1]) : std::move(results[i]));
    }
    return perGid;
}

std::string Aria2Retry(const Aria2Endpoint& endpoint, const Aria2Download& failed, std::stop_token stop)
{
    // These options put the new download in the failed one's folder, and continue makes aria2
    // resume a partly written file rather than start it over.
    nlohmann::json options = nlohmann::json::object();
    if (!failed.dir.empty()) {
        options["dir"] = failed.dir;
    }
    options["continue"] = "true";
    // Both calls go in one request, but only the addUri answer is read; removeDownloadResult's
    // outcome is ignored, so the old entry may stay listed.
    const std::vector<Aria2CallResult> results =
        Aria2Multicall(endpoint,
                       {{"aria2.addUri", nlohmann::json::array({failed.uris, options})},
                        {"aria2.removeDownloadResult", nlohmann::json::array({failed.gid})}},
                       std::move(stop));
    const Aria2CallResult& added = results.front();
    if (added.failed) {
        throw Aria2Error(FailureKind::Aria2Refused, Aria2PlaceOf(endpoint.rpc), added.error.text,
                         added.error.secretHidden);
    }
    if (!added.result.is_string()) {
        throw Aria2Error(FailureKind::Aria2NotJsonRpc, Aria2PlaceOf(endpoint.rpc));
    }
    const Aria2Reply gid = Aria2ShownText(added.result.get<std::string>(), endpoint.secret, 64);
    // Unlike in Aria2SendNew, a hidden or empty GID throws here, because the GID itself is what
    // this function returns.
    if (gid.secretHidden || gid.text.empty()) {
        throw Aria2Error(FailureKind::Aria2NotJsonRpc, Aria2PlaceOf(endpoint.rpc));
    }
    return gid.text;
}

std::string Aria2ErrorEnglish(int code)
{
    // Codes 20 to 23, and anything above 24, fall to the default, which appends the number; code 0
    // reads just "failed".
    switch (code) {
    case 1:
        return "unknown error";
    case 2:
        return "timed out";
    case 3:
        return "file not found";
    case 4:
        return "too many files not found";
    case 5:
        return "too slow";
    case 6:
        return "network problem";
    case 7:
        return "unfinished downloads at exit";
    case 8:
        return "the server cannot resume";
    case 9:
        return "not enough disk space";
    case 10:
    case 11:
    case 12:
        return "the file is being downloaded already";
    case 13:
        return "the file already exists";
    case 14:
    case 15:
    case 16:
    case 17:
        return "cannot write the file";
    case 18:
        return "cannot create the folder";
    case 19:
        return "name lookup failed";
    case 24:
        return "authorization failed";
    default:
        return code == 0 ? "failed" : "failed (aria2 error " + std::to_string(code) + ")";
    }
}

}  // namespace quenlix
