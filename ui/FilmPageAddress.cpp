#include "ui/FilmPageAddress.h"

#include <QUrl>

#include <algorithm>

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
    // The root's own authority, parsed the same way the browser will: the prefix check above already pins it.
    const QUrl url(address, QUrl::StrictMode);
    const QUrl root(siteRoot, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("http") && url.host() == root.host() &&
           url.port() == root.port() && url.userInfo().isEmpty();
}

}  // namespace quenlix
