// Every failure kind with the Chinese reason the status line gives and the text quenlix-cli prints.
#include <exception>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "cli/FailureText.h"
#include "aria2/Aria2Rpc.h"
#include "site/Errors.h"
#include "jobs/FailureReason.h"
#include "tests/jobs/JobTestKit.h"

namespace quenlix::test {
namespace {

using ::testing::HasSubstr;

// One expected outcome per failure kind: the exception as it is raised, the kind FailureKindOf
// must give back, the window's status reason and the command-line text.
struct Row {
    FailureKind kind;
    std::exception_ptr error;  // as the site client or a job raises it
    std::string reason;        // the window's
    std::string cliText;       // quenlix-cli's
};

// The test below counts the distinct kinds in these rows against the enum's last value plus one,
// so each new kind needs a row here.
std::vector<Row> Rows()
{
    // Builds a FetchError whose message is the text that quenlix-cli prints unchanged for most
    // fetch failures.
    const auto fetch = [](FailureKind kind, const std::string& message) {
        return std::make_exception_ptr(FetchError(kind, message));
    };
    // Every aria2 row uses the same endpoint, which shows up inside several reasons and texts;
    // detail stays empty unless given. For example, Aria2HttpStatus with detail "404" ends its
    // reason in "HTTP 404" and its text in "answered HTTP 404 without a JSON-RPC answer".
    const auto aria2 = [](FailureKind kind, const std::string& detail = {}) {
        return std::make_exception_ptr(Aria2Error(kind, "127.0.0.1:6800", detail));
    };
    // The Status row builds its FetchError directly to pass the code 404 and the text "Not Found":
    // the reason joins both, and the command-line text shows "404 Not Found" instead of the "HTTP
    // 404" message. Some rows share one window reason, such as BodyTooLarge and InflatedTooLarge,
    // so only the kind and the command-line text tell them apart. OutOfMemory and Cancelled come
    // from std::bad_alloc and FetchCancelled, which carry no kind of their own.
    return {
        {FailureKind::BadAddress, fetch(FailureKind::BadAddress, "invalid address: x"), "网址无效",
         "invalid address: x"},
        {FailureKind::Resolve, fetch(FailureKind::Resolve, "could not resolve host nowhere.test"), "找不到服务器",
         "could not resolve host nowhere.test"},
        {FailureKind::Connect, fetch(FailureKind::Connect, "could not connect to 127.0.0.1:1: refused"),
         "无法连接到服务器", "could not connect to 127.0.0.1:1: refused"},
        {FailureKind::ConnectTimeout, fetch(FailureKind::ConnectTimeout, "could not connect within 10 s"), "连接超时",
         "could not connect within 10 s"},
        {FailureKind::Idle, fetch(FailureKind::Idle, "no data received for 30 s"), "服务器长时间无响应",
         "no data received for 30 s"},
        {FailureKind::Deadline, fetch(FailureKind::Deadline, "fetch took longer than 60 s"), "下载超过总时限",
         "fetch took longer than 60 s"},
        {FailureKind::Status, std::make_exception_ptr(FetchError(FailureKind::Status, "HTTP 404", 404, "Not Found")),
         "服务器返回错误 404 Not Found", "404 Not Found"},
        {FailureKind::BodyTooLarge, fetch(FailureKind::BodyTooLarge, "response body larger than 32 MiB"), "页面过大",
         "response body larger than 32 MiB"},
        {FailureKind::HeaderTooLarge, fetch(FailureKind::HeaderTooLarge, "response header too large"), "响应头过大",
         "response header too large"},
        {FailureKind::ConnectionLost, fetch(FailureKind::ConnectionLost, "connection lost"), "连接中断",
         "connection lost"},
        {FailureKind::BadResponse, fetch(FailureKind::BadResponse, "not an HTTP response"), "服务器响应无效",
         "not an HTTP response"},
        {FailureKind::HttpClient, fetch(FailureKind::HttpClient, "could not start the HTTP client"), "下载失败",
         "could not start the HTTP client"},
        {FailureKind::Damaged, std::make_exception_ptr(DecompressionError("compressed body is truncated")),
         "页面数据损坏", "compressed body is truncated"},
        {FailureKind::InflatedTooLarge, std::make_exception_ptr(InflatedTooLarge("inflated body larger than 64 MiB")),
         "页面过大", "inflated body larger than 64 MiB"},
        {FailureKind::TooCostly, std::make_exception_ptr(ExtractionTooCostly("page too complex to read")),
         "页面无法解析", "page too complex to read"},
        {FailureKind::NotANumber, std::make_exception_ptr(ConversionError("page count is not a decimal number: x")),
         "页面无法解析", "page count is not a decimal number: x"},
        {FailureKind::PatternFailed,
         std::make_exception_ptr(SiteError(FailureKind::PatternFailed, "pattern match failed")), "页面无法解析",
         "pattern match failed"},
        {FailureKind::NoAnnouncement,
         std::make_exception_ptr(SiteError(FailureKind::NoAnnouncement, "no version announcement")),
         "版本公告页上没有版本公告", "no version announcement"},
        {FailureKind::Aria2BadAddress, aria2(FailureKind::Aria2BadAddress),
         "发送到 aria2 失败：aria2 地址不是 http 地址", "the aria2 RPC address is not an http or https address"},
        {FailureKind::Aria2Connect, aria2(FailureKind::Aria2Connect),
         "发送到 aria2 失败：无法连接到 aria2（127.0.0.1:6800）", "cannot connect to aria2 at 127.0.0.1:6800"},
        {FailureKind::Aria2Timeout, aria2(FailureKind::Aria2Timeout),
         "发送到 aria2 失败：aria2 没有及时回应（127.0.0.1:6800）", "aria2 at 127.0.0.1:6800 did not answer in time"},
        {FailureKind::Aria2NoAnswer, aria2(FailureKind::Aria2NoAnswer),
         "发送到 aria2 失败：aria2 关闭了连接，没有回答（127.0.0.1:6800）",
         "aria2 at 127.0.0.1:6800 closed the connection without an answer"},
        {FailureKind::Aria2HttpStatus, aria2(FailureKind::Aria2HttpStatus, "404"),
         "发送到 aria2 失败：aria2 回应了 HTTP 404",
         "aria2 at 127.0.0.1:6800 answered HTTP 404 without a JSON-RPC answer"},
        {FailureKind::Aria2TooLarge, aria2(FailureKind::Aria2TooLarge), "发送到 aria2 失败：aria2 的回应过大",
         "aria2's answer is larger than 1 MiB"},
        {FailureKind::Aria2NotJsonRpc, aria2(FailureKind::Aria2NotJsonRpc), "发送到 aria2 失败：aria2 的回应无法识别",
         "aria2's answer is not a JSON-RPC answer"},
        {FailureKind::Aria2Unauthorized, aria2(FailureKind::Aria2Unauthorized), "aria2 拒绝了请求：密钥不对",
         "aria2 refused the request: Unauthorized (wrong secret)"},
        {FailureKind::Aria2Refused, aria2(FailureKind::Aria2Refused, "No URI to download. (code 1)"),
         "aria2 拒绝了请求：No URI to download. (code 1)", "aria2 refused the request: No URI to download. (code 1)"},
        {FailureKind::Aria2NotInstalled, aria2(FailureKind::Aria2NotInstalled),
         "找不到 aria2c：请安装 aria2 软件包（sudo apt install aria2）",
         "aria2c is not installed (no aria2c on PATH): install the package aria2"},
        {FailureKind::Aria2GaveUp, aria2(FailureKind::Aria2GaveUp, "1"),
         "aria2 多次意外退出，已不再重启（最后退出状态 1）",
         "aria2c ended unexpectedly again and again and is not restarted any more (last exit status 1)"},
        {FailureKind::OutOfMemory, std::make_exception_ptr(std::bad_alloc()), "内存不足", "out of memory"},
        {FailureKind::Cancelled, std::make_exception_ptr(FetchCancelled()), "已取消", "fetch cancelled"},
    };
}

TEST(FailureKindTest, EveryKindHasItsReasonAndItsCliText)
{
    // A repeated kind in the rows would leave this set short and fail the count at the end.
    std::set<FailureKind> seen;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.reason);
        seen.insert(row.kind);
        // Rethrowing gives back the exception itself, which FailureKindOf, FailureReason and the
        // exception overload of cli::FailureText take; only errors derived from std::exception
        // reach those three checks.
        try {
            std::rethrow_exception(row.error);
        } catch (const std::exception& error) {
            EXPECT_EQ(FailureKindOf(error), row.kind);
            EXPECT_EQ(FailureReason(error), row.reason);
            EXPECT_EQ(cli::FailureText(error), row.cliText);
        }
        // The exception_ptr overload must produce the same text as the one that takes the
        // exception.
        EXPECT_EQ(cli::FailureText(row.error), row.cliText);
    }
    // Cancelled is the last kind: every kind up to it has its row.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(FailureKind::Cancelled) + 1);
}

