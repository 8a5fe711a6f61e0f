// The record a command hands to the job it starts; the job owns it from then on.
#pragma once

#include <cstdint>
#include <string>

namespace quenlix {

struct Data {
    std::string Url;       // address to fetch, or the address prefix of a list page
    std::string Page;      // page number as decimal text
    std::string ZZ;        // an announcement pattern
    std::string UpUrl;     // address of the update page
    std::int32_t Num = 0;  // row index in the film grid
    // A search's words, or the category box's text when it names no category (a list of the latest films then).
    std::string Keyword;
};

}  // namespace quenlix
