/*
 * Asks ftp servers for file sizes through curl's multi interface without fetching file data.
 * CheckFtpSizes encodes each address (CurlAddress), opens one configured easy handle per address
 * (StartCheck), and keeps at most limits.atOnce of them in a Checks object, which maps each handle
 * back to its position in addresses. Each finished transfer becomes an FtpSize through ResultOf
 * and FailureOf and goes to the report callback. A stop request wakes the wait through
 * curl_multi_wakeup. The other functions turn failures and byte counts into text.
 */
#include "site/FtpSizes.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

#include "site/OneUri.h"

namespace quenlix {
namespace {

// A stop request wakes the wait at once; this only bounds a lost wake-up.
constexpr int kLongestPollMs = 250;

bool CurlReady()
{
    // Function-local static: curl_global_init runs once, on the first call; a failed init is
    // remembered, so every later call also gives false.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// Maps curl's result to failures a user can act on; any code not listed becomes Failed. A connect
// failure reads the OS errno to tell ECONNREFUSED (Refused) from other network failures
// (Unreachable).
FtpSizeFailure FailureOf(CURLcode code, CURL* easy)
{
    switch (code) {
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_ACCESS_DENIED:  // what a CWD into a missing folder gives
        return FtpSizeFailure::NotFound;
    case CURLE_COULDNT_CONNECT: {
        long osErrno = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
        return osErrno == ECONNREFUSED ? FtpSizeFailure::Refused : FtpSizeFailure::Unreachable;
    }
    case CURLE_OPERATION_TIMEDOUT:
        return FtpSizeFailure::Timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
        return FtpSizeFailure::UnknownHost;
    case CURLE_LOGIN_DENIED:
        return FtpSizeFailure::LoginDenied;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return FtpSizeFailure::BadAddress;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return FtpSizeFailure::BadReply;
    default:
        return FtpSizeFailure::Failed;
    }
}

FtpSize ResultOf(CURLcode code, CURL* easy)
{
    if (code != CURLE_OK) {
        return {std::nullopt, FailureOf(code, easy)};
    }
    // Starts at -1 so that a getinfo that fails, or a length curl left unknown (-1), both give
    // NoSize.
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
        return {std::nullopt, FtpSizeFailure::NoSize};
    }
    // failure holds the struct's default here and is ignored whenever bytes is set.
    return {static_cast<std::uint64_t>(length), FtpSizeFailure::Failed};
}

// curl writes what it learns ("Content-Length: ...") to standard output unless told otherwise: a server's
// words never reach a terminal.
std::size_t Discard(char* /*data*/, std::size_t size, std::size_t count, void* /*unused*/)
{
    // Returning the full count tells curl every byte was taken; a smaller return would abort the
    // transfer with a write error.
    return size * count;
}

// address as curl takes it: one URI, and its spaces (which pages leave in file names) encoded.
std::string CurlAddress(const std::string& address)
{
    std::string url;
    for (const char c : AsOneUri(address)) {
        if (c == ' ') {
            url += "%20";
        } else {
            url += c;
        }
    }
    return url;
}

// A handle for one address; nullptr when curl refuses an option, which the caller reports as a failure.
CURL* StartCheck(const std::string& url, const FtpSizeLimits& limits)
{
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        return nullptr;
    }
    // At least 1 ms, since curl takes a zero timeout as no limit at all.
    const long limitMs = static_cast<long>(std::max<long long>(1, limits.perAddress.count()));
    // Only ftp is allowed, so any other scheme fails as UnsupportedProtocol and maps to
    // BadAddress. NOBODY asks for no file data, the empty proxy turns off any proxy from the
    // environment, NOSIGNAL keeps curl from using signals, and FORBID_REUSE closes each connection
    // when its check ends.
    const bool set = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
                     curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp") == CURLE_OK &&
                     curl_easy_setopt(easy, CURLOPT_NOBODY, 1L) == CURLE_OK &&
                     curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, Discard) == CURLE_OK &&
                     curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard) == CURLE_OK &&
                     curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK &&
                     curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                     curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
                     curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK &&
                     curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limitMs) == CURLE_OK &&
                     curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limitMs) == CURLE_OK;
    // Any refused option frees the handle here, so the caller only ever sees nullptr.
    if (!set) {
        curl_easy_cleanup(easy);
        return nullptr;
    }
    return easy;
}

// The multi handle and the checks under way; whatever is left is closed when it goes.
class Checks {
public:
    // curl_multi_init may give nullptr; CheckFtpSizes tests multi() before use.
    Checks() : multi_(curl_multi_init()) {}
    ~Checks()
    {
        // Each handle still running is detached and freed, closing its connection: an early return
        // on stop drops checks under way this way.
        for (const auto& [easy, index] : running_) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
        }
        if (multi_ != nullptr) {
            curl_multi_cleanup(multi_);
        }
    }
    Checks(const Checks&) = delete;
    Checks& operator=(const Checks&) = delete;

    CURLM* multi() const { return multi_; }
    // The handle is recorded only once the multi handle accepts it; on refusal the caller still
    // owns it and must free it.
    bool add(CURL* easy, std::size_t index)
    {
        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            return false;
        }
        running_[easy] = index;
        return true;
    }
    // running_.at throws std::out_of_range for a handle never added. Afterwards the caller owns
    // the handle, and the destructor no longer touches it.
    std::size_t finish(CURL* easy)
    {
        const std::size_t index = running_.at(easy);
        running_.erase(easy);
        curl_multi_remove_handle(multi_, easy);
        return index;
    }
    std::size_t count() const { return running_.size(); }
    // Ordered by handle pointer, not by position in addresses.
    std::vector<std::size_t> indexes() const
    {
        std::vector<std::size_t> all;
        for (const auto& [easy, index] : running_) {
            all.push_back(index);
        }
        return all;
    }

