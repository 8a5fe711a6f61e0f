#include "site/HttpTransfer.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "site/AsciiText.h"
#include "site/Errors.h"
#include "site/GrowingText.h"
#include "site/LimitText.h"
#include "site/OutsideText.h"
#include "site/ReceivedBytes.h"

namespace quenlix {

namespace {

using Clock = std::chrono::steady_clock;

// Longest single wait in the transfer loop; curl shortens it whenever its own timers need attention. A stop
// request wakes the wait at once, so this only bounds how long a lost wake-up could go unnoticed.
constexpr std::chrono::milliseconds kLongestPoll{250};

// All the response headers together, interim responses included. curl refuses a single line over 100 KB on its
// own; this bounds the many-lines case the same way.
constexpr std::size_t kMaxHeaderBytes = 256 * 1024;

void InitialiseCurlOnce()
{
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) {
        throw FetchError(FailureKind::HttpClient,
                         std::string("could not initialise the HTTP client: ") + curl_easy_strerror(initialised));
    }
}

// Every option is one the client must honour: a refused one would silently change the request or its bounds.
template <class Value>
void SetOption(CURL* easy, CURLoption option, Value value)
{
    const CURLcode result = curl_easy_setopt(easy, option, value);
    if (result != CURLE_OK) {
        throw FetchError(FailureKind::HttpClient, "the HTTP client refused option " + std::to_string(option) + ": " +
                                                      curl_easy_strerror(result));
    }
}

struct Address {
    std::string host;        // as in the address ("[::1]" keeps its brackets)
    std::string port;        // always set, the scheme's default when the address names none
    std::string hostHeader;  // host, plus ":port" only for a non-default port
};

std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) {
        return {};
    }
    std::string text(value);
    curl_free(value);
    return text;
}

Address ParseAddress(const std::string& url)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK) {
        throw FetchError(FailureKind::BadAddress, "invalid address: " + CleanOutsideText(url));
    }
    const std::string scheme = Lower(UrlPart(parsed.get(), CURLUPART_SCHEME));
    if (scheme != "http" && scheme != "https") {
        throw FetchError(FailureKind::BadAddress,
                         "unsupported address (only http and https): " + CleanOutsideText(url));
    }
    Address address;
    address.host = UrlPart(parsed.get(), CURLUPART_HOST);
    address.port = UrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const bool defaultPort = address.port == (scheme == "https" ? "443" : "80");
    address.hostHeader = defaultPort ? address.host : address.host + ":" + address.port;
    return address;
}

// What the callbacks learn while the transfer runs; all of it on the fetching thread.
struct Transfer {
    CURL* easy = nullptr;
    std::size_t maxBody = 0;
    std::string body;
    bool overCap = false;
    int status = 0;
    std::string reason;
    std::optional<std::string> contentType;
    bool connected = false;
    std::size_t headerBytes = 0;
    bool headerOverCap = false;
    bool headersDone = false;  // the final response's header block has ended
    Clock::time_point lastActivity = Clock::now();
    // The open sockets and the bytes each had received when last looked at. curl hands header bytes over only
    // line by line, so a status line trickled a byte at a time would otherwise look like silence.
    std::vector<std::pair<curl_socket_t, std::uint64_t>> sockets;

    // Every byte received since the last look counts as activity.
    void noteReceivedBytes()
    {
        for (auto& [socket, seen] : sockets) {
            if (const auto received = TcpBytesReceived(socket); received && *received > seen) {
                seen = *received;
                lastActivity = Clock::now();
            }
        }
    }
};

int OnSocketCreated(void* user, curl_socket_t socket, curlsocktype)
{
    static_cast<Transfer*>(user)->sockets.emplace_back(socket, 0);
    return CURL_SOCKOPT_OK;
}

int OnCloseSocket(void* user, curl_socket_t socket)
{
    auto& sockets = static_cast<Transfer*>(user)->sockets;
    std::erase_if(sockets, [socket](const auto& entry) { return entry.first == socket; });
    return close(socket);
}

