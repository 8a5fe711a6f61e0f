// The demo film site's answers, independent of the HTTP server that carries them.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "demo/Catalogue.h"

namespace quenlix::demo {

struct Reply {
    int status = 200;
    std::string contentType = "text/html; charset=gb2312";
    std::string body;          // code page 936 bytes
    bool gzipUnasked = false;  // send this one gzip-compressed whatever the request offered
};

// Query keys to values, percent-decoded to raw bytes (the search keyword stays in code page 936).
using QueryParams = std::multimap<std::string, std::string>;

class DemoSite {
public:
    // quirks: list pages show the real site's oddities (see RenderListPage); gzip unasked comes either way.
    // ftpRoot: where the detail pages' download addresses point (see FtpLinksOf).
    DemoSite(Catalogue catalogue, std::string announcedVersion, bool quirks = false, std::string ftpRoot = {});

    // The answer to a GET of path (without the query).
    Reply answer(std::string_view path, const QueryParams& params) const;

private:
    Reply listPage(const FilmList& list, int page) const;
    Reply searchPage(const QueryParams& params) const;
    Reply detailPage(std::string_view path, int id) const;

    Catalogue catalogue_;
    std::string announcedVersion_;
    bool quirks_;
    std::string ftpRoot_;
};

}  // namespace quenlix::demo
