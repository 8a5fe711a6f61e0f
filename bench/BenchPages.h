// Real-shaped pages for the decoding and fetching benchmarks: the test fixture category page, repeated.
#pragma once

#include <cstddef>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "site/CodePage.h"

namespace quenlix::bench {

inline std::string FixtureText(const std::string& name)
{
    std::ifstream file(std::string(QUENLIX_FIXTURES_DIR) + "/" + name, std::ios::binary);
    if (!file) {
        throw std::runtime_error("missing fixture page " + name);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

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
    return Utf8ToCp936(FixtureText("category-page.html"));
}

// The same, repeated to about size bytes.
inline std::string Cp936CategoryPage(std::size_t size)
{
    return Repeated(Cp936CategoryPage(), size);
}

inline std::string Utf8CategoryPage(std::size_t size)
{
    return Repeated(FixtureText("category-page.html"), size);
}

constexpr std::size_t kSmallPage = 20 << 10;
constexpr std::size_t kLargePage = 5 << 20;

}  // namespace quenlix::bench