std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    transfer.lastActivity = Clock::now();
    transfer.headerBytes += length;
    if (transfer.headerBytes > kMaxHeaderBytes) {
        transfer.headerOverCap = true;
        return 0;  // makes curl abort the transfer
    }
    const std::string_view line = Trim(std::string_view(data, length));
    if (line.empty()) {
        transfer.headersDone = transfer.status >= 200;
        return length;
    }
    if (line.starts_with("HTTP/")) {
        // A new status line starts a new response: an interim 1xx is replaced by the final one.
        const auto space = line.find(' ');
        const std::string_view rest = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
        transfer.status = 0;
        for (std::size_t i = 0; i < 3 && i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])); ++i) {
            transfer.status = transfer.status * 10 + (rest[i] - '0');
        }
        transfer.reason = std::string(Trim(rest.substr(std::min<std::size_t>(3, rest.size()))));
        transfer.contentType.reset();
        return length;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        if (Lower(Trim(line.substr(0, colon))) == "content-type") {
            transfer.contentType = std::string(Trim(line.substr(colon + 1)));
        }
    }
    return length;
}

std::size_t OnBodyBytes(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    transfer.lastActivity = Clock::now();
    if (length > transfer.maxBody - transfer.body.size()) {
        transfer.overCap = true;
        return 0;  // makes curl abort the transfer
    }
    if (transfer.body.empty()) {
        // The announced length sizes the body at once; a false one costs at most the cap.
        curl_off_t announced = -1;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0) {
            transfer.body.reserve(std::min(static_cast<std::size_t>(announced), transfer.maxBody));
        }
    }
    GrowWithin(transfer.body, transfer.body.size() + length, transfer.maxBody);
    transfer.body.append(data, length);
    return length;
}

int OnConnected(void* user, char*, char*, int, int)
{
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.connected = true;
    transfer.lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

HeaderList HeaderLines(const std::vector<std::string>& lines)
{
    HeaderList list;
    for (const auto& line : lines) {
        curl_slist* extended = curl_slist_append(list.get(), line.c_str());
        if (extended == nullptr) {
            throw FetchError(FailureKind::HttpClient, "out of memory building the request");
        }
        (void)list.release();  // extended holds the old nodes now
        list.reset(extended);
    }
    return list;
}

std::vector<std::string> SiteRequestHeaders(const Address& address)
{
    // Exactly these, in this order; with Host, Accept and User-Agent given here curl adds none of its own.
    return {
        "Host: " + address.hostHeader,
        "Accept: text/html, */*",
        "Accept-Encoding: identity",
        "User-Agent: Mozilla/3.0 (compatible; Indy Library)",
    };
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// Owns the multi handle and detaches the easy handle before cleaning up.
class MultiTransfer {
public:
    explicit MultiTransfer(CURL* easy) : multi_(curl_multi_init()), easy_(easy)
    {
        if (multi_ == nullptr || curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
            if (multi_ != nullptr) {
                curl_multi_cleanup(multi_);
            }
            throw FetchError(FailureKind::HttpClient, "could not start the HTTP client");
        }
    }
    ~MultiTransfer()
    {
        curl_multi_remove_handle(multi_, easy_);
        curl_multi_cleanup(multi_);
    }
    MultiTransfer(const MultiTransfer&) = delete;
    MultiTransfer& operator=(const MultiTransfer&) = delete;

    CURLM* get() const { return multi_; }

private:
    CURLM* multi_;
    CURL* easy_;
};

std::string ConnectTarget(const Address& address)
{
    return address.host + ":" + address.port;
}

[[noreturn]] void ThrowTransferError(CURLcode code, CURL* easy, const char* detail, const Transfer& transfer,
                                     const Address& address, const FetchLimits& limits)
{
    // curl's own detail may quote what the server sent.
    const std::string details = CleanOutsideText(detail[0] != '\0' ? detail : curl_easy_strerror(code));
    switch (code) {
    case CURLE_COULDNT_CONNECT: {
        long osErrno = 0;
        const bool known = curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno) == CURLE_OK && osErrno != 0;
        const std::string reason = known ? std::system_category().message(static_cast<int>(osErrno)) : details;
        throw FetchError(FailureKind::Connect, "could not connect to " + ConnectTarget(address) + ": " + reason);
    }
    case CURLE_OPERATION_TIMEDOUT:  // only the connect time is bounded by curl itself
        throw FetchError(FailureKind::ConnectTimeout, "could not connect to " + ConnectTarget(address) +
                                                          ": no answer within " +
                                                          DescribeDuration(limits.connectTimeout));
    case CURLE_COULDNT_RESOLVE_HOST:
        throw FetchError(FailureKind::Resolve, "could not resolve host " + CleanOutsideText(address.host));
    case CURLE_FILESIZE_EXCEEDED:
        throw FetchError(FailureKind::BodyTooLarge, "response body larger than " + DescribeSize(limits.maxBody));
    case CURLE_OUT_OF_MEMORY:
        // curl answers a header line over its own cap this way; anywhere else it is a real shortage.
        if (transfer.connected && !transfer.headersDone) {
            throw FetchError(FailureKind::HeaderTooLarge, "response header too large");
        }
        throw FetchError(FailureKind::HttpClient, "the HTTP client ran out of memory");
    case CURLE_PARTIAL_FILE:
        throw FetchError(FailureKind::ConnectionLost, "connection closed before the whole body arrived: " + details);
    case CURLE_GOT_NOTHING:
        throw FetchError(FailureKind::ConnectionLost,
                         "the server at " + ConnectTarget(address) + " closed the connection without answering");
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        throw FetchError(FailureKind::ConnectionLost, "connection to " + ConnectTarget(address) + " lost: " + details);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
        throw FetchError(FailureKind::BadResponse,
                         "the server at " + ConnectTarget(address) + " sent no valid HTTP response: " + details);
    default:
        throw FetchError(FailureKind::HttpClient, "fetch from " + ConnectTarget(address) + " failed: " + details);
    }
}

}  // namespace

