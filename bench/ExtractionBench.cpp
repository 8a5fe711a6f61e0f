// Extraction on the test fixture pages and on a page of 2000 films, scanning against the pattern rules it
// replaces (ReferenceExtraction.h), and on hostile pages at two sizes, whose bytes per second must stay flat.
// Pages are passed as the jobs pass them, as a decoder's output (no UTF-8 check); ExtractCategoryPageCheckingUtf8
// shows the cost of a page of unknown origin. Each benchmark counts the pages it handed to the pattern rules
// ("fallbacks").
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ExtractionPages.h"
#include "site/FtpLinks.h"
#include "site/Listing.h"
#include "site/ReferenceExtraction.h"
#include "site/ScanReach.h"
#include "tests/support/HostilePages.h"

namespace quenlix::bench {
namespace {

template <typename Extract>
void Measure(benchmark::State& state, const std::string& page, Extract extract)
{
    const std::uint64_t fallbacks = ReferenceFallbackCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(extract(page));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["fallbacks"] = static_cast<double>(ReferenceFallbackCount() - fallbacks);
}

void ExtractCategoryPage(benchmark::State& state)
{
    Measure(state, CategoryFixture(), [](const std::string& page) {
        return quenlix::ExtractCategoryPage(DecodedText::FromDecoder(page), kRoot);
    });
}
void ExtractCategoryPage_Baseline(benchmark::State& state)
{
    Measure(state, CategoryFixture(),
            [](const std::string& page) { return reference::ExtractCategoryPage(page, kRoot); });
}
void ExtractSearchPage(benchmark::State& state)
{
    Measure(state, SearchFixture(),
            [](const std::string& page) { return quenlix::ExtractSearchPage(DecodedText::FromDecoder(page), kRoot); });
}
void ExtractSearchPage_Baseline(benchmark::State& state)
{
    Measure(state, SearchFixture(), [](const std::string& page) { return reference::ExtractSearchPage(page, kRoot); });
}
void ExtractFtpLinks(benchmark::State& state)
{
    Measure(state, DetailFixture(),
            [](const std::string& page) { return quenlix::ExtractFtpLinks(DecodedText::FromDecoder(page)); });
}
void ExtractFtpLinks_Baseline(benchmark::State& state)
{
    Measure(state, DetailFixture(), [](const std::string& page) { return reference::ExtractFtpLinks(page); });
}
void ExtractCategoryPage2000Films(benchmark::State& state)
{
    Measure(state, ManyFilms(), [](const std::string& page) {
        return quenlix::ExtractCategoryPage(DecodedText::FromDecoder(page), kRoot);
    });
}
void ExtractCategoryPage2000Films_Baseline(benchmark::State& state)
{
    Measure(state, ManyFilms(), [](const std::string& page) { return reference::ExtractCategoryPage(page, kRoot); });
}
// A page of unknown origin: checked for UTF-8 first.
void ExtractCategoryPageCheckingUtf8(benchmark::State& state)
{
    Measure(state, CategoryFixture(),
            [](const std::string& page) { return quenlix::ExtractCategoryPage(page, kRoot); });
}

BENCHMARK(ExtractCategoryPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExtractCategoryPage_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExtractCategoryPageCheckingUtf8)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExtractSearchPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExtractSearchPage_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExtractFtpLinks)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExtractFtpLinks_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExtractCategoryPage2000Films)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtractCategoryPage2000Films_Baseline)->Unit(benchmark::kMillisecond);

// Hostile pages: "Hostile<Shape>/<KiB>". The script compares each size's bytes per second with the smallest's.
const bool kHostileRegistered = [] {
    for (const test::HostilePage& shape : test::HostilePages()) {
        benchmark::RegisterBenchmark(("Hostile" + std::string(shape.name)).c_str(),
                                     [shape](benchmark::State& state) {
                                         const std::string page =
                                             test::Grow(shape, static_cast<std::size_t>(state.range(0)) * 1024);
                                         Measure(state, page, [&shape](const std::string& text) {
                                             const DecodedText decoded = DecodedText::FromDecoder(text);
                                             return shape.kind == test::PageKind::Category
                                                        ? quenlix::ExtractCategoryPage(decoded, kRoot)
                                                        : quenlix::ExtractSearchPage(decoded, kRoot);
                                         });
                                     })
            ->Arg(384)
            ->Arg(1536)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace quenlix::bench