TEST(FailureKindTest, AStatusWithoutTextIsItsNumberAndEveryCliTextIsOneLine)
{
    // With a code and no status text, the reason ends in the bare number.
    EXPECT_EQ(FailureReason(FailureKind::Status, 502), "服务器返回错误 502");
    // A FetchError made without status text prints just its code, not its "HTTP 502" message.
    EXPECT_EQ(cli::FailureText(FetchError(FailureKind::Status, "HTTP 502", 502)), "502");
    // A message with line breaks stays one line on the terminal.
    EXPECT_EQ(cli::FailureText(FetchError(FailureKind::Connect, "refused\n\x1b[2J")), "refused??[2J");
}

// Anything else is a fault in the program: no reason of the site's is made up for it.
TEST(FailureKindTest, AFaultIsNoFailureOfOurs)
{
    // A logic_error belongs to none of the kinds, so both lookups give an empty optional rather
    // than a reason.
    const std::logic_error fault("slot -3");
    EXPECT_EQ(FailureKindOf(fault), std::nullopt);
    EXPECT_EQ(FailureReason(fault), std::nullopt);
    // The command-line text prefixes "internal error: " to what() for such a fault.
    EXPECT_EQ(cli::FailureText(fault), "internal error: slot -3");
    // A thrown value that is not a std::exception still yields a line, with "unknown failure" in
    // place of a message.
    EXPECT_EQ(cli::FailureText(std::make_exception_ptr(42)), "internal error: unknown failure");
}

