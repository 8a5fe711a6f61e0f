// The main window started the way the program starts it, against the site at SITE_ROOT; it reports once the
// first listing is shown.
// Usage: quenlix-window-startup SITE_ROOT
#include <QApplication>
#include <QLabel>

#include <cstdio>

#include "StartupProbe.h"
#include "ui/ApplicationSetup.h"
#include "ui/FilmGrid.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SITE_ROOT\n", argv[0]);
        return 2;
    }
    quenlix::PrepareApplication(application);
    quenlix::TForm1 Form1(quenlix::JobSettings::AtRoot(argv[1]));
    Form1.setQuitAction([] {});
    startup_bench::FirstPaintProbe probe(Form1, [&Form1] {
        return Form1.NextGrid1->rowCount() > 0 && Form1.Label2->text().contains(QStringLiteral("成功"));
    });
    Form1.show();
    return QApplication::exec();
}
