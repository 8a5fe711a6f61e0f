// UnpackBody on any bytes: it inflates, passes through or throws DecompressionError, and gives back exactly
// what GzipBody packed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "site/Errors.h"
#include "site/GzipBody.h"
#include "site/UnpackBody.h"

namespace {

constexpr std::size_t kCap = 1 << 20;  // small, so bombs in the corpus end quickly

bool LooksCompressed(const std::string& body)
{
    return body.size() >= 3 && static_cast<unsigned char>(body[1]) == 0x8B &&
           static_cast<unsigned char>(body[2]) == 0x08;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quenlix::fuzz::Require;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const std::string unpacked = quenlix::UnpackBody(bytes, kCap);
        Require(unpacked.size() <= kCap, "the inflated size stays within the cap");
        Require(LooksCompressed(bytes) || unpacked == bytes, "a body that is not gzip comes back unchanged");
    } catch (const quenlix::DecompressionError&) {
        Require(LooksCompressed(bytes), "only a body that looks compressed can fail to unpack");
    }
    Require(quenlix::UnpackBody(quenlix::GzipBody(bytes), kCap) == bytes, "UnpackBody(GzipBody(x)) == x");
    return 0;
}
