// Quenlix: reads its command line and settings, starts the application, creates the main window (which runs
// the start-up checks) and runs the message loop until the window is closed, the exit timer ends the program or
// a quit signal arrives.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "app/QuitSignals.h"
#include "app/WindowOptions.h"
#include "settings/SettingsStore.h"
#include "startup/Aria2Setup.h"
#include "startup/OwnVersion.h"
#include "jobs/JobSettings.h"
#include "jobs/SettingsTexts.h"
#include "ui/ApplicationSetup.h"
#include "ui/Unit1.h"

namespace {

QStringList Arguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

int Run(int argc, char* argv[])
{
    // --help, --version and a bad command line end here: no window, no network.
    const quenlix::WindowOptions options =
        quenlix::ParseWindowOptions(Arguments(argc, argv), QString::fromStdString(quenlix::GetOwnVersion()));
    if (options.exitStatus) {
        std::fputs(options.text.toLocal8Bit().constData(), *options.exitStatus == 0 ? stdout : stderr);
        return *options.exitStatus;
    }
    const std::string settingsFile = options.config.value_or(quenlix::DefaultSettingsPath());
    std::vector<quenlix::SettingOverride> overrides;
    if (options.site) {
        overrides.push_back({quenlix::SettingKey::SiteRoot, *options.site});
    }
    const auto settings = std::make_shared<quenlix::SettingsStore>(
        settingsFile, quenlix::LoadSettings(settingsFile, options.config.has_value()), std::move(overrides));
    const std::optional<quenlix::SettingsProblem> problem = settings->problem();
    if (problem) {
        std::fprintf(stderr, "Quenlix: %s\n", problem->detail().c_str());
    }

    quenlix::QuitSignals::InstallHandlers();
    // The options are the program's own; Qt's are left to its environment variables.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    quenlix::PrepareApplication(application);
    quenlix::JobSettings jobSettings = quenlix::JobSettings::From(*settings->current());
    jobSettings.aria2 = quenlix::Aria2AccessFor(settings);
    const std::shared_ptr<quenlix::Aria2Access> aria2 = jobSettings.aria2;
    quenlix::TForm1 Form1(std::move(jobSettings));
    Form1.useSettings(settings);
    if (!options.noLibrary) {
        Form1.useLibrary(options.library.value_or(quenlix::library::DefaultLibraryPath()));
    }
    if (problem) {
        Form1.showStartupNotice(quenlix::settings_text::ProblemNotice(*problem));
    }
    quenlix::QuitSignals quitSignals;
    // A quit signal ends the program the way closing the window does.
    QObject::connect(&quitSignals, &quenlix::QuitSignals::received, &Form1, [&Form1] { Form1.close(); });
    Form1.show();
    const int status = QApplication::exec();
    aria2->stop();  // a managed aria2c saves what is unfinished for the next start
    return status;
}

}  // namespace

int main(int argc, char* argv[])
{
    const int status = Run(argc, argv);
    // A job left behind at close may still be busy on its thread: end here, before the teardown of static
    // tables could pull them from under it.
    std::fflush(nullptr);
    std::_Exit(status);
}
