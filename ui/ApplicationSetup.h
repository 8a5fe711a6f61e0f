// What the program sets on the application object before it creates the window.
#pragma once

class QApplication;
class QIcon;

namespace quenlix {

// The application's name and icon, and Qt's own Chinese texts (standard buttons read 确定) whatever the system's
// locale: the window is Chinese. Returns false when those texts are not installed; Qt then speaks English.
bool PrepareApplication(QApplication& application);

// The project's icon, drawn from its own vector image at the sizes title bars and task bars ask for.
QIcon ProjectIcon();

}  // namespace quenlix
