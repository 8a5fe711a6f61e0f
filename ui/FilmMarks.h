// A film's mark in the grid (new in this load, copied, sent), as the grid shows it and a screen reader reads it.
#pragma once

#include <QString>

#include "library/FilmLibrary.h"

namespace quenlix {

struct GridMark {
    library::MarkKind kind = library::MarkKind::None;
    QString text;  // "新影片", "已复制 2026-12-12 21:03", "已发送 …"; empty for none
};

GridMark GridMarkOf(const library::FilmMark& mark);

}  // namespace quenlix
