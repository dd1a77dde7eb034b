// A running Druvon for the tests: the application object started as main() starts it, with the
// prompts scripted, the profile and data folders in a test location, and the program folder being
// the test's own folder (where the stand-in Halvex and the library's folders lie).
#pragma once

#include "druvon/shell/main_frame.h"
#include "druvon/shell/tesvik_app.h"
#include "druvon/shell/tesvik_view.h"
#include "support/scripted_prompts.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

#include <memory>

// Records what the shell asked of the gateway link.
struct RecordingLink : ShellLink {
    QStringList calls;
    void CloseLink(const LinkSelection&) override { calls.append(QStringLiteral("close")); }
    void SaveScanList(const LinkSelection&) override { calls.append(QStringLiteral("save scan list")); }
};

struct ShellFixture {
    ScriptedPrompts prompts;
    std::unique_ptr<CTesvikApp> app = std::make_unique<CTesvikApp>();
    RecordingLink* link = nullptr;

    // Starts the program with these arguments; false when the start-up failed.
    bool start(const QStringList& arguments = {})
    {
        auto recording = std::make_unique<RecordingLink>();
        link = recording.get();
        app->setShellLink(std::move(recording));
        if (!app->InitInstance(arguments))
            return false;
        frame()->resize(1000, 700);
        frame()->showNormal();
        return QTest::qWaitForWindowExposed(frame());
    }
    druvon::CMainFrame* frame() const { return app->mainFrame(); }
    CTesvikView* view() const { return app->view(); }
    QWidget* canvas() const { return view()->viewport(); }
};
