// Renders the main window, once its first listing has arrived, into a PNG file.
// Usage: quenlix-screenshot OUTPUT.png [SITE_ROOT]   (SITE_ROOT defaults to the configured one)
// Runs on any Qt platform; QT_QPA_PLATFORM=offscreen needs no display.
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>

#include <cstdio>

#include "ui/ApplicationSetup.h"
#include "ui/FilmGrid.h"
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
    QCoreApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
