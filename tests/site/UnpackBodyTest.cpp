#include "site/UnpackBody.h"

#include <gtest/gtest.h>

#include <random>

#include "site/Errors.h"
#include "tests/support/FixtureServer.h"

namespace quenlix::test {
namespace {

// Incompressible bytes, so the gzip form spans several 32768-byte input pieces too.
std::string NoiseBytes(std::size_t size)
{
    std::mt19937 random(42);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

TEST(UnpackBody, InflatesGzipAcrossManyPieces)
{
    const std::string noise = NoiseBytes(200'000);
    const std::string text(300'000, 'a');
    EXPECT_EQ(UnpackBody(Gzip(noise)), noise);
    EXPECT_EQ(UnpackBody(Gzip(text)), text);
    EXPECT_EQ(UnpackBody(Gzip("")), "");
}

TEST(UnpackBody, IgnoresBytesAfterTheMember)
{
    const std::string page = "<html>电影</html>";
    EXPECT_EQ(UnpackBody(Gzip(page) + "trailing junk\x1F\x8B"), page);
    EXPECT_EQ(UnpackBody(Gzip(page) + Gzip("second member")), page);
}

TEST(UnpackBody, BodiesThatDoNotLookCompressedAreCopied)
{
    const std::string cases[] = {
        "",
        "\x1F\x8B",  // too short to be examined
        "<html><body>page</body></html>",
        std::string("\x1F\x8B\x09rest"),                         // method byte is not deflate
        std::string("\x78\x9C\x4B\x04\x00\x00\x62\x00\x62", 9),  // a zlib stream: only bytes 1 and 2 decide
    };
    for (const auto& body : cases) {
        EXPECT_EQ(UnpackBody(body), body);
    }
}

TEST(UnpackBody, DamagedStreamsAreDecompressionErrors)
{
    const std::string member = Gzip(NoiseBytes(100'000));
    std::string badChecksum = member;
    badChecksum[badChecksum.size() - 6] ^= 0x01;
    const std::string cases[] = {
        std::string("<\x8B\x08html>"),  // 8B 08 after a byte that is not 1F
        std::string("\x00\x8B\x08\x00\x00", 5),
        std::string("\x1F\x8B\x08", 3),       // shorter than any gzip member
        member.substr(0, member.size() - 4),  // trailer cut short
        member.substr(0, member.size() / 2),  // cut in the middle of the deflate data
        member.substr(0, 10),                 // header only
        badChecksum,
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(UnpackBody(cases[i]), DecompressionError);
    }
}

TEST(UnpackBody, InflatedSizeIsCapped)
{
    const std::string bomb = Gzip(std::string(8u << 20, '\0'));
    ASSERT_LT(bomb.size(), 100'000u);
    try {
        UnpackBody(bomb, 1u << 20);
        FAIL() << "a body inflating past the cap was accepted";
    } catch (const DecompressionError& error) {
        EXPECT_STREQ(error.what(), "inflated body larger than 1 MiB");
    }
    const std::string exact(1u << 20, 'z');
    EXPECT_EQ(UnpackBody(Gzip(exact), exact.size()), exact);
}

}  // namespace
}  // namespace quenlix::test
