// The downloads window's work per listing, without the window: reading aria2's multicall answer into rows and
// finding what changed. IdleListing is what an idle window with 1,000 finished downloads does every ten seconds;
// ActiveListing what it does every second with 50 downloads running. Each baseline only parses the same answer,
// the floor any reading of it costs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "aria2/Aria2Downloads.h"
#include "aria2/DownloadList.h"
#include "site/BoundedJson.h"

namespace quenlix::bench {
namespace {

// aria2's answer to the listing multicall: count downloads, all active or all complete.
std::string ListingAnswer(int count, bool active, int tick)
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        const std::string name = "/downloads/影片 " + std::to_string(i) + ".1080p.mkv";
        list.push_back(
            {{"gid", "00000000000" + std::to_string(10000 + i)},
             {"status", active ? "active" : "complete"},
             {"totalLength", "1073741824"},
             {"completedLength", std::to_string(active ? tick * 1048576 : 1073741824)},
             {"downloadSpeed", active ? std::to_string(1048576 + tick * 7) : "0"},
             {"errorCode", "0"},
             {"dir", "/downloads"},
             {"files",
              {{{"path", name},
                {"uris", {{{"uri", "ftp://127.0.0.1:2121/" + std::to_string(i) + ".mkv"}, {"status", "used"}}}}}}}});
    }
    const nlohmann::json empty = nlohmann::json::array();
    return nlohmann::json{
        {"id", "quenlix"}, {"jsonrpc", "2.0"}, {"result", {{active ? list : empty}, {empty}, {active ? empty : list}}}}
        .dump();
}

std::vector<DownloadRecord> Records(int count)
{
    std::vector<DownloadRecord> records;
    for (int i = 0; i < count; ++i) {
        records.push_back({"00000000000" + std::to_string(10000 + i), "影片", "ftp://127.0.0.1:2121/x.mkv"});
    }
    return records;
}

void Listing(benchmark::State& state, bool active)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<DownloadRecord> records = Records(count);
    DownloadList list;
    int tick = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string answer = ListingAnswer(count, active, active ? ++tick : 1);
        state.ResumeTiming();
        const std::vector<Aria2CallResult> results = ReadMulticallAnswer(answer, 200, 3, "127.0.0.1:1", "secret");
        const DownloadList::Update update =
            list.apply(ReadListing(results, "secret"), records, DownloadList::Clock::now());
        benchmark::DoNotOptimize(update);
    }
}

void Listing_Baseline(benchmark::State& state, bool active)
{
    const int count = static_cast<int>(state.range(0));
    int tick = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string answer = ListingAnswer(count, active, active ? ++tick : 1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ParseBoundedJson(answer));
    }
}

void IdleListing(benchmark::State& state)
{
    Listing(state, false);
}
void IdleListing_Baseline(benchmark::State& state)
{
    Listing_Baseline(state, false);
}
void ActiveListing(benchmark::State& state)
{
    Listing(state, true);
}
void ActiveListing_Baseline(benchmark::State& state)
{
    Listing_Baseline(state, true);
}

BENCHMARK(IdleListing)->Arg(1000);
BENCHMARK(IdleListing_Baseline)->Arg(1000);
BENCHMARK(ActiveListing)->Arg(50);
BENCHMARK(ActiveListing_Baseline)->Arg(50);

}  // namespace
}  // namespace quenlix::bench
