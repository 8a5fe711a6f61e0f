// quenlix-extraction-pages DIR: writes the pages the extraction benchmarks measure into DIR, with what Quenlix
// extracts from each (expected.json), for extraction_re.py to time CPython on the same pages and check its rows.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "bench/ExtractionPages.h"
#include "site/FtpLinks.h"
#include "site/Listing.h"

namespace {

// A missing link or page count becomes JSON null. This lets the comparison script tell an absent
// value from an empty string.
nlohmann::json ToJson(const quenlix::ListingResult& result)
{
    nlohmann::json rows = nlohmann::json::array();
    for (const quenlix::ListingRow& row : result.rows) {
        rows.push_back({{"title", row.title},
                        {"date", row.date},
                        {"intro", row.intro},
                        {"link", row.link ? nlohmann::json(*row.link) : nlohmann::json()}});
    }
    return {{"pageCount", result.pageCount ? nlohmann::json(*result.pageCount) : nlohmann::json()}, {"rows", rows}};
}

void Write(const std::filesystem::path& path, const std::string& text)
{
    // The text is written as raw bytes, so the CR LF line ends reach the script unchanged.
    std::ofstream(path, std::ios::binary) << text;
}

int Run(int argc, char* argv[])
{
    // Exit code 2 means a usage error. Exit code 1, in main, means the run failed.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    using namespace quenlix::bench;
    // The directory is not created here, so it must already exist.
    const std::filesystem::path dir = argv[1];
    Write(dir / "category.html", CategoryFixture());
    Write(dir / "search.html", SearchFixture());
    Write(dir / "detail.html", DetailFixture());
    Write(dir / "films2000.html", ManyFilms());
    // The pages are passed as plain strings, the form that is checked for UTF-8 first.
    const nlohmann::json expected = {
        {"root", kRoot},
        {"category", ToJson(quenlix::ExtractCategoryPage(CategoryFixture(), kRoot))},
        {"search", ToJson(quenlix::ExtractSearchPage(SearchFixture(), kRoot))},
        {"detail", quenlix::ExtractFtpLinks(DetailFixture())},
        {"films2000", ToJson(quenlix::ExtractCategoryPage(ManyFilms(), kRoot))},
    };
    // dump(1) indents each level by one space.
    Write(dir / "expected.json", expected.dump(1));
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Any std::exception from extraction, JSON or the files is printed after the program's name.
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
}
