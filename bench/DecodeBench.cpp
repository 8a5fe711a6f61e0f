// Decoding a page against one raw call of the library that does the work, on the same bytes.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <zlib.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "bench/BenchPages.h"
#include "site/CodePage.h"
#include "site/ContentCharset.h"
#include "site/GzipBody.h"
#include "site/UnpackBody.h"

namespace quenlix::bench {
namespace {

// One iconv call over all of input into an output buffer that is already big enough.
void RawIconv(benchmark::State& state, const char* from, const std::string& input)
{
    // iconv_open reports failure as (iconv_t)-1, so a converter the platform lacks throws before
    // any iteration is timed.
    iconv_t handle = iconv_open("UTF-8", from);
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("iconv_open failed");
    }
    // The output buffer is allocated once, outside the loop, with room for the UTF-8 text to grow
    // past the input. That way the one call converts the whole page instead of stopping for want
    // of room.
    std::string out(input.size() * 2 + 16, '\0');
    for (auto _ : state) {
        // iconv advances the pointers and counts it is given, so each iteration sets them back to
        // the start of both buffers.
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        // A call with all null arguments resets the converter's shift state, so every iteration
        // starts from the same state.
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        // iconv returns (size_t)-1 when it stops early. SkipWithError then marks this run as an
        // error rather than timing a partial conversion.
        if (iconv(handle, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            state.SkipWithError("iconv stopped");
        }
        // The converted text is never read. These two calls keep the compiler from dropping the
        // conversion as dead work.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    iconv_close(handle);
    // Throughput is counted in input bytes, as in the decoding benchmarks, so each baseline's
    // bytes per second compare directly with theirs.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void Cp936ToUtf8(benchmark::State& state)
{
    // range(0) is one of the sizes from QUENLIX_PAGE_SIZES, 20 KiB or 5 MiB. The page is built
    // before the loop so only the decoding is timed.
    const std::string page = Cp936CategoryPage(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(quenlix::Cp936ToUtf8(page));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void Cp936ToUtf8_Baseline(benchmark::State& state)
{
    RawIconv(state, "CP936", Cp936CategoryPage(static_cast<std::size_t>(state.range(0))));
}

// The charset decoding behind FetchText, for the site's code page and for UTF-8.
void DecodeByContentType(benchmark::State& state, const std::string& contentType, const std::string& page)
{
    // The header is wrapped in an optional once, so the loop times only the lookup and the
    // decoding.
    const std::optional<std::string> header = contentType;
    for (auto _ : state) {
        benchmark::DoNotOptimize(quenlix::DecodeByContentType(header, page));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void DecodeGbkByContentType(benchmark::State& state)
{
    const std::string page = Cp936CategoryPage(static_cast<std::size_t>(state.range(0)));
    DecodeByContentType(state, "text/html; charset=gb2312", page);
}

void DecodeGbkByContentType_Baseline(benchmark::State& state)
{
    // This is the same raw CP936 call as Cp936ToUtf8_Baseline, even though the header names
    // gb2312.
    RawIconv(state, "CP936", Cp936CategoryPage(static_cast<std::size_t>(state.range(0))));
}

void DecodeUtf8ByContentType(benchmark::State& state)
{
    DecodeByContentType(state, "text/html; charset=utf-8", Utf8CategoryPage(static_cast<std::size_t>(state.range(0))));
}

void DecodeUtf8ByContentType_Baseline(benchmark::State& state)
{
    // A UTF-8 to UTF-8 pass is the floor for a page that needs no conversion.
    RawIconv(state, "UTF-8", Utf8CategoryPage(static_cast<std::size_t>(state.range(0))));
}

void UnpackBody(benchmark::State& state)
{
    const std::string page = Cp936CategoryPage(static_cast<std::size_t>(state.range(0)));
    // The page is gzipped once, outside the loop. Throughput is still counted in uncompressed page
    // bytes.
    const std::string body = GzipBody(page);
    for (auto _ : state) {
        benchmark::DoNotOptimize(quenlix::UnpackBody(body));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// One inflate call over the whole body into an output buffer that is already big enough.
void UnpackBody_Baseline(benchmark::State& state)
{
    const std::string page = Cp936CategoryPage(static_cast<std::size_t>(state.range(0)));
    std::string body = GzipBody(page);
    std::string out(page.size() + 16, '\0');
    for (auto _ : state) {
        z_stream stream{};
        // A windowBits of 15 + 32 lets zlib accept either a gzip or a zlib header, with the
        // largest window.
        inflateInit2(&stream, 15 + 32);
        stream.next_in = reinterpret_cast<Bytef*>(body.data());
        stream.avail_in = static_cast<uInt>(body.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        // With the whole input and enough output room, Z_FINISH must reach Z_STREAM_END in a
        // single call. Any other result is reported as an error.
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) {
            state.SkipWithError("inflate did not finish");
        }
        inflateEnd(&stream);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The macro follows the `->` of each registration, so every benchmark runs at both page sizes and
// reports in microseconds.
#define QUENLIX_PAGE_SIZES Arg(kSmallPage)->Arg(kLargePage)->Unit(benchmark::kMicrosecond)

BENCHMARK(Cp936ToUtf8)->QUENLIX_PAGE_SIZES;
BENCHMARK(Cp936ToUtf8_Baseline)->QUENLIX_PAGE_SIZES;
BENCHMARK(DecodeGbkByContentType)->QUENLIX_PAGE_SIZES;
BENCHMARK(DecodeGbkByContentType_Baseline)->QUENLIX_PAGE_SIZES;
BENCHMARK(DecodeUtf8ByContentType)->QUENLIX_PAGE_SIZES;
BENCHMARK(DecodeUtf8ByContentType_Baseline)->QUENLIX_PAGE_SIZES;
BENCHMARK(UnpackBody)->QUENLIX_PAGE_SIZES;
BENCHMARK(UnpackBody_Baseline)->QUENLIX_PAGE_SIZES;

}  // namespace
}  // namespace quenlix::bench
