// A program that writes listings to a film library in a loop, for the tests that run two writers at once or kill
// one mid-write: "quenlix-library-writer FILE NAME COUNT" records COUNT listings of 25 films (0: until killed),
// addresses http://h/NAME/K/I, and prints "committed K" once listing K is in the file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/FilmLibrary.h"

int main(int argc, char* argv[])
{
    using namespace quenlix::library;
    if (argc != 4) {
        std::fprintf(stderr, "usage: quenlix-library-writer FILE NAME COUNT\n");
        return 2;
    }
    const std::string name = argv[2];
    const long count = std::strtol(argv[3], nullptr, 10);
    LibraryOpening opening = FilmLibrary::Open(argv[1]);
    if (!opening.library) {
        std::fprintf(stderr, "open: %s: %s\n", EnglishText(*opening.problem).c_str(), opening.detail.c_str());
        return 2;
    }
    if (opening.movedAsideTo) {
        std::fprintf(stderr, "moved aside: %s\n", opening.movedAsideTo->c_str());
        return 2;
    }
    FilmLibrary& library = *opening.library;
    for (long k = 0; count == 0 || k < count; ++k) {
        std::vector<quenlix::ListingRow> rows;
        for (int i = 0; i < 25; ++i) {
            const std::string key = std::to_string(k) + "/" + std::to_string(i);
            rows.push_back({"2026年剧情片《测试" + key + "》HD国语中字", "2026-12-13",
                            "一段足够长的简介，让每一次写入都跨过几页。" + key, "http://h/" + name + "/" + key});
        }
        library.recordListing({ListingSource::Kind::Category, "最新电影"}, rows);
        library.recordSend("http://h/" + name + "/" + std::to_string(k) + "/0", {"ftp://h/a.mkv"},
                           {"0123456789abcdef"});
        library.flush();
        if (const auto problem = library.takeWriteProblem()) {
            std::fprintf(stderr, "write: %s\n", EnglishText(*problem).c_str());
            return 3;
        }
        std::printf("committed %ld\n", k);
        std::fflush(stdout);
    }
    return 0;
}
