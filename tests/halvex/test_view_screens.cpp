// What the form view's pages, its in-place editors, Select Mapping Type and the tree's context
// menu look like, grabbed offscreen: every grid text fits its cell, the help text fits its pane,
// the editors lie over their cell, the grid draws in the program's font. Set HALVEX_SCREENSHOT_DIR to keep the pictures.
#include "chg_fixtures.h"
#include "view_harness.h"
#include "support/files.h"
#include "support/screens.h"
#include "support/hang_guard.h"

#include "halvex/app/main_frame.h"
#include "halvex/app/modbus_config_app.h"
#include "halvex/ui/mapping_type_dialog.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Every text of the grid fits its cell, and the help text fits its pane.
void pageFits(CModbusConfigView* view)
{
    // Passes only if the help label's height at its current width (heightForWidth) fits its actual
    // height, so no wrapped line is cut off; an empty help text is not checked.
    screens::cellsFit(view->grid());
    QLabel* help = view->helpPane();
    if (!help->text().isEmpty())
        QVERIFY2(help->heightForWidth(help->width()) <= help->height(), qPrintable(help->text()));
}

}  // namespace

// All slots share one app, view and file, so state carries over between them: pages() sets the
// role back to scanner when it ends, and editors() and contextMenu() rebuild the tree before they
// use it.
class TestViewScreens : public QObject {
    Q_OBJECT