// A window whose category box breaks: the list job meets a fault that is none of the site's.
class BrokenCategorySurface : public RecordingSurface {
public:
    // The category name passed here is the one the job's status lines would quote.
    BrokenCategorySurface() : RecordingSurface("国内电影") {}
    // Throws when the job asks for the category. The escape byte in the message lets the check
    // below see that it reaches standard error as '?'.
    void categoryTextThen(std::function<void(std::string)> /*answer*/) override
    {
        throw std::logic_error("category box \x1b[2Jgone");
    }
};

TEST(FailureKindTest, AJobsFaultSaysInternalErrorAndNamesTheJobOnStandardError)
{
    FixtureServer server;
    BrokenCategorySurface surface;
    JobHost host(surface, SettingsFor(server));
    // Both flags are set so that the list job goes ahead; with only NetworkOk set it does nothing
    // at all.
    NetworkOk = true;
    VersionOk = true;
    Data record;
    // The page number and ".html" are added to this prefix, giving list_4_1.html.
    record.Url = server.root() + "/html/gndy/china/list_4_";
    record.Page = "1";

    ::testing::internal::CaptureStderr();
    host.startList(record);
    host.waitIdle();
    const std::string err = ::testing::internal::GetCapturedStderr();

    // The category is read before any status, clearing or fetch, so the window sees only the
    // controls coming back and a generic status; the detail goes to standard error, naming
    // ListJob, with the escape byte shown as '?'.
    EXPECT_THAT(surface.calls(), ::testing::ElementsAre("browsing on", "status 内部错误"));
    EXPECT_THAT(err, HasSubstr("internal error in ListJob: category box ?[2Jgone"));
    // These flags are globals and this test has no fixture to reset them, so they are put back
    // here for the tests that follow.
    NetworkOk = false;
    VersionOk = false;
}

}  // namespace
}  // namespace quenlix::test
