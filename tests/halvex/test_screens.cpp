// What a user sees: the main window, the about box and the save prompt grabbed offscreen. Every
// text must fit its widget. Set HALVEX_SCREENSHOT_DIR to keep the pictures.
#include "chg_fixtures.h"
#include "support/files.h"
#include "support/screens.h"
#include "support/scripted_prompts.h"

#include "halvex/app/about_dlg.h"
#include "halvex/app/main_frame.h"
#include "halvex/app/modbus_config_app.h"
#include "halvex/app/modbus_config_doc.h"
#include "halvex/app/save_prompt.h"
#include "halvex/ui/modbus_config_view.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using halvex::CAboutDlg;

namespace {

// Every label and button of the main window shows its whole text; rich and wrapped texts lay
// themselves out, and icon-only tool buttons show no text.
void textsFit(QWidget* top)
{
    for (QLabel* l : top->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty() || l->wordWrap() || l->textFormat() == Qt::RichText
            || l->text().contains(u'<'))
            continue;
        screens::labelFits(l);
    }
    for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        if (auto* tb = qobject_cast<QToolButton*>(b); tb && tb->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        screens::buttonFits(b);
    }
}

}  // namespace

class TestScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void mainWindowWithAConfiguration()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plant.chg"));
        QVERIFY(writeFile(path, FilledScannerFile()));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({path}));
        app.mainFrame()->view()->tree()->expandAll();
        QTest::qWait(20);
        screens::keep(app.mainFrame(), "halvex-main");
        textsFit(app.mainFrame());
    }

    void aboutBox()
    {
        CAboutDlg about;
        about.show();
        QVERIFY(!about.logo().isNull());
        QTest::qWait(20);
        screens::keep(&about, "halvex-about");
        textsFit(&about);
    }

    void savePrompt()
    {
        CModbusConfigDoc doc;
        CDSave prompt(&doc);
        prompt.show();
        QTest::qWait(20);
        screens::keep(&prompt, "halvex-save-prompt");
        textsFit(&prompt);
    }
};

QTEST_MAIN(TestScreens)
#include "test_screens.moc"