private:
    CURLM* multi_;
    // Each running handle to its index in addresses.
    std::map<CURL*, std::size_t> running_;
};

}  // namespace

// Failed, and any value outside the enumeration, fall through to the general text.
std::string FtpSizeFailureChinese(FtpSizeFailure failure)
{
    switch (failure) {
    case FtpSizeFailure::NotFound:
        return "文件不存在";
    case FtpSizeFailure::Refused:
        return "连接被拒绝";
    case FtpSizeFailure::Timeout:
        return "超时";
    case FtpSizeFailure::UnknownHost:
        return "找不到服务器";
    case FtpSizeFailure::Unreachable:
        return "无法连接";
    case FtpSizeFailure::LoginDenied:
        return "登录被拒绝";
    case FtpSizeFailure::NoSize:
        return "服务器未给出大小";
    case FtpSizeFailure::BadReply:
        return "服务器应答异常";
    case FtpSizeFailure::BadAddress:
        return "地址无效";
    case FtpSizeFailure::Failed:
        break;
    }
    return "检查失败";
}

// Keeps the same cases as FtpSizeFailureChinese.
std::string FtpSizeFailureEnglish(FtpSizeFailure failure)
{
    switch (failure) {
    case FtpSizeFailure::NotFound:
        return "file not found";
    case FtpSizeFailure::Refused:
        return "connection refused";
    case FtpSizeFailure::Timeout:
        return "timed out";
    case FtpSizeFailure::UnknownHost:
        return "unknown host";
    case FtpSizeFailure::Unreachable:
        return "could not connect";
    case FtpSizeFailure::LoginDenied:
        return "login denied";
    case FtpSizeFailure::NoSize:
        return "the server names no size";
    case FtpSizeFailure::BadReply:
        return "bad server reply";
    case FtpSizeFailure::BadAddress:
        return "bad address";
    case FtpSizeFailure::Failed:
        break;
    }
    return "check failed";
}

void CheckFtpSizes(const std::vector<std::string>& addresses, const FtpSizeReport& report, std::stop_token stop,
                   const FtpSizeLimits& limits)
{
    // An empty list or a stop already requested returns without a single report.
    if (addresses.empty() || stop.stop_requested()) {
        return;
    }
    // Without curl, every address is reported with a default FtpSize: no bytes, Failed.
    if (!CurlReady()) {
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            report(i, {});
        }
        return;
    }
    Checks checks;
    if (checks.multi() == nullptr) {
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            report(i, {});
        }
        return;
    }
    // Declared after checks, so it is unregistered first and never wakes a multi handle already
    // cleaned up.
    std::stop_callback wakeOnStop(stop, [multi = checks.multi()] { curl_multi_wakeup(multi); });
    // atOnce 0 becomes 1; otherwise fill would start nothing, the loop would be skipped and every
    // address reported as failed.
    const std::size_t atOnce = std::max<std::size_t>(1, limits.atOnce);
    std::size_t next = 0;
    // Starts checks until atOnce run; an address curl will not take is reported at once.
    const auto fill = [&] {
        while (next < addresses.size() && checks.count() < atOnce) {
            const std::size_t index = next++;
            CURL* easy = StartCheck(CurlAddress(addresses[index]), limits);
            // A handle the multi handle refused is not in checks, so it is freed here before the
            // failure is reported.
            if (easy == nullptr || !checks.add(easy, index)) {
                if (easy != nullptr) {
                    curl_easy_cleanup(easy);
                }
                report(index, {});
            }
        }
    };
    fill();
    while (checks.count() > 0) {
        // Returns without reporting; the Checks destructor drops what is still running.
        if (stop.stop_requested()) {
            return;
        }
        int running = 0;
        // A multi failure leaves the loop for the catch-all reports below.
        if (curl_multi_perform(checks.multi(), &running) != CURLM_OK) {
            break;
        }
        int pending = 0;
        // Drains every finished transfer; pending counts messages still queued.
        while (CURLMsg* message = curl_multi_info_read(checks.multi(), &pending)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            // ResultOf reads info from the handle, so it must come before curl_easy_cleanup.
            const FtpSize size = ResultOf(code, easy);
            const std::size_t index = checks.finish(easy);
            curl_easy_cleanup(easy);
            // Checked after each finished transfer so that nothing is reported once stop is
            // requested, even mid-drain.
            if (stop.stop_requested()) {
                return;
            }
            report(index, size);
        }
        // Refills the slots just freed before waiting again.
        fill();
        // Waits up to kLongestPollMs for socket activity or a wakeup; skipped once nothing runs.
        if (checks.count() > 0 && curl_multi_poll(checks.multi(), nullptr, 0, kLongestPollMs, nullptr) != CURLM_OK) {
            break;
        }
    }
    // Only a failure of curl itself ends the loop early: whatever it left has no answer.
    for (const std::size_t index : checks.indexes()) {
        report(index, {});
    }
    // Addresses never started because the loop broke early; after a normal end next already equals
    // the size.
    while (next < addresses.size()) {
        report(next++, {});
    }
}

std::string DescribeFileSize(std::uint64_t bytes)
{
    // 1,500,000 bytes: 1464.84 after one division, 1.43 after two, shown as "1.4 MB"; 153,600
    // bytes gives 150.0, shown as "150 KB".
    static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1024) {
        return std::to_string(bytes) + " B";
    }
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // unit + 1 < size keeps the index in range; a uint64_t is under 16 EB, so the value ends below
    // 1024 anyway.
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    // One decimal below 100, none from 100 up.
    std::snprintf(text, sizeof text, value < 100 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text;
}

}  // namespace quenlix
