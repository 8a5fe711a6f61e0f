#include "ui/WindowState.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QWidget>

namespace quenlix {

namespace {

// Far more than any saved geometry takes: a file that is larger is not ours.
constexpr qint64 kMaxStateBytes = 4096;

}  // namespace

QString WindowStateFile(const QString& settingsFile)
{
    if (settingsFile.isEmpty()) {
        return {};
    }
    return QFileInfo(settingsFile).dir().filePath(QStringLiteral("window.state"));
}

bool RestoreWindowState(QWidget& window, const QString& file)
{
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly) || in.size() > kMaxStateBytes) {
        return false;
    }
    const QByteArray geometry = QByteArray::fromBase64(in.read(kMaxStateBytes).trimmed());
    // restoreGeometry keeps the window on a screen and within its minimum size whatever the file says.
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

void SaveWindowState(const QWidget& window, const QString& file)
{
    if (file.isEmpty()) {
        return;
    }
    QDir().mkpath(QFileInfo(file).path());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        return;
    }
    out.write(window.saveGeometry().toBase64() + '\n');
    out.commit();
}

}  // namespace quenlix
