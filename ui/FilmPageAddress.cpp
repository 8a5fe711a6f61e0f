#include "ui/FilmPageAddress.h"

#include <algorithm>
#include <optional>

#include "site/Url.h"

namespace quenlix {

bool IsFilmPageAddress(const QString& address, const QString& siteRoot)
{
    if (!siteRoot.startsWith(QLatin1String("http://")) || !address.startsWith(siteRoot + QLatin1Char('/'))) {
        return false;
    }
    const bool plain = std::all_of(address.begin(), address.end(), [](QChar c) {
        return c.unicode() > 0x20 && c.unicode() != 0x7f && !(c.unicode() >= 0x80 && c.unicode() <= 0x9f);
    });
    if (!plain) {
        return false;
    }
    // The root's own authority, as the parser reads it: the prefix check above already pins it.
    const std::optional<UrlParts> url = ParseUrl(address.toStdString());
    const std::optional<UrlParts> root = ParseUrl(siteRoot.toStdString());
    return url && root && url->scheme == "http" && url->host == root->host &&
           url->effectivePort == root->effectivePort && !url->hasUser;
}

}  // namespace quenlix
