// The fast search against the library's searches (memmem, std::string_view::find, the Boyer-Moore-Horspool
// searcher) on the needles the scanners look for, each searched as the scanners search it: a block's start or end
// and the page count through the whole page, every occurrence front to back; a field's markers in each film block,
// from the block's start to the first one. bench/fast-search.sh turns the results into rows of the table.
#include <benchmark/benchmark.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/ExtractionPages.h"
#include "site/BlockCutter.h"
#include "site/FastSearch.h"

namespace quenlix::bench {
namespace {

// Occurrences of needle in text, each found by find(text, needle, from).
template <typename FindFrom>
std::size_t CountAll(std::string_view text, std::string_view needle, FindFrom find)
{
    std::size_t count = 0;
    for (std::size_t at = find(text, needle, 0); at != std::string_view::npos; at = find(text, needle, at + 1)) {
        ++count;
    }
    return count;
}

std::size_t BySimd(std::string_view text, std::string_view needle, std::size_t from)
{
    return scan::Find(text, needle, from, scan::By::Simd);
}

std::size_t ByMemmem(std::string_view text, std::string_view needle, std::size_t from)
{
    if (from > text.size()) {
        return std::string_view::npos;
    }
    const void* found = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

std::size_t ByStringView(std::string_view text, std::string_view needle, std::size_t from)
{
    return text.find(needle, from);
}

struct Needle {
    const char* page;  // the page's name in the table
    const std::string* text;
    scan::BlockShape shape;
    bool inBlocks;  // searched in each film block rather than through the page
    std::string_view needle;
};

// The film blocks of a page, cut once.
const std::vector<std::string_view>& BlocksOf(const std::string& page, scan::BlockShape shape)
{
    static std::map<const std::string*, std::vector<std::string_view>> cut;
    auto& blocks = cut[&page];
    if (blocks.empty()) {
        scan::BlockCutter cutter(page, shape);
        while (const auto block = cutter.next()) {
            blocks.push_back(block->text);
        }
    }
    return blocks;
}

template <typename FindFrom>
std::size_t Search(const Needle& n, FindFrom find)
{
    if (!n.inBlocks) {
        return CountAll(*n.text, n.needle, find);
    }
    std::size_t found = 0;
    for (const std::string_view block : BlocksOf(*n.text, n.shape)) {
        found += find(block, n.needle, 0) != std::string_view::npos ? 1 : 0;
    }
    return found;
}

template <typename FindFrom>
void Measure(benchmark::State& state, const Needle& n, FindFrom find)
{
    const std::size_t expected = Search(n, BySimd);
    for (auto _ : state) {
        const std::size_t count = Search(n, find);
        benchmark::DoNotOptimize(count);
        if (count != expected) {
            state.SkipWithError("a search found another count");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n.text->size()));
    state.counters["needle_bytes"] = static_cast<double>(n.needle.size());
    state.counters["matches"] = static_cast<double>(expected);
}

void MeasureHorspool(benchmark::State& state, const Needle& n)
{
    // The searcher's table is built once a needle, as a scanner would keep it.
    const std::boyer_moore_horspool_searcher searcher(n.needle.begin(), n.needle.end());
    Measure(state, n, [&](std::string_view text, std::string_view needle, std::size_t from) {
        if (from > text.size()) {
            return std::string_view::npos;
        }
        const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), searcher);
        return found == text.end() && !needle.empty() ? std::string_view::npos
                                                      : static_cast<std::size_t>(found - text.begin());
    });
}

// The fixtures hold a few films; a result page of the site holds 25, a detail page far more text around its
// addresses. Repeated to about that size, a search's own cost shows rather than the cost of the call.
const std::string& Repeated(const std::string& page, int times)
{
    static std::vector<std::unique_ptr<std::string>> kept;
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += page;
    }
    kept.push_back(std::make_unique<std::string>(std::move(text)));
    return *kept.back();
}

const std::vector<Needle>& Needles()
{
    static const std::string& search = Repeated(SearchFixture(), 8);
    static const std::string& detail = Repeated(DetailFixture(), 16);
    constexpr auto kCategory = scan::BlockShape::Category;
    constexpr auto kSearch = scan::BlockShape::Search;
    static const std::vector<Needle> needles = {
        {"category", &ManyFilms(), kCategory, false, "html\" class=\"ulink\">"},
        {"category", &ManyFilms(), kCategory, false, "</table>"},
        {"category", &ManyFilms(), kCategory, false, "共"},
        {"category", &ManyFilms(), kCategory, true, "\"ulink\">"},
        {"category", &ManyFilms(), kCategory, true, "</a>"},
        {"category", &ManyFilms(), kCategory, true, "2\" style=\"padding-left:3px\">"},
        {"search", &search, kSearch, false, ".html'>"},
        {"search", &search, kSearch, false, "</font> "},
        {"search", &search, kSearch, true, "'>"},
        {"search", &search, kSearch, true, "</a"},
        {"search", &search, kSearch, true, "◎"},
        {"detail", &detail, kCategory, false, "\"ftp://"},
    };
    return needles;
}

// Benchmark names: FastSearch/<searcher>/<page>[ blocks]/<needle>, the needle as written in the scanners.
const bool kRegistered = [] {
    for (const Needle& n : Needles()) {
        const std::string suffix = std::string(n.page) + (n.inBlocks ? " blocks/" : "/") + std::string(n.needle);
        benchmark::RegisterBenchmark(("FastSearch/simd/" + suffix).c_str(),
                                     [&n](benchmark::State& state) { Measure(state, n, BySimd); });
        benchmark::RegisterBenchmark(("FastSearch/memmem/" + suffix).c_str(),
                                     [&n](benchmark::State& state) { Measure(state, n, ByMemmem); });
        benchmark::RegisterBenchmark(("FastSearch/string_view::find/" + suffix).c_str(),
                                     [&n](benchmark::State& state) { Measure(state, n, ByStringView); });
        benchmark::RegisterBenchmark(("FastSearch/horspool/" + suffix).c_str(),
                                     [&n](benchmark::State& state) { MeasureHorspool(state, n); });
    }
    return true;
}();

}  // namespace
}  // namespace quenlix::bench

BENCHMARK_MAIN();
