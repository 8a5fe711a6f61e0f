/*
 * Keeps a window's size and position under one ini key, in a windows.ini file in the settings
 * file's folder. An empty settings or state file name turns both restoring and saving into no-ops,
 * so sizes then last only for the run.
 */
#include "ui/WindowState.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>

namespace quenlix {

namespace {

const QString kGeometryKey = QStringLiteral("MainWindow/geometry");

}  // namespace

QString WindowStateFile(const QString& settingsFile)
{
    if (settingsFile.isEmpty()) {
        return {};
    }
    // For a settings file at /data/app/settings.ini this gives /data/app/windows.ini.
    return QFileInfo(settingsFile).dir().filePath(QStringLiteral("windows.ini"));
}

bool RestoreWindowState(QWidget& window, const QString& file)
{
    if (file.isEmpty()) {
        return false;
    }
    const QByteArray geometry = QSettings(file, QSettings::IniFormat).value(kGeometryKey).toByteArray();
    // restoreGeometry keeps the window on a screen and within its minimum size whatever the file says.
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

void SaveWindowState(const QWidget& window, const QString& file)
{
    if (file.isEmpty()) {
        return;
    }
    // The folder is created first so QSettings has somewhere to write; mkpath's result is not
    // checked.
    QDir().mkpath(QFileInfo(file).path());
    QSettings(file, QSettings::IniFormat).setValue(kGeometryKey, window.saveGeometry());
}

}  // namespace quenlix
