// Where the windows stood and how big they were, kept between runs in one small ini file beside the settings
// file (the settings file stays the user's to edit).
#pragma once

#include <QString>

class QWidget;

namespace quenlix {

// The state file that goes with a settings file: empty when there is none (sizes are kept for this run only).
QString WindowStateFile(const QString& settingsFile);

// Restores window's size and position from file; false when there was nothing usable.
bool RestoreWindowState(QWidget& window, const QString& file);
// Writes window's size and position to file; a file that cannot be written is left as it is.
void SaveWindowState(const QWidget& window, const QString& file);

}  // namespace quenlix
