// Peak memory of fetching, unpacking, decoding and extracting one large page. One case a run, so each figure
// is the peak of a fresh process; the page is built and served by a forked child, outside the figure.
//   quenlix-peak-memory plain|gzip
// prints one row of the benchmark table: | name | peak RSS | target | target RSS | peak / target |
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "bench/BenchPages.h"
#include "bench/LoopbackServer.h"
#include "site/CodePage.h"
#include "site/Fetch.h"
#include "site/GzipBody.h"
#include "site/Listing.h"

namespace quenlix::bench {
namespace {

constexpr std::size_t kMiB = 1 << 20;

struct Case {
    const char* mode;
    const char* name;
    std::size_t textBytes;  // the page before any compression
    bool gzip;
    double targetMiB;
};

const Case kCases[] = {
    {"plain", "PeakMemory/plain-32MiB", 32 * kMiB, false, 120},
    {"gzip", "PeakMemory/gzip-to-64MiB", 64 * kMiB - 64 * 1024, true, 200},
};

// The category page, then long film notes up to size bytes: a page whose text is mostly Chinese, as the site's are.
std::string LargePage(std::size_t size)
{
    const std::string notes =
        Utf8ToCp936("<p>◎简　介　一位年轻的船长带着他的船员穿越风暴，寻找传说中的岛屿。途中他们遇见了失落的城市、"
                    "古老的地图和一位神秘的老人。这是一部关于勇气、友情与家的电影。</p>\r\n");
    std::string page = Cp936CategoryPage();
    page.reserve(size);
    while (page.size() + notes.size() <= size) {
        page += notes;
    }
    return page;
}

[[noreturn]] void Serve(const Listener& listener, const Case& c)
{
    const std::string page = LargePage(c.textBytes);
    const std::string response = c.gzip ? HttpOk(GzipBody(page)) : HttpOk(page);
    const int connection = accept(listener.fd, nullptr, nullptr);
    if (connection >= 0) {
        AnswerOne(connection, response);
    }
    _exit(0);
}

int Run(const Case& c)
{
    const Listener listener;
    const pid_t server = fork();
    if (server < 0) {
        std::perror("fork");
        return 1;
    }
    if (server == 0) {
        Serve(listener, c);
    }
    std::size_t rows = 0;
    try {
        const std::string text = FetchPage(listener.url("/html/gndy/dyzz/index.html"));
        rows = ExtractCategoryPage(text).rows.size();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", c.name, error.what());
    }
    int status = 0;
    waitpid(server, &status, 0);
    if (rows == 0) {
        std::fprintf(stderr, "%s: the page gave no rows\n", c.name);
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    std::printf("| %s | %.1f MiB peak RSS | target | %.0f MiB | %.2f of the target |\n", c.name, peakMiB, c.targetMiB,
                peakMiB / c.targetMiB);
    return 0;
}

}  // namespace
}  // namespace quenlix::bench

int main(int argc, char** argv)
{
    for (const auto& c : quenlix::bench::kCases) {
        if (argc == 2 && std::strcmp(argv[1], c.mode) == 0) {
            try {
                return quenlix::bench::Run(c);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "quenlix-peak-memory: %s\n", error.what());
                return 1;
            }
        }
    }
    std::fprintf(stderr, "usage: quenlix-peak-memory plain|gzip\n");
    return 2;
}
