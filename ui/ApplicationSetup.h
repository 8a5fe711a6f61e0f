// What the program sets on the application object before it creates the window.
#pragma once

class QApplication;

namespace quenlix {

// The application's name, and Qt's own Chinese texts (standard buttons read 确定) whatever the system's
// locale: the window is Chinese. Returns false when those texts are not installed; Qt then speaks English.
bool PrepareApplication(QApplication& application);

}  // namespace quenlix
