/*
 * Builds HTML pages as one growing string. The constructor writes the head, line appends text plus
 * CR LF and returns the builder for chaining, and finish closes the document and moves the text
 * out, so finish is the last call on a builder.
 */
#include "demo/PageMarkup.h"

namespace quenlix::demo {

std::string EscapeHtml(std::string_view text)
{
    std::string escaped;
    // Reserving the input size covers text with nothing to escape; each escaped character makes
    // the result longer.
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

PageMarkup::PageMarkup(std::string_view title)
{
    line("<!DOCTYPE html>");
    line("<html>");
    line("<head>");
    line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />");
    line(std::string("<title>") + EscapeHtml(title) + "</title>");
    line("<style>body{font:12px sans-serif;margin:12px} .ulink{font-weight:bold} .pager{margin:8px 0}</style>");
    line("</head>");
    line("<body>");
}

PageMarkup& PageMarkup::line(std::string_view text)
{
    text_ += text;
    text_ += "\r\n";
    return *this;
}

std::string PageMarkup::finish()
{
    line("</body>");
    line("</html>");
    return std::move(text_);
}

}  // namespace quenlix::demo
