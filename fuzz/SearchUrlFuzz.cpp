// Keyword encoding over any bytes: only "%XX" triples, and the search address is the fixed prefix plus them.
#include <cctype>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "site/Addresses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quenlix::fuzz::Require;
    const std::string keyword = quenlix::fuzz::Bytes(data, size);
    const std::string encoded = quenlix::EncodeKeyword(keyword);
    Require(encoded.size() % 3 == 0, "whole %XX triples");
    for (std::size_t i = 0; i < encoded.size(); i += 3) {
        const auto hex = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); };
        Require(encoded[i] == '%' && hex(encoded[i + 1]) && hex(encoded[i + 2]), "upper-case %XX");
    }
    Require(encoded == quenlix::EncodeKeyword(keyword), "encoding is deterministic");
    const std::string root = "http://films.test";
    Require(quenlix::SearchUrl(keyword, root) == root + "/plus/search.php?kwtype=0&keyword=" + encoded,
            "the search address is the prefix and the encoded keyword");
    return 0;
}
