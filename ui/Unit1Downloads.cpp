// The main window's side of the downloads window: the menu item and shortcut, and the downloads sent from here
// followed while the window is closed.
#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "startup/Aria2Setup.h"
#include "ui/DownloadsWindow.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"

namespace quenlix {

void TForm1::addDownloadsAction()
{
    auto* mniDownloads = new QAction(Q("下载任务…"), pm1);
    mniDownloads->setObjectName(Q("mniDownloads"));
    mniDownloads->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    pm1->insertAction(N4, mniDownloads);
    addAction(mniDownloads);  // Ctrl+J also without the menu
    connect(mniDownloads, &QAction::triggered, this, [this] {
        DownloadsWindow* window = downloadsWindow();
        window->show();
        window->raise();
        window->activateWindow();
    });
}

DownloadsWindow* TForm1::downloadsWindow()
{
    if (auto* window = findChild<DownloadsWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
        return window;
    }
    const std::shared_ptr<const Settings> settings = settings_->current();
    const auto aria2 = host_.settings().aria2 ? host_.settings().aria2 : Aria2AccessFor(*settings);
    auto* window = new DownloadsWindow(aria2, settings->notifications(), this);
    connect(window, &DownloadsWindow::failedUnseen, this, &TForm1::showStatus);
    return window;
}

void TForm1::followSentDownloads(const std::vector<FilmHandOff>& films)
{
    if (!host_.settings().aria2) {
        return;  // without the program's aria2 nothing was recorded to follow
    }
    std::vector<std::string> gids;
    for (const FilmHandOff& film : films) {
        if (film.sent) {
            gids.insert(gids.end(), film.gids.begin(), film.gids.end());
        }
    }
    if (!gids.empty()) {
        downloadsWindow()->follow(gids);
    }
}

}  // namespace quenlix
