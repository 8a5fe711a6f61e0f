// The page files in tests/fixtures, read by the tests and the benchmarks.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace quenlix::test {

inline std::string ReadFixture(const std::string& name)
{
    const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / name;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("no fixture " + path.string());
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Fixture files are kept with LF line ends; the site sends CR LF.
inline std::string ReadFixtureWithCrLf(const std::string& name)
{
    std::string crlf;
    for (char c : ReadFixture(name)) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf;
}

}  // namespace quenlix::test
