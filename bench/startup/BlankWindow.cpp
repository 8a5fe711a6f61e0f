// The baseline: a blank Qt 6 window of the main window's size and nothing else.
#include <QApplication>
#include <QWidget>

#include "StartupProbe.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(658, 300);
    startup_bench::FirstPaintProbe probe(window, [] { return true; });
    window.show();
    return QApplication::exec();
}
