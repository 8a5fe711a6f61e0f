// Quenlix: starts the application, creates the main window (which runs the start-up checks) and runs the
// message loop until the window is closed or the exit timer ends the program.
#include <QApplication>

#include "ui/ApplicationSetup.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    quenlix::PrepareApplication(application);
    quenlix::TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
