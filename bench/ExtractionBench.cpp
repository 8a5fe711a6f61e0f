// Extraction on the test fixture pages against the extraction before patterns were cached, and on hostile
// pages at two sizes, whose bytes per second must stay flat.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ExtractionBaseline.h"
#include "site/FtpLinks.h"
#include "site/Listing.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/HostilePages.h"

namespace quenlix::bench {
namespace {

const std::string kRoot = "http://films.test";

template <typename Extract>
void Measure(benchmark::State& state, const std::string& page, Extract extract)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(extract(page));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

const std::string& CategoryFixture()
{
    static const std::string page = test::ReadFixtureWithCrLf("category-page.html");
    return page;
}
const std::string& SearchFixture()
{
    static const std::string page = test::ReadFixtureWithCrLf("search-page.html");
    return page;
}
const std::string& DetailFixture()
{
    static const std::string page = test::ReadFixtureWithCrLf("detail-page.html");
    return page;
}
const std::string& ManyFilms()
{
    static const std::string page = test::ManyFilmsCategoryPage(2000, 768);
    return page;
}

void ExtractCategoryPage(benchmark::State& state)
{
    Measure(state, CategoryFixture(), [](const std::string& page) { return quenlix::ExtractCategoryPage(page, kRoot); });
}
void ExtractCategoryPage_Baseline(benchmark::State& state)
{
    Measure(state, CategoryFixture(), [](const std::string& page) { return baseline::ExtractCategoryPage(page, kRoot); });
}
void ExtractSearchPage(benchmark::State& state)
{
    Measure(state, SearchFixture(), [](const std::string& page) { return quenlix::ExtractSearchPage(page, kRoot); });
}
void ExtractSearchPage_Baseline(benchmark::State& state)
{
    Measure(state, SearchFixture(), [](const std::string& page) { return baseline::ExtractSearchPage(page, kRoot); });
}
void ExtractFtpLinks(benchmark::State& state)
{
    Measure(state, DetailFixture(), [](const std::string& page) { return quenlix::ExtractFtpLinks(page); });
}
void ExtractFtpLinks_Baseline(benchmark::State& state)
{
    Measure(state, DetailFixture(), [](const std::string& page) { return baseline::ExtractFtpLinks(page); });
}
void ExtractCategoryPage2000Films(benchmark::State& state)
{
    Measure(state, ManyFilms(), [](const std::string& page) { return quenlix::ExtractCategoryPage(page, kRoot); });
}
void ExtractCategoryPage2000Films_Baseline(benchmark::State& state)
{
    Measure(state, ManyFilms(), [](const std::string& page) { return baseline::ExtractCategoryPage(page, kRoot); });
}

BENCHMARK(ExtractCategoryPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExtractCategoryPage_Baseline)->Unit(benchmark::kMicrosecond);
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
                                             return shape.kind == test::PageKind::Category
                                                        ? quenlix::ExtractCategoryPage(text, kRoot)
                                                        : quenlix::ExtractSearchPage(text, kRoot);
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
