// Which addresses the window hands to the desktop's browser as a film's page.
#pragma once

#include <QString>

namespace quenlix {

// True only for one plain http:// address on the site itself: siteRoot ("http://host[:port]", no trailing
// slash) followed by "/" and a path, with no space, control character or anything else that would make it
// more than one well-formed URI. Anything a page could smuggle in (another host, another scheme, a second
// argument) is refused.
bool IsFilmPageAddress(const QString& address, const QString& siteRoot);

}  // namespace quenlix
