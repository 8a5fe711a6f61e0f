// A search result page's pager over any text: every address it gives is one URI of the site root, and holds the
// page number asked for.
#include <climits>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "site/Errors.h"
#include "site/SearchPages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quenlix::fuzz::Require;
    if (size == 0) {
        return 0;
    }
    // The first byte is the page the text stands for; the rest is the page.
    const std::int32_t current = data[0] % 20;
    const std::string page = quenlix::fuzz::Bytes(data + 1, size - 1);
    const std::string root = "http://films.test";
    try {
        const quenlix::SearchPages pages = quenlix::SearchPages::Read(page, current, root);
        Require(pages.count() >= 1, "at least one page");
        Require(!pages.address(0) && !pages.address(-1), "no page before the first");
        if (pages.count() < INT32_MAX) {
            Require(!pages.address(pages.count() + 1), "no page after the last");
        }
        for (std::int32_t n = 1; n <= pages.count() && n <= 12; ++n) {
            const auto address = pages.address(n);
            Require(address.has_value() == pages.turnable(), "every page or none");
            if (!address) {
                continue;
            }
            Require(quenlix::fuzz::StartsWith(*address, root + "/"), "on the site root");
            for (const char c : *address) {
                const auto byte = static_cast<unsigned char>(c);
                Require(byte > 0x20 && byte < 0x7F, "printable ASCII only");
            }
            Require(address->find(std::to_string(n)) != std::string::npos, "holds its page number");
            Require(n == 1 || address != pages.address(n - 1), "each page its own address");
        }
    } catch (const quenlix::ConversionError&) {
        // A page count past 32 bits, as the listing reports it.
    }
    return 0;
}
