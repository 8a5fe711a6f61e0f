// Between the core's UTF-8 strings and Qt's: the one place ui/ converts text.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace quenlix {

inline QString Q(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline QString Q(const std::string& utf8)
{
    return Q(std::string_view(utf8));
}
inline QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

inline std::string Utf8(const QString& text)
{
    return text.toStdString();
}

}  // namespace quenlix
