/*
 * Parses the window program's command line with QCommandLineParser into WindowOptions. It either
 * fills in the run's site, settings file and library choices, or sets an exit status and the text
 * to print. The checks run in a fixed order: help and version win over every later check, and the
 * first check that fails decides which error is shown.
 */
#include "app/WindowOptions.h"

#include <QCommandLineParser>

#include "settings/SettingKeys.h"

namespace quenlix {

namespace {

QString UsageText()
{
    return QStringLiteral(
        "Usage: Quenlix [--site ROOT] [--config FILE] [--library FILE | --no-library]\n"
        "\n"
        "The film site's window.\n"
        "\n"
        "  --site ROOT    browse the site at ROOT (such as http://127.0.0.1:8936) for this run, instead of\n"
        "                 the settings file's root\n"
        "  --config FILE  read the settings from FILE instead of $XDG_CONFIG_HOME/quenlix/quenlix.conf\n"
        "                 (~/.config/quenlix/quenlix.conf); the settings dialog saves to it\n"
        "  --library FILE the film library's file instead of $XDG_DATA_HOME/quenlix/library.sqlite3\n"
        "                 (~/.local/share/quenlix/library.sqlite3)\n"
        "  --no-library   keep no film library for this run\n"
        "  -h, --help     print this text\n"
        "  --version      print the version\n");
}

}  // namespace

WindowOptions ParseWindowOptions(const QStringList& arguments, const QString& version)
{
    QCommandLineParser parser;
    // With ParseAsLongOptions, a single-dash word such as -site reads as --site rather than as the
    // letters s, i, t and e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringLiteral("version"));
    const QCommandLineOption site(QStringLiteral("site"), QString(), QStringLiteral("ROOT"));
    const QCommandLineOption config(QStringLiteral("config"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption library(QStringLiteral("library"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption noLibrary(QStringLiteral("no-library"));
    parser.addOptions({help, versionOption, site, config, library, noLibrary});

    WindowOptions options;
    // Each usage error gives exit status 2 and puts the reason above the whole usage text. The
    // lambda returns the options, so each caller can return its result directly.
    const auto usageError = [&](const QString& why) {
        options.exitStatus = 2;
        options.text = QStringLiteral("Quenlix: ") + why + QStringLiteral("\n\n") + UsageText();
        return options;
    };
    // An unknown option, or one missing its value, fails here before help is looked at, so
    // "--bogus --help" ends with status 2 rather than printing the usage.
    if (!parser.parse(arguments)) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(help)) {
        options.exitStatus = 0;
        options.text = UsageText();
        return options;
    }
    if (parser.isSet(versionOption)) {
        options.exitStatus = 0;
        options.text = QStringLiteral("Quenlix ") + version + QStringLiteral("\n");
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    }
    if (parser.isSet(site)) {
        // The root goes through CheckedSetting for SiteRoot, and options.site keeps the value it
        // returns, not the raw argument; no value means a usage error.
        const std::optional<std::string> root = CheckedSetting(SettingKey::SiteRoot, parser.value(site).toStdString());
        if (!root) {
            return usageError(QStringLiteral("--site needs a root such as http://127.0.0.1:8936 (no path)"));
        }
        options.site = *root;
    }
    if (parser.isSet(config)) {
        if (parser.value(config).isEmpty()) {
            return usageError(QStringLiteral("--config needs a file"));
        }
        options.config = parser.value(config).toStdString();
    }
    // Both options together are refused even when the file name is empty, because this check comes
    // before the empty-file check.
    if (parser.isSet(library) && parser.isSet(noLibrary)) {
        return usageError(QStringLiteral("--library and --no-library exclude each other"));
    }
    if (parser.isSet(library)) {
        if (parser.value(library).isEmpty()) {
            return usageError(QStringLiteral("--library needs a file"));
        }
        options.library = parser.value(library).toStdString();
    }
    options.noLibrary = parser.isSet(noLibrary);
    return options;
}

}  // namespace quenlix
