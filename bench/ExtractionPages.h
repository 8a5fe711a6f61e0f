// The pages the extraction benchmarks measure, shared with quenlix-extraction-pages, which writes them out for
// the CPython comparison (extraction_re.py) so both read exactly the same text.
#pragma once

#include <string>

#include "tests/support/FixtureFiles.h"
#include "tests/support/HostilePages.h"

namespace quenlix::bench {

inline const std::string kRoot = "http://films.test";

// The fixture pages as the site sends them, with CR LF line ends.
inline const std::string& CategoryFixture()
{
    static const std::string page = test::ReadFixtureWithCrLf("category-page.html");
    return page;
}
inline const std::string& SearchFixture()
{
    static const std::string page = test::ReadFixtureWithCrLf("search-page.html");
    return page;
}
inline const std::string& DetailFixture()
{
    static const std::string page = test::ReadFixtureWithCrLf("detail-page.html");
    return page;
}
inline const std::string& ManyFilms()
{
    static const std::string page = test::ManyFilmsCategoryPage(2000, 768);
    return page;
}

}  // namespace quenlix::bench
