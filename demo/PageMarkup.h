// Building the demo site's HTML: escaped text and CR LF line ends, as the site's pages have.
#pragma once

#include <string>
#include <string_view>

namespace quenlix::demo {

// Text made safe to place in HTML text and attribute values.
std::string EscapeHtml(std::string_view text);

// Collects a page line by line; every line ends with CR LF.
class PageMarkup {
public:
    // Opens the document: doctype, head with the code page declaration and the title, body.
    explicit PageMarkup(std::string_view title);

    PageMarkup& line(std::string_view text);
    // Closes the body and the document and hands out the page (UTF-8; the server converts it).
    std::string finish();

private:
    std::string text_;
};

}  // namespace quenlix::demo
