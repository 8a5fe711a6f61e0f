// Fetching the fixture page over loopback against a raw libcurl GET of the same bytes plus the same decoding.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>

#include "bench/BenchPages.h"
#include "bench/LoopbackServer.h"
#include "site/CodePage.h"
#include "site/Fetch.h"

namespace quenlix::bench {
namespace {

// libcurl write callback that appends each chunk of size times count bytes to the std::string
// given through CURLOPT_WRITEDATA. It reports every byte as taken, because returning fewer makes
// libcurl abort the transfer with a write error.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void FetchPage(benchmark::State& state)
{
    // The server starts once, outside the timed loop, so each iteration times only the request,
    // the transfer and the decoding.
    const LoopbackServer server(HttpOk(Cp936CategoryPage()));
    const std::string url = server.url("/html/gndy/dyzz/index.html");
    for (auto _ : state) {
        benchmark::DoNotOptimize(quenlix::FetchPage(url));
    }
}

void FetchPage_Baseline(benchmark::State& state)
{
    const LoopbackServer server(HttpOk(Cp936CategoryPage()));
    const std::string url = server.url("/html/gndy/dyzz/index.html");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state) {
        std::string body;
        // A new easy handle every iteration means each GET opens its own connection, which matches
        // a server that closes after every answer.
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // An empty proxy string turns off any proxy taken from the environment, so the request
        // goes straight to the loopback port.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, AppendBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(easy) != CURLE_OK) {
            state.SkipWithError("GET failed");
        }
        curl_easy_cleanup(easy);
        // Decoding sits inside the timed loop, so its cost counts in the baseline.
        benchmark::DoNotOptimize(Cp936ToUtf8(body));
    }
}

BENCHMARK(FetchPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(FetchPage_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quenlix::bench
