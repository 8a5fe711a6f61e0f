// Quenlix: starts the application, creates the main window (which runs the start-up checks) and runs the
// message loop until the window is closed, the exit timer ends the program or a quit signal arrives.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/QuitSignals.h"
#include "ui/ApplicationSetup.h"
#include "ui/Unit1.h"

namespace {

int Run(int argc, char* argv[])
{
    quenlix::QuitSignals::InstallHandlers();
    QApplication application(argc, argv);
    quenlix::PrepareApplication(application);
    quenlix::TForm1 Form1;
    quenlix::QuitSignals quitSignals;
    // A quit signal ends the program the way closing the window does.
    QObject::connect(&quitSignals, &quenlix::QuitSignals::received, &Form1, [&Form1] { Form1.close(); });
    Form1.show();
    return QApplication::exec();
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
