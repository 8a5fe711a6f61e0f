/*
 * Turns a library mark into its grid label, adding LocalMinute's time for copied and sent films;
 * None or any unlisted kind gives an empty mark.
 */
#include "ui/FilmMarks.h"

#include "ui/QtText.h"

namespace quenlix {

GridMark GridMarkOf(const library::FilmMark& mark)
{
    switch (mark.kind) {
    case library::MarkKind::New:
        return {mark.kind, Q("新影片")};
    case library::MarkKind::Copied:
        return {mark.kind, Q("已复制 ") + Q(library::LocalMinute(mark.time))};
    case library::MarkKind::Sent:
        return {mark.kind, Q("已发送 ") + Q(library::LocalMinute(mark.time))};
    case library::MarkKind::None:
        break;
    }
    return {};
}

}  // namespace quenlix