HttpResponse HttpTransfer(const HttpRequest& request, std::stop_token stop)
{
    if (stop.stop_requested()) {
        throw FetchCancelled();
    }
    InitialiseCurlOnce();
    const std::string& url = request.url;
    const FetchLimits& limits = request.limits;
    const Address address = ParseAddress(url);
    const HeaderList headers = HeaderLines(request.headers);

    // Before the handle: curl may still close a socket, and so call back into it, while cleaning up.
    Transfer transfer;
    std::unique_ptr<CURL, EasyDeleter> easyHandle(curl_easy_init());
    if (!easyHandle) {
        throw FetchError(FailureKind::HttpClient, "could not start the HTTP client");
    }
    CURL* easy = easyHandle.get();
    transfer.easy = easy;
    transfer.maxBody = limits.maxBody;
    char errorText[CURL_ERROR_SIZE] = {};

    SetOption(easy, CURLOPT_URL, url.c_str());
    SetOption(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    if (request.method == HttpMethod::Post) {
        SetOption(easy, CURLOPT_POSTFIELDS, request.body.c_str());
        SetOption(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        SetOption(easy, CURLOPT_HTTPGET, 1L);
    }
    SetOption(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    SetOption(easy, CURLOPT_PATH_AS_IS, 1L);
    SetOption(easy, CURLOPT_FOLLOWLOCATION, 0L);
    SetOption(easy, CURLOPT_PROXY, "");  // an empty proxy also switches off the proxy variables
    SetOption(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    SetOption(easy, CURLOPT_HTTPHEADER, headers.get());
    SetOption(easy, CURLOPT_NOSIGNAL, 1L);
    SetOption(easy, CURLOPT_FORBID_REUSE, 1L);
    SetOption(easy, CURLOPT_QUICK_EXIT, 1L);  // a cancelled name lookup is left behind, never waited for
    SetOption(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    SetOption(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBody));
    SetOption(easy, CURLOPT_ERRORBUFFER, errorText);
    SetOption(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    SetOption(easy, CURLOPT_HEADERDATA, &transfer);
    SetOption(easy, CURLOPT_WRITEFUNCTION, OnBodyBytes);
    SetOption(easy, CURLOPT_WRITEDATA, &transfer);
    SetOption(easy, CURLOPT_PREREQFUNCTION, OnConnected);
    SetOption(easy, CURLOPT_PREREQDATA, &transfer);
    SetOption(easy, CURLOPT_SOCKOPTFUNCTION, OnSocketCreated);
    SetOption(easy, CURLOPT_SOCKOPTDATA, &transfer);
    SetOption(easy, CURLOPT_CLOSESOCKETFUNCTION, OnCloseSocket);
    SetOption(easy, CURLOPT_CLOSESOCKETDATA, &transfer);

    MultiTransfer multi(easy);
    // Wakes the wait below at once when another thread asks the fetch to stop.
    std::stop_callback wakeOnStop(stop, [handle = multi.get()] { curl_multi_wakeup(handle); });

    const Clock::time_point deadline = Clock::now() + limits.overallTimeout;
    for (;;) {
        if (stop.stop_requested()) {
            throw FetchCancelled();
        }
        int running = 0;
        const CURLMcode performed = curl_multi_perform(multi.get(), &running);
        if (performed != CURLM_OK) {
            throw FetchError(FailureKind::HttpClient,
                             std::string("HTTP client failure: ") + curl_multi_strerror(performed));
        }
        if (running == 0) {
            break;
        }
        transfer.noteReceivedBytes();
        // Trickling bytes or interim responses keep the idle limit at bay; this one they cannot.
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            throw FetchError(FailureKind::Deadline,
                             "the download took longer than " + DescribeDuration(limits.overallTimeout));
        }
        auto wait = std::min(kLongestPoll, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
        if (transfer.connected) {
            const auto idle =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - transfer.lastActivity);
            if (idle >= limits.idleTimeout) {
                throw FetchError(FailureKind::Idle, "no data received for " + DescribeDuration(limits.idleTimeout));
            }
            wait = std::min(wait, limits.idleTimeout - idle);
        }
        const CURLMcode polled =
            curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(std::max<long long>(1, wait.count())), nullptr);
        if (polled != CURLM_OK) {
            throw FetchError(FailureKind::HttpClient,
                             std::string("HTTP client failure: ") + curl_multi_strerror(polled));
        }
    }

    CURLcode result = CURLE_OK;
    int pending = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &pending)) {
        if (message->msg == CURLMSG_DONE) {
            result = message->data.result;
        }
    }
    if (transfer.overCap) {
        throw FetchError(FailureKind::BodyTooLarge, "response body larger than " + DescribeSize(limits.maxBody));
    }
    if (transfer.headerOverCap) {
        throw FetchError(FailureKind::HeaderTooLarge, "response header too large");
    }
    if (result != CURLE_OK) {
        ThrowTransferError(result, easy, errorText, transfer, address, limits);
    }

    long status = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
        throw FetchError(FailureKind::HttpClient, "the HTTP client lost the response status");
    }
    HttpResponse response;
    response.status = static_cast<int>(status);
    response.reason = std::move(transfer.reason);
    response.contentType = std::move(transfer.contentType);
    response.body = std::move(transfer.body);
    return response;
}

HttpResponse HttpGet(const std::string& url, std::stop_token stop, const FetchLimits& limits)
{
    if (stop.stop_requested()) {
        throw FetchCancelled();
    }
    InitialiseCurlOnce();
    HttpRequest request;
    request.url = url;
    request.headers = SiteRequestHeaders(ParseAddress(url));
    request.limits = limits;
    HttpResponse response = HttpTransfer(request, std::move(stop));
    const int status = response.status;
    if (status < 200 || status > 299) {
        // The reason is the server's own text: it reaches messages only cleaned and cut to size.
        const std::string reason = CleanOutsideText(response.reason);
        std::string message = "HTTP " + std::to_string(status);
        if (!reason.empty()) {
            message += " " + reason;
        }
        throw FetchError(FailureKind::Status, message, status, reason);
    }
    return response;
}

}  // namespace quenlix