    ScriptedPrompts* prompts = nullptr;
    CModbusConfigApp* app = nullptr;
    CModbusConfigView* view = nullptr;
    // Holds the .chg file opened at start-up; as a member it outlives the app, which
    // cleanupTestCase deletes.
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        // Redirects QStandardPaths to test locations, so the user's own settings are neither read
        // nor written.
        QStandardPaths::setTestModeEnabled(true);
        const QString path = dir.filePath(QStringLiteral("plant.chg"));
        QVERIFY(writeFile(path, FilledScannerFile()));
        // Created before the app and deleted after it, so it exists for the app's whole lifetime.
        prompts = new ScriptedPrompts;
        app = new CModbusConfigApp;
        QVERIFY(app->InitInstance({path}));
        view = app->mainFrame()->view();
        app->mainFrame()->activateWindow();
        // Clicks and popups below need an active window; this fails the whole case if activation
        // never comes.
        QVERIFY(QTest::qWaitForWindowActive(app->mainFrame()));
        // Expanded so that child items have visible rows to click.
        view->tree()->expandAll();
    }

    void cleanupTestCase()
    {
        delete app;
        delete prompts;
    }

    void pages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("clickRow");  // the row whose help text shows
        // The grid row whose column 0 is clicked before the grab, e.g. row 9 on the Ethernet page.
        QTest::newRow("ethernet") << "halvex-page-ethernet" << 9;
        QTest::newRow("scanner") << "halvex-page-scanner" << 4;
        QTest::newRow("node") << "halvex-page-node" << 0;
        QTest::newRow("command") << "halvex-page-command" << 4;
        QTest::newRow("adapter") << "halvex-page-adapter" << 6;
    }

    void pages()
    {
        QFETCH(QString, name);
        QFETCH(int, clickRow);
        QTreeWidgetItem* network = view->deviceNetRoot();
        // The adapter page is the DeviceNet root shown under the adapter role; the root is clicked
        // for both scanner and adapter, and only the role differs.
        if (name.endsWith(QLatin1String("adapter"))) {
            view->config().role = "DeviceNet Adapter";
            view->RebuildTree();
        }
        QTreeWidgetItem* item = name.endsWith(QLatin1String("ethernet")) ? view->ethernetRoot()
            : name.endsWith(QLatin1String("node"))                       ? network->child(0)
            : name.endsWith(QLatin1String("command"))                    ? network->child(0)->child(0)
                                                                         : view->deviceNetRoot();
        ClickItem(view->tree(), item);
        ClickCell(view->grid(), clickRow, 0);
        // Lets pending paint events run before the picture is taken.
        QTest::qWait(20);
        screens::keep(app->mainFrame(), name);
        pageFits(view);
        if (name.endsWith(QLatin1String("ethernet")))
            QVERIFY(view->configurationButton()->isVisible());
        view->config().role = "DeviceNet Scanner";
    }

    // The property grid and its in-place editors draw in the program's font, as the tree beside
    // them does, not in a font of their own that the system may not have.
    void gridDrawsInTheProgramsFont()
    {
        const QFont program = QApplication::font();
        // Compares both the requested family and the family QFontInfo reports as actually used, so
        // a font substituted by the system also fails.
        const QWidget* const controls[] = {view->grid(), view->inPlaceEdit(), view->inPlaceCombo(), view->tree()};
        for (const QWidget* w : controls) {
            QCOMPARE(w->font().family(), program.family());
            QCOMPARE(QFontInfo(w->font()).family(), QFontInfo(program).family());
        }
    }

    void editors_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::newRow("edit") << "halvex-edit-mnemonic" << 3;
        QTest::newRow("list") << "halvex-list-byte-swap" << 4;
    }

    void editors()
    {
        QFETCH(QString, name);
        QFETCH(int, row);
        // Rebuilt and expanded again because an earlier slot may have changed the role and the
        // tree.
        view->RebuildTree();
        view->tree()->expandAll();
        ClickItem(view->tree(), view->deviceNetRoot()->child(0)->child(0));
        ClickCell(view->grid(), row, 1);
        // Row 3 opens the line edit and row 4 the combo, matching editors_data.
        QWidget* editor = row == 3 ? static_cast<QWidget*>(view->inPlaceEdit()) : view->inPlaceCombo();
        QVERIFY(editor->isVisible());
        QTest::qWait(20);
        // The editor lies over its cell and is high enough for its text.
        const QRect cell = view->grid()->cellRectInParent(row, 1);
        QVERIFY(cell.contains(editor->geometry().topLeft()));
        QCOMPARE(editor->height(), cell.height());
        QVERIFY(editor->fontMetrics().height() < editor->height());
        screens::keep(app->mainFrame(), name);
        // Only the combo row opens a popup list; the test waits up to kHangGuardMs for it to show.
        if (row == 4) {
            QWidget* popup = view->inPlaceCombo()->view()->window();
            QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), kHangGuardMs);
            screens::keep(popup, name + QStringLiteral("-open"));
            auto* list = view->inPlaceCombo()->view();
            for (int i = 0; i < list->model()->rowCount(); ++i)
                QVERIFY(list->sizeHintForColumn(0) <= list->viewport()->width());
        }
        // Closes the editor so the next row or slot starts with none open.
        view->CloseInPlaceEditors();
    }

    void selectMappingType()
    {
        // Created on the stack and shown modeless, so the test can inspect it while it is open.
        CDIns dialog(view, app->mainFrame());
        dialog.show();
        QTest::qWait(20);
        screens::keep(&dialog, QStringLiteral("halvex-select-mapping-type"));
        QListWidget* list = dialog.mappingList();
        QCOMPARE(list->count(), 3);
        QVERIFY(list->sizeHintForColumn(0) <= list->viewport()->width());
        // The third item's bottom lies inside the viewport, so all three items show without
        // scrolling.
        QVERIFY(list->visualItemRect(list->item(2)).bottom() < list->viewport()->height());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Mapping Type"));
    }

    void contextMenu()
    {
        view->RebuildTree();
        view->tree()->expandAll();
        QTreeWidgetItem* node = view->deviceNetRoot()->child(0);
        bool seen = false;
        // Queued before the right-click, so it runs 50 ms later while the menu is open; if no
        // popup is active by then it returns, seen stays false, and the check below fails after
        // kHangGuardMs.
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            seen = true;
            screens::keep(menu, QStringLiteral("halvex-tree-context-menu"));
            QStringList texts;
            for (QAction* a : menu->actions())
                texts << a->text();
            QCOMPARE(texts, (QStringList{QStringLiteral("Add Node"), QStringLiteral("Delete Node"),
                                         QStringLiteral("Increase Mapping"), QStringLiteral("Delete Mapping"),
                                         QStringLiteral("Copy Node"), QStringLiteral("Paste Node")}));
            for (QAction* a : menu->actions())
                QVERIFY(menu->fontMetrics().horizontalAdvance(a->text()) < menu->actionGeometry(a).width());
            // Closing the menu ends it, so the right-click below returns.
            menu->close();
        });
        // Right-clicks the centre of the first node's row, in viewport coordinates.
        RightClick(view->tree()->viewport(), view->tree()->visualItemRect(node).center());
        QTRY_VERIFY_WITH_TIMEOUT(seen, kHangGuardMs);
    }
};

QTEST_MAIN(TestViewScreens)
#include "test_view_screens.moc"
