// The window program's command line.
#pragma once

#include <QStringList>

#include <optional>
#include <string>

namespace quenlix {

struct WindowOptions {
    std::optional<std::string> site;     // --site ROOT, already checked
    std::optional<std::string> config;   // --config FILE
    std::optional<std::string> library;  // --library FILE
    bool noLibrary = false;              // --no-library
    // Set when the program is to print and end without a window: the text for standard output (exit status
    // 0) or standard error (2).
    std::optional<int> exitStatus;
    QString text;
};

// arguments: the whole command line, the program's name first.
WindowOptions ParseWindowOptions(const QStringList& arguments, const QString& version);

}  // namespace quenlix
