// An address made one URI over any bytes: nothing left that a terminal or a line reader acts on, and an
// address without control characters unchanged.
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "site/OneUri.h"

namespace {

// C0, DEL, and the UTF-8 form of a C1 control.
bool HoldsControl(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quenlix::fuzz::Require;
    const std::string address = quenlix::fuzz::Bytes(data, size);
    const std::string uri = quenlix::AsOneUri(address);
    Require(!HoldsControl(uri), "no control character left");
    Require(HoldsControl(address) || uri == address, "an address without control characters is unchanged");
    Require(!quenlix::fuzz::IsWellFormedUtf8(address) || quenlix::fuzz::IsWellFormedUtf8(uri), "UTF-8 stays UTF-8");
    Require(quenlix::AsOneUri(uri) == uri, "applying it twice changes nothing");
    return 0;
}
