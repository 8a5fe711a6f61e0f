// Renders the main window, once its first listing has arrived, into a PNG file.
// Usage: quenlix-screenshot OUTPUT.png [SITE_ROOT]   (SITE_ROOT defaults to the configured one)
// With QUENLIX_SCREENSHOT_LIBRARY=FILE the window keeps its film library there, waits for the grid's marks, and
// also saves the library window, searched for QUENLIX_SCREENSHOT_SEARCH, as OUTPUT-library.png.
// Runs on any Qt platform; QT_QPA_PLATFORM=offscreen needs no display.
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>

#include <cstdio>

#include "ui/ApplicationSetup.h"
#include "ui/FilmGrid.h"
#include "ui/LibraryWindow.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [SITE_ROOT]\n", argv[0]);
        return 2;
    }
    quenlix::PrepareApplication(application);
    const quenlix::JobSettings settings =
        argc >= 3 ? quenlix::JobSettings::AtRoot(argv[2]) : quenlix::JobSettings::Configured();

    quenlix::TForm1 window(settings);
    window.setBrowserOpener([](const QString&) {});
    window.setQuitAction([] {});
    const QString library = qEnvironmentVariable("QUENLIX_SCREENSHOT_LIBRARY");
    if (!library.isEmpty()) {
        window.useLibrary(library.toStdString());
    }
    window.show();

    QElapsedTimer waited;
    waited.start();
    // Offline, the no-network panel is the picture.
    while (!window.GroupBox1->isVisible() &&
           (window.NextGrid1->rowCount() == 0 || !window.Label2->text().contains(QStringLiteral("成功")))) {
        if (waited.elapsed() > 20000) {
            std::fprintf(stderr, "no listing arrived within 20 s; saving the window as it is\n");
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const auto settle = [](int milliseconds) {
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    };
    settle(library.isEmpty() ? 0 : 1500);  // the marks are read on a thread of their own
    const QString output = QString::fromLocal8Bit(argv[1]);
    if (!window.grab().save(output, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    if (!library.isEmpty()) {
        window.mniLibraryClick();
        settle(500);
        if (quenlix::LibraryWindow* shown = window.libraryWindow()) {
            shown->searchField()->setText(qEnvironmentVariable("QUENLIX_SCREENSHOT_SEARCH"));
            settle(1000);
            QString libraryOutput = output;
            libraryOutput.replace(QStringLiteral(".png"), QStringLiteral("-library.png"));
            shown->grab().save(libraryOutput, "PNG");
        }
    }
    return 0;
}
