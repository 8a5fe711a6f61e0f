// Window test helpers on top of the shared site pages: settings with no network, the requests the server saw,
// and waiting for the status line.
#pragma once

#include <QLabel>
#include <QString>
#include <QTest>
#include <QTextDocument>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/FixtureServer.h"
#include "tests/support/SitePages.h"
#include "ui/Unit1.h"
#include "jobs/JobSettings.h"

namespace quenlix::test {

// Nothing listens on port 1 of the loopback address: the probe finds no network at once.
inline JobSettings OfflineSettings()
{
    JobSettings settings = JobSettings::AtRoot("http://127.0.0.1:1");
    settings.probeTimeout = std::chrono::milliseconds(1000);
    return settings;
}

// Targets ("/path?query") of the requests the server received, in order.
inline std::vector<std::string> RequestTargets(const FixtureServer& server)
{
    std::vector<std::string> targets;
    for (const std::string& request : server.requests()) {
        const auto first = request.find(' ');
        const auto second = request.find(' ', first + 1);
        targets.push_back(request.substr(first + 1, second - first - 1));
    }
    return targets;
}

inline int CountRequests(const FixtureServer& server, const std::string& target)
{
    int count = 0;
    for (const std::string& seen : RequestTargets(server)) {
        count += seen == target ? 1 : 0;
    }
    return count;
}

inline QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The text a tooltip shows, as Qt lays it out: markup when it might be rich text, else the text as it is.
inline QString ToolTipAsShown(const QString& tip)
{
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// The whole status text: a text too wide for the status line is elided there and whole in its tooltip.
inline QString StatusText(const TForm1& window)
{
    return window.Label2->toolTip().isEmpty() ? window.Label2->text() : ToolTipAsShown(window.Label2->toolTip());
}

inline bool WaitForStatus(const TForm1& window, const char* utf8, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&] { return StatusText(window) == U(utf8); }, timeoutMs);
}

// A window on the server's site that opens no browser and never quits the test, shown; empty when it did not
// appear or its first listing (status firstListed) did not arrive.
inline std::unique_ptr<TForm1> OpenWindowOn(const FixtureServer& server, const char* firstListed)
{
    auto window = std::make_unique<TForm1>(SettingsFor(server));
    window->setBrowserOpener([](const QString&) {});
    window->setQuitAction([] {});
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()) || !WaitForStatus(*window, firstListed)) {
        return nullptr;
    }
    return window;
}

}  // namespace quenlix::test
