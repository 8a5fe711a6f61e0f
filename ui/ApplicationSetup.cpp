/*
 * Sets the application's name and window icon, then installs Qt's own Chinese texts. The icon is
 * drawn from the bundled vector image at six fixed sizes.
 */
#include "ui/ApplicationSetup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTranslator>

namespace quenlix {

bool PrepareApplication(QApplication& application)
{
    QApplication::setApplicationName(QStringLiteral("Quenlix"));
    QApplication::setWindowIcon(ProjectIcon());
    // Parented to the application so it lives as long as it stays installed. When loading fails it
    // is deleted at once and nothing is installed.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    return true;
}

QIcon ProjectIcon()
{
    // An image that cannot be read gives an empty icon rather than a blank square.
    QSvgRenderer image(QStringLiteral(":/icons/quenlix.svg"));
    QIcon icon;
    if (!image.isValid()) {
        return icon;
    }
    for (const int side : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        image.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace quenlix
