// Reading a detail page's labelled fields: on the fixture page against extracting its download addresses (the
// work a detail page already costs), and on hostile pages at two sizes, whose bytes per second must stay flat.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ExtractionPages.h"
#include "site/FilmFields.h"
#include "site/FtpLinks.h"

namespace quenlix::bench {
namespace {

template <typename Read>
void Measure(benchmark::State& state, const std::string& page, Read read)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(page));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

std::string Grown(const std::string& repeat, std::size_t bytes)
{
    std::string page;
    page.reserve(bytes + repeat.size());
    while (page.size() < bytes) {
        page += repeat;
    }
    return page;
}

void ReadFilmFields(benchmark::State& state)
{
    Measure(state, DetailFixture(), [](const std::string& page) { return quenlix::ReadFilmFields(page); });
}
void ReadFilmFields_Baseline(benchmark::State& state)
{
    Measure(state, DetailFixture(),
            [](const std::string& page) { return quenlix::ExtractFtpLinks(DecodedText::FromDecoder(page)); });
}

// Marks without labels, labels spread letter by letter over one line, fields past the cap, and openings that
// nothing closes.
void FieldsHostileMarks(benchmark::State& state)
{
    Measure(state, Grown("◎", static_cast<std::size_t>(state.range(0))),
            [](const std::string& page) { return quenlix::ReadFilmFields(page); });
}
void FieldsHostileSpreadLabel(benchmark::State& state)
{
    Measure(state, "◎" + Grown("甲 ", static_cast<std::size_t>(state.range(0))),
            [](const std::string& page) { return quenlix::ReadFilmFields(page); });
}
void FieldsHostileManyFields(benchmark::State& state)
{
    Measure(state, Grown("◎片　　名　甲<br />", static_cast<std::size_t>(state.range(0))),
            [](const std::string& page) { return quenlix::ReadFilmFields(page); });
}
void FieldsHostileOpenings(benchmark::State& state)
{
    Measure(state, "◎片名 " + Grown("&#<!<</", static_cast<std::size_t>(state.range(0))),
            [](const std::string& page) { return quenlix::ReadFilmFields(page); });
}

BENCHMARK(ReadFilmFields)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadFilmFields_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(FieldsHostileMarks)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(FieldsHostileSpreadLabel)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(FieldsHostileManyFields)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(FieldsHostileOpenings)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quenlix::bench
