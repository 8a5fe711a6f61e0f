// Real-shaped pages for the decoding and fetching benchmarks: the test fixture category page, repeated.
#pragma once

#include <cstddef>
#include <string>

#include "site/CodePage.h"
#include "tests/support/FixtureFiles.h"

namespace quenlix::bench {

// page repeated to about size bytes, cut after a line end so no character is split.
inline std::string Repeated(const std::string& page, std::size_t size)
{
    std::string text;
    text.reserve(size + page.size());
    while (text.size() < size) {
        text += page;
    }
    text.resize(text.rfind('\n', size) + 1);
    return text;
}

// The category page as the site serves it, in code page 936.
inline std::string Cp936CategoryPage()
{
    return Utf8ToCp936(test::ReadFixture("category-page.html"));
}

// The same, repeated to about size bytes.
inline std::string Cp936CategoryPage(std::size_t size)
{
    return Repeated(Cp936CategoryPage(), size);
}

inline std::string Utf8CategoryPage(std::size_t size)
{
    return Repeated(test::ReadFixture("category-page.html"), size);
}

constexpr std::size_t kSmallPage = 20 << 10;
constexpr std::size_t kLargePage = 5 << 20;

}  // namespace quenlix::bench
