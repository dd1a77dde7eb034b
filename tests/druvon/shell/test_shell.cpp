// Druvon's shell started as a user starts it, driven by clicks and keys: start-up with a file, the
// menus, tool bar and bars, selection by click, Shift and rubber band, Configure starting Halvex,
// and closing with unsaved changes.
#include "support/shell_fixture.h"

#include "druvon/model/annotated_hex.h"
#include "halvex/chg_fixtures.h"  // configuration files as Halvex saves them

#include "support/link_script.h"
#include "support/wait_watch.h"

#include "druvon/shell/about_dlg.h"
#include "druvon/shell/command_table.h"
#include "druvon/shell/commands.h"
#include "druvon/shell/halvex_launcher.h"
#include "druvon/shell/output_bar.h"
#include "druvon/shell/workspace_bar.h"
#include "druvon/library_ui/device_lib_tree.h"
#include "druvon/document/tesvik_doc.h"
#include "druvon/properties/explicit_message_dlg.h"
#include "druvon/properties/network_dialogs.h"
#include "druvon/texts.h"
#include "platform/core/pause.h"
#include "support/files.h"
#include "support/library_test_support.h"
#include "support/obstructed_profile.h"
#include "support/screens.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <sys/resource.h>

using druvon::CAboutDlg;

namespace {

LibraryDevice makeDevice(const char* name, int productCode, int icon)
{
    LibraryDevice d;
    d.iconIndex = icon;
    d.identity.vendorId = 1;
    d.identity.deviceType = 12;
    d.identity.productCode = productCode;
    d.identity.majorRevision = 1;
    d.identity.minorRevision = 1;
    SetIdentityName(d.identity.productName, name);
    return d;
}

// The client point at the middle of a node's icon.
QPoint nodePoint(const CTesvikView* view, const CConfigNode* node)
{
    const QPoint doc(node->cell.left + 40, node->cell.top + 76);
    return doc - QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
}

QList<int> selectedMacs(const CTesvikApp& app)
{
    QList<int> macs;
    for (const CConfigNode* n : app.document()->Network().Selection())
        macs.append(n->macId);
    std::sort(macs.begin(), macs.end());
    return macs;
}

// The stand-in for Halvex in the program folder: records that it ran, with its arguments and
// folder, and waits a little so that the user can try to click meanwhile.
QString writeStandInHalvex(const QString& programDir, const QString& log)
{
    const QString path = programDir + QStringLiteral("Halvex");
    writeFile(path, QStringLiteral("#!/bin/sh\necho \"ran args=$# cwd=$PWD\" >> '%1'\nsleep 0.6\n").arg(log).toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Every visible label and button shows its whole text; a rich text is measured by what it shows.
void shownTextsFit(QWidget* top)
{
    for (const QLabel* l : top->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty())
            continue;
        const QString shown =
            Qt::mightBeRichText(l->text()) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
        QVERIFY2(l->contentsRect().width() >= l->fontMetrics().horizontalAdvance(shown), qPrintable(shown));
    }
    for (const QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
        const auto* tool = qobject_cast<const QToolButton*>(b);
        if (b->isVisible() && !b->text().isEmpty() && !(tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
            screens::buttonFits(b);
    }
}

// Druvon's profile, below the test's configuration folder.
QString druvonProfile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           QLatin1String(kProfileKey) + QStringLiteral("/Druvon.conf");
}

// A start, afterStart, a file added to the recent-file list and the exit, for the profile's tests.
ProgramRun runDruvon(const std::function<void()>& afterStart)
{
    ShellFixture f;
    ProgramRun run;
    run.started = f.start();
    afterStart();
    f.app->AddToRecentFileList(QStringLiteral("/tmp/new.qvn"));
    f.app->ExitInstance(0);
    run.recentFiles = int(f.app->recentFiles().files().size());
    run.messages = f.prompts.texts();
    return run;
}

}  // namespace

class DruvonShellTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

    LibraryDevice m_devices[3] = {makeDevice("Gateway DN-PN", 100, 0), makeDevice("Motor Starter", 7, 7),
                                  makeDevice("Discrete I/O 16", 9, 2)};

    static CConfigNode* node(ShellFixture& f, int i) { return f.app->document()->Network().Nodes().at(i).get(); }
    static std::vector<CConfigNode*> nodesOf(ShellFixture& f)
    {
        std::vector<CConfigNode*> out;
        for (const auto& n : f.app->document()->Network().Nodes())
            out.push_back(n.get());
        return out;
    }

    void addNodes(ShellFixture& f, int count)
    {
        for (int i = 0; i < count; ++i)
            f.app->document()->AddLibraryDevice(m_devices[i % 3]);
        f.canvas()->repaint();
    }

    // A network of two nodes saved as a user saves it, by a run of its own.
    void saveNetworkOfTwoNodes(const QString& path)
    {
        ShellFixture f;
        QVERIFY(f.start());
        addNodes(f, 2);
        f.prompts.fileAnswers = {path};
        QVERIFY(f.view()->OnFileSaveAs());
    }

private slots:
    void initTestCase()
    {
        // The user's home of this run: the user's library (and settings) live below it.
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
        // The wait for Halvex goes in shorter steps here.
        plat::SetPauseScale(0.2);
    }

    // The first start copies the library that comes with the program (the program folder's System
    // folder, laid out as the build lays out the program's) into the user's data folder; from then
    // on the library is the user's, kept from one start to the next.
    void theFirstStartSeedsTheUsersLibrary()
    {
        const QString program = QCoreApplication::applicationDirPath() + u'/';
        const QString library = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Druvon/";
        QVERIFY(QDir(library).removeRecursively());
        const char* const files[] = {"System/Index/vendtype.ind", "System/Index/deviceindex.ind",
                                     "System/EDS/RQ720-HB-TE.eds", "System/EDS/RQ710-KV-TW.eds"};
        {
            ShellFixture f;
            QVERIFY(f.start());
            QCOMPARE(f.app->programDirectory(), program);
            QCOMPARE(f.app->libraryDirectory(), library);
            for (const char* file : files) {
                QVERIFY2(!readFile(program + file).isEmpty(), file);
                QCOMPARE(readFile(library + file), readFile(program + file));
            }
            QCOMPARE(f.app->library().Devices().size(), size_t(2));
            QVERIFY(f.prompts.messages.isEmpty());
            // A log-out: the device goes, and its EDS file with it.
            const QString eds = f.app->library().EdsFilePath(*f.app->library().Devices().front());
            QVERIFY(QFile::exists(eds));
            QVERIFY(f.app->library().UnregisterDevice(f.app->library().Devices().front().get()));
            QVERIFY(!QFile::exists(eds));
        }
        ShellFixture f;
        QVERIFY(f.start());
        QCOMPARE(f.app->library().Devices().size(), size_t(1));
        QVERIFY(f.prompts.messages.isEmpty());
        for (const char* file : files)
            QVERIFY2(!readFile(program + file).isEmpty(), file);  // the program's library is only read
    }

    // The box of a damaged library with as many notes as it lists, each naming an EDS file of 250
    // characters without a space, shown for real: it fits a screen of 1024 by 768 and the screen it
    // shows on, with its details opened too; each of its lines is shown whole (a long name is
    // shortened in its middle); a list too long for it is cut, and what the box says to do stays
    // on its face.
    void aLibraryBoxOfManyLongNamesFitsTheScreen_data()
    {
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("edsFiles");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("last");
        // Types and vendors lost with vendtype.ind, each taken again from its EDS file.
        QTest::newRow("repaired") << 17 << true << "The device library was damaged and has been repaired:"
                                  << "The file vendtype.ind is made again.";
        // Lost with their EDS files too: nothing names them, so the library cannot be mended.
        QTest::newRow("not mended") << 20 << false
                                    << "The device library is damaged, and its file vendtype.ind cannot be mended:"
                                    << "until Druvon starts with vendtype.ind in order or with the devices' EDS files back in";
    }

    void aLibraryBoxOfManyLongNamesFitsTheScreen()
    {
        QFETCH(int, devices);
        QFETCH(bool, edsFiles);
        QFETCH(QString, head);
        QFETCH(QString, last);
        const QString library = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Druvon/";
        QVERIFY(QDir(library).removeRecursively());
        QVERIFY(QDir().mkpath(library + "System/Index"));
        QVERIFY(QDir().mkpath(library + "System/EDS"));
        QByteArray records = Le32(uint32_t(devices));
        for (int i = 0; i < devices; ++i) {
            const std::string eds = std::string(2, char('a' + i)) + std::string(244, 'x') + ".eds";
            const std::string name = "Valve Terminal " + std::to_string(10 + i);
            records += DeviceFields(eds.c_str(), 1000 + i, 100 + i, i, name.c_str(), 0, 0) + Le32(0);
            if (edsFiles)
                QVERIFY(writeFile(library + "System/EDS/" + QString::fromStdString(eds),
                                  EdsOf(1000 + i, "Kestrel Automation", 100 + i, "Pneumatic Valve", i, name.c_str())));
        }
        QVERIFY(writeFile(library + "System/Index/deviceindex.ind", records));

        ShellFixture f;
        f.prompts.showForReal = [&head](int, const QString& text) { return text.startsWith(head); };
        QRect frame, detailed, room;
        QString text, details;
        bool whole = false;
        QTimer hand;
        QObject::connect(&hand, &QTimer::timeout, [&] {
            QMessageBox* box = BoxHand::Box();
            if (box == nullptr || !QTest::qWaitForWindowExposed(box))
                return;
            hand.stop();
            frame = box->frameGeometry();
            room = box->screen()->availableGeometry().intersected(QRect(0, 0, 1024, 768));
            text = box->text();
            details = box->detailedText();
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            whole = label && label->width() >= label->minimumSizeHint().width() &&
                    label->height() >= label->heightForWidth(label->width());
            screens::keep(box, QStringLiteral("library_box_") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
            detailed = frame;
            for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
                if (b->text().startsWith(QStringLiteral("Show Details"))) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    QTest::qWait(50);
                    detailed = box->frameGeometry();
                }
            box->accept();
        });
        hand.start(10);
        QVERIFY(f.start());
        const auto within = [&room](const QRect& r) {
            return room.contains(r) ? QString()
                                    : QStringLiteral("%1 x %2 at %3, %4 in %5 x %6").arg(r.width()).arg(r.height())
                                          .arg(r.x()).arg(r.y()).arg(room.width()).arg(room.height());
        };
        QVERIFY2(within(frame).isEmpty(), qPrintable(within(frame)));
        QVERIFY2(within(detailed).isEmpty(), qPrintable(within(detailed)));
        QVERIFY2(whole, qPrintable(text));
        QCOMPARE(f.prompts.texts().size(), 1);
        const QString said = f.prompts.texts().first();
        QCOMPARE(details.isEmpty() ? text : details, said);
        QVERIFY2(text.startsWith(head), qPrintable(text));
        QVERIFY2(text.section(u'\n', -1).contains(last), qPrintable(text));
        for (const QString& line : said.split(u'\n'))
            QVERIFY2(line.size() <= 400, qPrintable(line));
        QVERIFY2(said.contains("bbxxxxxxxxxxxxxxxxxxxxxxxxxxxx...xxxxxxxxxxxxxxxxxxxxxxxxxx.eds"), qPrintable(said));
        QVERIFY2(!said.contains(QString(100, u'x')), qPrintable(said));
        f.app->ExitInstance(0);
        QVERIFY(QDir(library).removeRecursively());  // the next start seeds the library again
    }

    void startsWithItsImagesAndHistory()
    {
        ShellFixture f;
        QVERIFY(f.start());
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(f.frame()->windowTitle(), QStringLiteral("Untitled - Druvon"));
        // The icon lists keep their index contract.
        const DeviceImageLists& images = f.app->images();
        QCOMPARE(images.large.count(), 36);
        QCOMPARE(images.small.count(), 46);
        QCOMPARE(images.small.image(10 + 7).toImage(), images.smallDeviceIcon(7).toImage());
        QCOMPARE(images.large.image(0).size(), QSize(48, 48));
        QCOMPARE(images.onlineMarks.count(), 2);
        QCOMPARE(images.unknown.count(), 1);
        QCOMPARE(f.app->findHistory().size(), 10);
        QCOMPARE(f.app->findHistory().first(), QStringLiteral("AC Drive"));
        f.app->AddFindText(QStringLiteral("motor starter"));
        QCOMPARE(f.app->findHistory().size(), 10);
        f.app->AddFindText(QStringLiteral("Valve"));
        QCOMPARE(f.app->findHistory().first(), QStringLiteral("Valve"));
    }

    void theMenusToolBarAndStatusBarCarryTheirCommands_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        const std::pair<int, const char*> rows[] = {
            {cmd::FileSave, "Save(&S)\tCtrl+S"}, {cmd::FileSaveAs, "Save as(&A)..."},
            {cmd::FilePrint, "Print(&P)...\tCtrl+P"}, {cmd::FilePrintPreview, "Printing Preview(&V)"},
            {cmd::Refresh, "Refresh(&R)"}, {cmd::NodeProperty, "Property(&P)"},
            {cmd::DeviceNetProperty, "DeviceNet Property(&P)"}, {cmd::Network, "Network(&O)"},
            {cmd::Disconnect, "Disconnect(&S)"}, {cmd::UploadModbus, "RQ720-HB-TE"}, {cmd::Download, "Download(&D)"},
            {cmd::SendExplicitMessage, "Send Explicit Message(&S)"}, {cmd::Configure, "Configure"},
            {cmd::ViewWorkspace, "Device management(&W)"}, {cmd::ViewOutput, "Output(&O)"},
            {cmd::EdsWizard, "EDS Wizard(&W)"}, {cmd::FindDevice, "Find Device(&F)\tCtrl+F"},
            {cmd::FindNext, "Find Next(&N)\tCtrl+D"}, {cmd::ExpandAll, "Expand All(&E)"},
            {cmd::ContractAll, "Contract All(&C)"}, {cmd::AddToDiagram, "Add to Configuration Diagram(&I)"},
            {cmd::LogOutDevice, "Log out of The Device(&U)"}, {cmd::ChangeDeviceIcon, "Change the Device's icon (&M)"},
            {cmd::DeviceAddedToTest, "Device Added to Test(&R)"}, {cmd::OneClickSave, "One-Click Save"},
            {cmd::HelpContent, "Content(&C)\tF1"}, {cmd::AppAbout, "About Druvon(&A)..."},
            {cmd::EditCopy, "Copy(&C)\tCtrl+C"}, {cmd::EditCut, "Cut(&T)\tCtrl+X"},
            {cmd::EditPaste, "Paste(&P)\tCtrl+V"}, {cmd::EditDelete, "Delete(&D)"},
            {cmd::SelectAll, "Select All(&F)\tCtrl+A"}, {cmd::ByTime, "By Time(&T)"}, {cmd::ByAddress, "By Address(&A)"},
            {cmd::RegisterAgain, "Register Again(&R)"},
        };
        for (const auto& [id, text] : rows)
            QTest::addRow("%d", id) << id << QString::fromLatin1(text);
    }

    void theMenusToolBarAndStatusBarCarryTheirCommands()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        ShellFixture f;
        QVERIFY(f.start());
        const QAction* a = f.frame()->commands().action(id);
        QVERIFY(a);
        QCOMPARE(a->text(), text);
        // Every command is reachable from the menu bar.
        bool inMenus = false;
        for (const QMenu* m : f.frame()->menuBar()->findChildren<QMenu*>())
            inMenus = inMenus || m->actions().contains(const_cast<QAction*>(a));
        QVERIFY(inMenus);
    }

    void theToolBarHasItsButtonsInOrder()
    {
        ShellFixture f;
        QVERIFY(f.start());
        QList<int> ids;
        for (const QAction* a : f.frame()->toolBar()->actions())
            ids.append(a->isSeparator() ? 0 : a->data().toInt());
        const QList<int> expected = {cmd::FileNew, cmd::FileOpen, cmd::FileSave, 0, cmd::FilePrint, 0, cmd::EditCut,
                                     cmd::EditCopy, cmd::EditPaste, 0, cmd::Refresh, 0, cmd::EdsWizard, 0,
                                     cmd::FindDevice, cmd::FindNext, 0, cmd::Network, cmd::OneClickSave,
                                     cmd::Disconnect, 0, cmd::Configure, 0, cmd::SendExplicitMessage,
                                     cmd::PropertyTool, cmd::ViewWorkspace, cmd::ViewOutput};
        QCOMPARE(ids, expected);
        QCOMPARE(f.frame()->toolBar()->windowTitle(), QStringLiteral("Common toolbar"));
        const auto* network =
            qobject_cast<QToolButton*>(f.frame()->toolBar()->widgetForAction(f.frame()->commands().action(cmd::Network)));
        QCOMPARE(network->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QCOMPARE(f.frame()->commands().action(cmd::Network)->toolTip(), QStringLiteral("Network"));
        QCOMPARE(f.frame()->commands().action(cmd::OneClickSave)->statusTip(),
                 QStringLiteral("Save configuration information of all devices currently searched"));
        // The status bar: the message pane and the three lock keys.
        QStringList panes;
        for (const QLabel* l : f.frame()->statusBar()->findChildren<QLabel*>())
            panes.append(l->text());
        QCOMPARE(panes, (QStringList{"Ready", "CAP", "NUM", "SCRL"}));
        QCOMPARE(f.frame()->outputBar()->windowTitle(), QStringLiteral("Output Window"));
        QCOMPARE(f.frame()->workspaceBar()->windowTitle(), QStringLiteral("Equipment Management"));
        QCOMPARE(f.frame()->dockWidgetArea(f.frame()->outputBar()), Qt::BottomDockWidgetArea);
        QCOMPARE(f.frame()->dockWidgetArea(f.frame()->workspaceBar()), Qt::LeftDockWidgetArea);
        // Commands whose windows come later stay disabled, as "Device Added to Test" always does;
        // Network is there while offline.
        QVERIFY(f.frame()->commands().action(cmd::Network)->isEnabled());
        for (int id : {cmd::DeviceAddedToTest, cmd::DeviceNetProperty})
            QVERIFY2(!f.frame()->commands().action(id)->isEnabled(), qPrintable(QString::number(id)));
        // The library's commands are always enabled.
        for (int id : {cmd::Configure, cmd::EdsWizard, cmd::FindDevice, cmd::FindNext, cmd::ExpandAll,
                       cmd::ContractAll, cmd::AddToDiagram, cmd::LogOutDevice, cmd::ChangeDeviceIcon})
            QVERIFY2(f.frame()->commands().action(id)->isEnabled(), qPrintable(QString::number(id)));
    }

    void theBarTogglesHideAndShowTheirBars()
    {
        ShellFixture f;
        QVERIFY(f.start());
        CommandTable& c = f.frame()->commands();
        QVERIFY(c.action(cmd::ViewOutput)->isChecked());
        QVERIFY(c.run(cmd::ViewOutput));
        QVERIFY(!f.frame()->outputBar()->isVisible());
        QVERIFY(!c.action(cmd::ViewOutput)->isChecked());
        QVERIFY(c.run(cmd::ViewWorkspace));
        QVERIFY(!f.frame()->workspaceBar()->isVisible());
        QVERIFY(c.run(cmd::ViewOutput));
        QVERIFY(f.frame()->outputBar()->isVisible());
        QVERIFY(c.action(cmd::ViewOutput)->isChecked());
    }

    void theOutputLogNumbersItsRowsAndWritesTheTimeWithoutLeadingZeros()
    {
        COutputBar bar(QStringLiteral("Output Window"));
        bar.setClock([] { return QDateTime(QDate(2024, 3, 2), QTime(9, 5, 3)); });
        bar.tabs()->setCurrentIndex(1);
        bar.AddMessage({2, QStringLiteral("Add device: Motor Starter")});
        bar.AddMessage({3, QStringLiteral("The scan is completed")});
        QCOMPARE(bar.tabs()->currentIndex(), 0);
        QTreeWidget* list = bar.messageList();
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("1"));
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("2024-3-2 9:5:3"));
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("The scan is completed"));
        QVERIFY(!list->topLevelItem(0)->icon(0).isNull());
        QCOMPARE(list->headerItem()->text(2), QStringLiteral("Explanation"));
        QVERIFY(list->columnWidth(1) >= 130);
        QVERIFY(list->columnWidth(1) >= list->fontMetrics().horizontalAdvance(QStringLiteral("2024-12-31 23:59:59")));
        QCOMPARE(FormatLogTime(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0))), QStringLiteral("2024-12-31 23:59:0"));
    }

    void aFindRowSelectsItsItemInTheLibraryTree()
    {
        QStandardItemModel model;
        auto* root = new QStandardItem(QStringLiteral("DeviceNet"));
        model.appendRow(root);
        root->appendRow(new QStandardItem(QStringLiteral("Motor Starter")));
        const QModelIndex device = model.index(0, 0, model.index(0, 0));
        QTreeView tree;
        tree.setModel(&model);
        COutputBar bar(QStringLiteral("Output Window"));
        bar.setLibraryTree(&tree);
        bar.ShowLibraryItem(device);
        QCOMPARE(bar.tabs()->currentIndex(), 1);
        QCOMPARE(bar.findList()->topLevelItem(0)->text(1), QStringLiteral("Motor Starter"));
        bar.resize(600, 200);
        bar.show();
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        CFindResultList* list = bar.findList();
        const QRect row = list->visualItemRect(list->topLevelItem(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(tree.currentIndex(), device);
        QVERIFY(tree.isExpanded(model.index(0, 0)));
        bar.Clear();
        QCOMPARE(list->topLevelItemCount(), 0);
    }

    void clickShiftClickAndRubberBandSelect()
    {
        ShellFixture f;
        QVERIFY(f.start());
        addNodes(f, 5);
        const auto nodes = nodesOf(f);
        CTesvikView* view = f.view();
        QTest::mouseClick(f.canvas(), Qt::LeftButton, {}, nodePoint(view, nodes[1]));
        QCOMPARE(selectedMacs(*f.app), QList<int>{1});
        QTest::mouseClick(f.canvas(), Qt::LeftButton, Qt::ShiftModifier, nodePoint(view, nodes[3]));
        QCOMPARE(selectedMacs(*f.app), (QList<int>{1, 3}));
        QTest::mouseClick(f.canvas(), Qt::LeftButton, Qt::ShiftModifier, nodePoint(view, nodes[1]));
        QCOMPARE(selectedMacs(*f.app), QList<int>{3});
        // A click on empty space clears the selection.
        QTest::mouseClick(f.canvas(), Qt::LeftButton, {}, QPoint(f.canvas()->width() - 5, f.canvas()->height() - 5));
        QCOMPARE(selectedMacs(*f.app), QList<int>{});
        // A band from empty space across nodes 0..2 selects them; the band shows while dragging.
        const QPoint from(nodes[0]->cell.left - 20, 3);
        const QPoint to = nodePoint(view, nodes[2]);
        QTest::mousePress(f.canvas(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), f.canvas()->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.canvas(), &move);
        QCOMPARE(view->bandOnScreen(), QRect(from, to).normalized());
        QTest::mouseRelease(f.canvas(), Qt::LeftButton, {}, to);
        QCOMPARE(selectedMacs(*f.app), (QList<int>{0, 1, 2}));
        QVERIFY(view->bandOnScreen().isNull());
    }

    void rightClickRemembersTheNodeAndKeepsAMultipleSelection()
    {
        ShellFixture f;
        QVERIFY(f.start());
        addNodes(f, 4);
        const auto nodes = nodesOf(f);
        node(f, 1)->selected = 1;
        node(f, 2)->selected = 1;
        QTest::mousePress(f.canvas(), Qt::RightButton, {}, nodePoint(f.view(), nodes[2]));
        QTest::mouseRelease(f.canvas(), Qt::RightButton, {}, nodePoint(f.view(), nodes[2]));
        QCOMPARE(f.view()->currentNodeMac(), 2);
        QCOMPARE(selectedMacs(*f.app), (QList<int>{1, 2}));
        QTest::mousePress(f.canvas(), Qt::RightButton, {}, nodePoint(f.view(), nodes[3]));
        QTest::mouseRelease(f.canvas(), Qt::RightButton, {}, nodePoint(f.view(), nodes[3]));
        QCOMPARE(selectedMacs(*f.app), QList<int>{3});
        QCOMPARE(f.view()->currentNodeMac(), 3);
    }

    void theDeleteKeyDeletesTheSelection()
    {
        ShellFixture f;
        QVERIFY(f.start());
        addNodes(f, 3);
        QTest::mouseClick(f.canvas(), Qt::LeftButton, {}, nodePoint(f.view(), node(f, 1)));
        QTest::keyClick(f.view(), Qt::Key_Delete);
        QCOMPARE(int(f.app->document()->Network().Nodes().size()), 2);
        QVERIFY(f.app->document()->IsModified());
    }

    void dropFromTheLibraryAddsTheDeviceAtTheLowestFreeAddress()
    {
        ShellFixture f;
        QVERIFY(f.start());
        addNodes(f, 2);
        // The dragged data name the device by its identity; the library's record is added.
        LibraryDeviceType type;
        type.typeCode = 12;
        type.name = "Communication Adapter";
        LibraryVendor vendor;
        vendor.vendorCode = 1;
        vendor.name = "Maker";
        int32_t added = 0;
        QCOMPARE(f.app->library().RegisterDevice(type, vendor, m_devices[1], &added, "motor.eds"), 1);
        const LibraryDevice* device = f.app->library().FindDevice(m_devices[1].identity);
        QVERIFY(device);
        const std::unique_ptr<QMimeData> data(LibraryDeviceMimeData(*device));
        const QPoint at(600, 400);
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(f.canvas(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(f.canvas(), &drop);
        QCOMPARE(int(f.app->document()->Network().Nodes().size()), 3);
        QCOMPARE(f.app->document()->Network().Nodes().back()->macId, 2);
        QCOMPARE(f.app->document()->Network().Nodes().back()->libraryDevice, device);
        QVERIFY(selectedMacs(*f.app).isEmpty());
        // A later click on the network adds nothing.
        QTest::mouseClick(f.canvas(), Qt::LeftButton, {}, at);
        QCOMPARE(int(f.app->document()->Network().Nodes().size()), 3);
        // Other data are refused.
        QMimeData text;
        text.setText(QStringLiteral("Motor Starter"));
        QDragEnterEvent other(at, Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(f.canvas(), &other);
        QVERIFY(!other.isAccepted());
        QVERIFY(f.app->library().UnregisterDevice(const_cast<LibraryDevice*>(device)));
    }

    void configureStartsHalvexFromTheProgramFolderAndIgnoresInputMeanwhile()
    {
        QTemporaryDir work;
        const QString log = work.filePath(QStringLiteral("halvex.log"));
        ShellFixture f;
        QVERIFY(f.start());
        const QString halvex = writeStandInHalvex(f.app->programDirectory(), log);
        addNodes(f, 3);
        CConfigNode* target = node(f, 2);
        // While Halvex runs the user clicks a node and presses Delete: nothing may come of it.
        bool clicked = false;
        QTimer::singleShot(250, f.frame(), [&] {
            QTest::mouseClick(f.canvas(), Qt::LeftButton, {}, nodePoint(f.view(), target));
            QTest::keyClick(f.view(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(f.view(), Qt::Key_Delete);
            clicked = true;
        });
        const QString cwd = QDir::currentPath();
        QVERIFY(f.frame()->commands().run(cmd::Configure));
        QVERIFY(clicked);
        QCoreApplication::processEvents();
        QCOMPARE(readFile(log), QStringLiteral("ran args=0 cwd=%1\n").arg(cwd).toUtf8());
        QCOMPARE(selectedMacs(*f.app), QList<int>{});
        QCOMPARE(int(f.app->document()->Network().Nodes().size()), 3);
        // The standby message came first; no other question, the link untouched.
        QCOMPARE(f.prompts.texts(),
                 QStringList{"After entering the configuration mode, the main interface of Druvon is in standby mode, "
                             "please do not operate it!"});
        QVERIFY(f.link->calls.isEmpty());
        QFile::remove(halvex);
    }

    void configureWhileOnlineAsksAndClosesTheLinkFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("started");
        QTest::newRow("yes") << int(plat::IDYES) << true;
        QTest::newRow("no") << int(plat::IDNO) << false;
        QTest::newRow("cancel") << int(plat::IDCANCEL) << false;
    }

    void configureWhileOnlineAsksAndClosesTheLinkFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, started);
        QTemporaryDir work;
        const QString log = work.filePath(QStringLiteral("halvex.log"));
        ShellFixture f;
        QVERIFY(f.start());
        const QString halvex = writeStandInHalvex(f.app->programDirectory(), log);
        f.app->document()->online = 1;
        f.app->linkSelection().oneClickSaveDone = 0;
        f.prompts.messageAnswers = {plat::IDNO, answer};
        QVERIFY(f.frame()->commands().run(cmd::Configure));
        QCOMPARE(QFile::exists(log), started);
        QCOMPARE(f.app->document()->online, started ? 0 : 1);
        QCOMPARE(f.link->calls, started ? QStringList{"close"} : QStringList{});
        QCOMPARE(f.prompts.messages.size(), started ? 3 : 2);
        QFile::remove(halvex);
    }

    // Upload from a gateway that does not answer: the main window keeps painting while the upload
    // waits, the wait's window shows over it, and Cancel gives the upload up at once: it failed,
    // its connection is closed and the network stays.
    void uploadWaitsForTheGatewayOverTheMainWindow()
    {
        QuenloScript library;
        library.silent = {"EtherNeUpload"};
        ShellFixture f;
        QVERIFY(f.start());
        f.app->setQuenloCalls(library.table);
        addNodes(f, 2);
        f.app->document()->SetModifiedFlag(false);
        f.app->linkSelection().modbusGatewayIp = "10.0.0.4";
        f.prompts.dialogHandlers.push_back([](QDialog&) { return int(QDialog::Accepted); });  // the search
        WaitWatch watch(f.frame());
        QVERIFY(f.frame()->commands().run(cmd::UploadModbus));
        QVERIFY(watch.shown && watch.painted && watch.grabbed);
        // Given up by the user, and the request ended by that, not by its own wait.
        QVERIFY(watch.SinceGivenUp() >= 0);
        QCOMPARE(library.timedOut.load(), 0);
        QCOMPARE(library.givenUp.load(), 1);
        QCOMPARE(f.prompts.texts(), QStringList{"Upload failed!"});
        QCOMPARE(library.calls, (std::vector<std::string>{"EtherNeUpload(10.0.0.4)", "Disconnect"}));
        QCOMPARE(nodesOf(f).size(), size_t(2));
    }

    void sendExplicitMessageGoesToTheSelectedNodeWhileOnline()
    {
        ShellFixture f;
        QVERIFY(f.start());
        addNodes(f, 2);
        CConfigNode* target = node(f, 1);
        target->macId = 17;
        f.app->document()->Network().RebuildAddressIndex();
        QStringList opened;
        f.prompts.dialogHandlers.push_back([&](QDialog& d) {
            const auto* message = qobject_cast<CSendExplicitMessage*>(&d);
            opened << QStringLiteral("%1 %2").arg(d.windowTitle()).arg(message ? message->NodeMac() : -1);
            return int(QDialog::Rejected);
        });
        // Offline, or without exactly one node selected, the command is unavailable.
        f.app->document()->Network().SelectAll();
        f.app->document()->online = 1;
        QVERIFY(!f.frame()->commands().run(cmd::SendExplicitMessage));
        for (CConfigNode* n : nodesOf(f))
            n->selected = n == target ? 1 : 0;
        f.app->document()->Network().RebuildSelectionFromFlags();
        f.app->document()->online = 0;
        QVERIFY(!f.frame()->commands().run(cmd::SendExplicitMessage));
        QVERIFY(opened.isEmpty());
        // Online with one node: the dialog opens on that node.
        f.app->document()->online = 1;
        QVERIFY(f.frame()->commands().run(cmd::SendExplicitMessage));
        QCOMPARE(opened, QStringList{QStringLiteral("Send Message 17")});
    }

    // The tool bar's Property: with one node selected its properties; otherwise, at any time, the
    // network's property dialog, whose OK stores the path chosen in the document.
    void thePropertyButtonOpensTheNodeOrTheNetworkProperties()
    {
        ShellFixture f;
        QVERIFY(f.start());
        addNodes(f, 2);
        CTesvikDoc& doc = *f.app->document();
        QStringList nodeWindows;
        f.view()->setPropertyWindow([&](CConfigNode& n, const std::array<int, 64>&) {
            nodeWindows << QString::number(n.macId);
            return false;
        });
        CommandTable& c = f.frame()->commands();
        QVERIFY(!c.action(cmd::DeviceNetProperty)->isEnabled());
        struct Shown {
            bool anyPathEnabled = false;
        } shown;
        const auto answer = [&f, &shown](bool ok) {
            f.prompts.dialogHandlers.push_back([&shown, ok](QDialog& d) {
                auto* pro = qobject_cast<CDeviceNetPro*>(&d);
                if (!pro)
                    return -1;
                shown = {false};
                pro->show();
                for (int i = 0; i < 4; ++i)
                    shown.anyPathEnabled = shown.anyPathEnabled || pro->pathButton(i)->isEnabled();
                if (ok)
                    pro->accept();
                else
                    pro->reject();
                return pro->result();
            });
        };
        // Nothing selected: the network's dialog; OK stores path 1 and leaves the interface row.
        for (CConfigNode* n : nodesOf(f))
            n->selected = 0;
        doc.Network().RebuildSelectionFromFlags();
        c.update();
        QVERIFY(c.action(cmd::PropertyTool)->isEnabled());
        doc.pathRadio = 0;
        doc.interfaceRow = 3;
        answer(true);
        QVERIFY(c.run(cmd::PropertyTool));
        QVERIFY(shown.anyPathEnabled);
        QCOMPARE(doc.pathRadio, 1);
        QCOMPARE(doc.interfaceRow, 3);
        // Cancel stores nothing; the paths stay open to a choice.
        doc.pathRadio = 5;
        answer(false);
        QVERIFY(c.run(cmd::PropertyTool));
        QVERIFY(shown.anyPathEnabled);
        QCOMPARE(doc.pathRadio, 5);
        // Both nodes selected: the network's dialog too.
        doc.Network().SelectAll();
        answer(false);
        QVERIFY(c.run(cmd::PropertyTool));
        QCOMPARE(doc.pathRadio, 5);
        QVERIFY(nodeWindows.isEmpty());
        // One node: its properties.
        for (CConfigNode* n : nodesOf(f))
            n->selected = n == node(f, 1) ? 1 : 0;
        doc.Network().RebuildSelectionFromFlags();
        QVERIFY(c.run(cmd::PropertyTool));
        QCOMPARE(nodeWindows, QStringList{QString::number(node(f, 1)->macId)});
        QVERIFY(f.prompts.dialogHandlers.empty());
    }

    void configureWithoutHalvexSaysWhereItBelongs()
    {
        ShellFixture f;
        QVERIFY(f.start());
        const QString halvex = HalvexProgramPath(f.app->programDirectory());
        QFile::remove(halvex);
        QVERIFY(f.frame()->commands().run(cmd::Configure));
        QCOMPARE(f.prompts.messages.size(), 2);
        QVERIFY(f.prompts.messages.last().text.contains(QStringLiteral("Halvex was not found")));
        QVERIFY(f.prompts.messages.last().text.contains(halvex));
    }

    void closingAsksToSaveBeforeTheLinkIsClosed_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("cancel keeps window and link") << int(plat::IDCANCEL) << false;
        QTest::newRow("no closes both") << int(plat::IDNO) << true;
    }

    void closingAsksToSaveBeforeTheLinkIsClosed()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        ShellFixture f;
        QVERIFY(f.start());
        addNodes(f, 1);
        QVERIFY(f.app->document()->IsModified());
        f.prompts.messageAnswers = {answer};
        f.frame()->close();
        QCOMPARE(f.prompts.texts(), QStringList{"Save changes to Untitled?"});
        QCOMPARE(f.frame()->isVisible(), !closed);
        QCOMPARE(f.link->calls, closed ? QStringList{"close"} : QStringList{});
    }

    void oneClickSaveAnsweredYesOfflineOnlyMarksTheSave()
    {
        ShellFixture f;
        QVERIFY(f.start());
        f.app->linkSelection().oneClickSaveDone = 0;
        QVERIFY(f.frame()->commands().run(cmd::OneClickSave));
        QCOMPARE(f.app->linkSelection().oneClickSaveDone, 1);
        QCOMPARE(f.link->calls, QStringList{"save scan list"});
        QCOMPARE(f.prompts.texts(), QStringList{"Do you want to save all the device parameters currently searched?"});
    }

    // One-Click Save to a gateway that does not answer: the save waits over the main window, which
    // keeps painting while the wait's window shows over it, and Cancel gives the save up at once.
    void oneClickSaveWaitsForTheGatewayOverTheMainWindow()
    {
        QuenloScript library;
        library.silent = {"EtherNetSaveScanList"};
        ShellFixture f;
        QVERIFY(f.start());
        f.app->setQuenloCalls(library.table);
        f.app->linkSelection().linkMedium = 1;
        f.app->linkSelection().gatewayModel = kModelRq710Kv;
        f.app->linkSelection().oneClickSaveDone = 0;
        WaitWatch watch(f.frame());
        QVERIFY(f.frame()->commands().run(cmd::OneClickSave));
        QVERIFY(watch.shown && watch.painted && watch.grabbed);
        // Given up by the user, and the request ended by that, not by its own wait.
        QVERIFY(watch.SinceGivenUp() >= 0);
        QCOMPARE(library.timedOut.load(), 0);
        QCOMPARE(library.givenUp.load(), 1);
        QVERIFY(library.abandons > 0);
        QCOMPARE(library.calls, std::vector<std::string>{"EtherNetSaveScanList"});
        QCOMPARE(f.app->linkSelection().oneClickSaveDone, 1);
    }

    // Configure while online, to a gateway that does not answer its goodbye: the goodbye waits over
    // the main window, which keeps painting, and Cancel gives it up at once; Configure goes on
    // offline (here to the message that Halvex is missing).
    void configuresGoodbyeWaitsForTheGatewayOverTheMainWindow()
    {
        QuenloScript library;
        library.silent = {"EtherNetDisconnect"};
        ShellFixture f;
        QVERIFY(f.start());
        QFile::remove(HalvexProgramPath(f.app->programDirectory()));
        f.app->setQuenloCalls(library.table);
        f.app->linkSelection().linkMedium = 1;
        f.app->linkSelection().gatewayModel = kModelRq710Kv;
        f.app->document()->online = 1;
        f.prompts.messageAnswers = {plat::IDYES};
        WaitWatch watch(f.frame());
        QVERIFY(f.frame()->commands().run(cmd::Configure));
        QVERIFY(watch.shown && watch.painted && watch.grabbed);
        // Given up by the user, and the request ended by that, not by its own wait.
        QVERIFY(watch.SinceGivenUp() >= 0);
        QCOMPARE(library.timedOut.load(), 0);
        QCOMPARE(library.givenUp.load(), 1);
        QVERIFY(library.abandons > 0);
        QCOMPARE(library.calls, std::vector<std::string>{"EtherNetDisconnect"});
        QCOMPARE(f.app->document()->online, 0);
        QVERIFY(f.prompts.messages.last().text.contains(QStringLiteral("Halvex was not found")));
    }

    // A profile that cannot be read, whatever stands in its place: the start does not wait for it,
    // says so once, and neither the recent-file list nor the exit writes over it; mended, the
    // profile is read again.
    void anUnreadableProfileIsSaidOnceAndLeftAsItIs_data() { AddObstructedProfileRows(); }

    void anUnreadableProfileIsSaidOnceAndLeftAsItIs()
    {
        CheckObstructedProfile(druvonProfile(), m_home.path(), runDruvon);
    }

    // A profile that cannot be read at the start and is mended while the program runs: nothing is
    // written over it until the next start, which reads it.
    void anUnreadableProfileMendedWhileRunningIsLeftAsItIs_data() { AddProfileMendedWhileRunningRows(); }

    void anUnreadableProfileMendedWhileRunningIsLeftAsItIs()
    {
        CheckProfileMendedWhileRunning(druvonProfile(), m_home.path(), runDruvon);
    }

    // The link library's settings file unreadable, whatever stands in its place: the start does not
    // wait for it, says so once, naming the file, and leaves it as it is.
    void anUnreadableLinkSettingsFileIsSaidOnce_data() { AddObstructedProfileRows(); }

    void anUnreadableLinkSettingsFileIsSaidOnce()
    {
        QFETCH(int, how);
        QFETCH(QString, reason);
        const QString file =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quenlo/Quenlo.conf");
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QVERIFY(Obstruct(Obstruction(how), file, "[Link]\nCipherKey=SecretKeyValue16\n"));
        const std::string before = WhatStands(file);
        QStringList messages;
        const ReaderRun run = RunReader(Obstruction(how), file, m_home.path(), [&] {
            ShellFixture f;
            if (f.start())
                messages = f.prompts.texts();
            return std::string();
        });
        const std::string after = WhatStands(file);
        RemoveObstruction(file);
        QVERIFY(run.inTime);
        QCOMPARE(after, before);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0], "The link library's settings: The settings file " + file + " cannot be read (" + reason +
                                  "). The built-in settings are used until it is replaced with a settings file that "
                                  "can be read, or removed.");
        QVERIFY(!messages[0].contains(QStringLiteral("SecretKeyValue16")));
    }

    // Index files within their length bound that hold far more than a library (millions of empty
    // types, a file of empty device records), or as much as a library can hold: the start takes
    // a little memory, says what it found in boxes no longer than a screen, and its library tree
    // makes rows of its own only for the branches it shows open; the next start is silent. (How
    // much processor time such a start costs is measured by bench_druvon_start.)
    void aCrowdedLibraryStartsLikeAnyOther_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("boxes");
        QTest::newRow("ten million empty types") << 0 << 1;
        QTest::newRow("a file of empty device records") << 1 << 1;
        QTest::newRow("as much as a library holds") << 2 << 0;
    }

    // The index files of a row, made only when it runs (each is megabytes long).
    static std::pair<QByteArray, QByteArray> crowdedLibrary(int kind)
    {
        if (kind == 0)
            return {EmptyTypes(10000000, 10000000), Le32(0) + Le32(0)};
        if (kind == 1)
            return {Le32(0) + Le32(0), EmptyDevices(447457)};
        const FullLibraryFiles full = FullLibrary();
        return {full.vendtype, full.deviceindex};
    }

    void aCrowdedLibraryStartsLikeAnyOther()
    {
        QFETCH(int, kind);
        QFETCH(int, boxes);
        // The crowded index files alone, beside an EDS folder that holds no file their records
        // do not name (an earlier start's seed would otherwise stand there).
        const QString system = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Druvon/System";
        QVERIFY(QDir(system).removeRecursively());
        const QString index = system + "/Index/";
        QVERIFY(QDir().mkpath(index));
        QVERIFY(QDir().mkpath(system + "/EDS"));
        {
            const auto [types, devices] = crowdedLibrary(kind);
            QVERIFY(writeFile(index + "vendtype.ind", types));
            QVERIFY(writeFile(index + "deviceindex.ind", devices));
        }
        const auto peakKb = [] {
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            return usage.ru_maxrss;
        };
        const long peakBefore = peakKb();
        std::string firstRead;
        {
            ShellFixture f;
            QVERIFY(f.start());
            QCoreApplication::processEvents();
            QVERIFY2(peakKb() - peakBefore < 400 * 1024, qPrintable(QString::number(peakKb() - peakBefore)));
            QCOMPARE(f.prompts.messages.size(), boxes);
            for (const QString& text : f.prompts.texts())
                QVERIFY2(text.count(u'\n') <= 20 && text.size() < 4000, qPrintable(text.left(2000)));
            // The root and its two groups are open; nothing below them has rows of its own.
            QVERIFY(f.frame()->workspaceBar()->libraryTree()->libraryModel()->branchesMade() <= 3);
            firstRead = DumpLibrary(f.app->library());
        }
        {
            ShellFixture f;
            QVERIFY(f.start());
            QVERIFY2(f.prompts.messages.isEmpty(), qPrintable(f.prompts.texts().join(u'\n').left(2000)));
            // The records of the first start were let go; those made again in their memory hold
            // the library as it was read then, record for record.
            QVERIFY(DumpLibrary(f.app->library()) == firstRead);
            if (kind == 2) {
                QCOMPARE(f.app->library().Devices().size(), size_t(100000));
                QCOMPARE(f.app->library().Vendors().size(), size_t(65536));
            }
        }
        QVERIFY(QDir(system).removeRecursively());
    }

    void startWithAFileCopyPasteSaveAndReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plant.qvn"));
        {
            ShellFixture f;
            QVERIFY(f.start());
            addNodes(f, 3);
            f.prompts.fileAnswers = {path};
            QVERIFY(f.frame()->commands().run(cmd::FileSave));
            QCOMPARE(f.prompts.texts().last(), QStringLiteral("Successfully saved!"));
            QCOMPARE(f.frame()->windowTitle(), QStringLiteral("plant.qvn - Druvon"));
            QCOMPARE(f.app->recentFiles().files().first(), path);
        }
        QByteArray saved;
        {
            ShellFixture f;
            QVERIFY(f.start({path}));
            QCOMPARE(f.frame()->windowTitle(), QStringLiteral("plant.qvn - Druvon"));
            QCOMPARE(int(f.app->document()->Network().Nodes().size()), 3);
            f.canvas()->repaint();
            QTest::mouseClick(f.canvas(), Qt::LeftButton, {}, nodePoint(f.view(), node(f, 1)));
            QCOMPARE(selectedMacs(*f.app), QList<int>{1});
            QVERIFY(f.frame()->commands().run(cmd::EditCopy));
            QVERIFY(f.frame()->commands().run(cmd::EditPaste));
            QCOMPARE(int(f.app->document()->Network().Nodes().size()), 4);
            QCOMPARE(selectedMacs(*f.app), QList<int>{3});
            QCOMPARE(node(f, 3)->name, node(f, 1)->name);
            QVERIFY(f.app->document()->IsModified());
            QVERIFY(f.frame()->commands().run(cmd::FileSave));
            QVERIFY(!f.app->document()->IsModified());
            saved = f.app->document()->Network().Store(false);
            QCOMPARE(readFile(path), saved);
        }
        ShellFixture f;
        QVERIFY(f.start({path}));
        QCOMPARE(f.app->document()->Network().Store(false), saved);
        QList<int> macs;
        for (const auto& n : f.app->document()->Network().Nodes())
            macs.append(n->macId);
        QCOMPARE(macs, (QList<int>{0, 1, 2, 3}));
    }

    // File > Open with unsaved changes asks once, before the file is chosen; a file opened from the
    // recent-file list asks too.
    void openingWithUnsavedChangesAsksOnce_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("fromRecent");
        QTest::addColumn<int>("nodesAfter");
        QTest::newRow("no, a file chosen") << int(plat::IDNO) << true << false << 2;
        QTest::newRow("no, the dialog cancelled") << int(plat::IDNO) << false << false << 1;
        QTest::newRow("cancel") << int(plat::IDCANCEL) << true << false << 1;
        QTest::newRow("no, a recent file") << int(plat::IDNO) << true << true << 2;
        QTest::newRow("cancel, a recent file") << int(plat::IDCANCEL) << true << true << 1;
    }

    void openingWithUnsavedChangesAsksOnce()
    {
        QFETCH(int, answer);
        QFETCH(bool, chosen);
        QFETCH(bool, fromRecent);
        QFETCH(int, nodesAfter);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("two.qvn"));
        saveNetworkOfTwoNodes(path);
        ShellFixture f;
        QVERIFY(f.start());
        addNodes(f, 1);
        f.prompts.messages.clear();
        f.prompts.messageAnswers = {answer};
        f.prompts.fileAnswers = {chosen ? path : QString()};
        if (fromRecent)
            f.app->OpenDocumentFile(path);
        else
            QVERIFY(f.frame()->commands().run(cmd::FileOpen));
        QCOMPARE(f.prompts.texts().filter(QStringLiteral("Save changes")), QStringList{"Save changes to Untitled?"});
        QCOMPARE(int(f.app->document()->Network().Nodes().size()), nodesAfter);
    }

    // The network of the start leaves the link alone; every network that takes its place later
    // (a new one, or one loaded from a file) closes the link the one before left open, and leaves
    // the online state without marking a one-click save.
    void anotherNetworkClosesTheLink()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("second.qvn"));
        saveNetworkOfTwoNodes(path);
        ShellFixture f;
        QVERIFY(f.start({path}));
        QCOMPARE(f.link->calls, QStringList{});
        const auto goOnline = [&f] {
            f.app->document()->online = 1;
            f.app->linkSelection().oneClickSaveDone = 0;
            f.app->document()->SetModifiedFlag(false);
        };
        goOnline();
        f.prompts.fileAnswers = {path};
        QVERIFY(f.frame()->commands().run(cmd::FileOpen));
        QCOMPARE(int(f.app->document()->Network().Nodes().size()), 2);
        QCOMPARE(f.link->calls, QStringList{"close"});
        QCOMPARE(f.app->document()->online, 0);
        QCOMPARE(f.app->linkSelection().oneClickSaveDone, 0);
        goOnline();
        QVERIFY(f.frame()->commands().run(cmd::FileNew));
        QCOMPARE(f.link->calls, (QStringList{"close", "close"}));
        QCOMPARE(f.app->document()->online, 0);
        QCOMPARE(f.app->linkSelection().oneClickSaveDone, 0);
    }

    // A file that is not a network, given on the command line or through File > Open, is refused
    // with the reason and stays as it was: the start ends, or the untitled network stays open, so
    // that a save cannot write a network over it. A configuration of Halvex's for the 200 series
    // starts like a network of no nodes.
    void filesThatAreNoNetworkOpenNothing_data()
    {
        QTest::addColumn<bool>("commandLine");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        const QByteArray filled = FilledScannerFile();
        const QByteArray fresh = NewConfigurationFile(0);
        for (const bool commandLine : {true, false}) {
            const auto row = [commandLine](const char* name) -> QTestData& {
                return QTest::addRow("%s, %s", commandLine ? "command line" : "File > Open", name) << commandLine;
            };
            row("damaged network") << QByteArray::fromHex("d0070000" "05000000" "07") << "damaged.qvn" << "";
            row("configuration of the 200 series")
                << filled << "plant.chg"
                << QStringLiteral("there are %1 bytes after the end of the network").arg(filled.size() - 8);
            row("new configuration of the 200 series")
                << fresh << "new.chg"
                << QStringLiteral("there are %1 bytes after the end of the network").arg(fresh.size() - 8);
            row("configuration of the 100 series") << NewConfigurationFile(1) << "plant.chg" << "unknown node type";
            row("empty network and one byte more") << GoldenFile("empty.qvn.hex") + QByteArray(1, '\0') << "empty.qvn"
                                                    << "there is 1 byte after the end of the network";
        }
    }
    void filesThatAreNoNetworkOpenNothing()
    {
        QFETCH(bool, commandLine);
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(path, content));
        ShellFixture f;
        if (commandLine) {
            QVERIFY(!f.start({path}));  // the start ends
        } else {
            QVERIFY(f.start());
            f.prompts.messages.clear();
            f.prompts.fileAnswers = {path};
            QVERIFY(f.frame()->commands().run(cmd::FileOpen));
            QCOMPARE(f.prompts.messages.size(), 1);
        }
        QVERIFY(!f.prompts.messages.isEmpty());
        const QString shown = f.prompts.texts().last();
        QVERIFY2(shown.startsWith(QStringLiteral("Unexpected file format.")), qPrintable(shown));
        QVERIFY2(shown.contains(name) && shown.endsWith(reason), qPrintable(shown));
        QCOMPARE(f.app->document()->Title(), QStringLiteral("Untitled"));
        QVERIFY(f.app->document()->Network().Nodes().empty());
        QVERIFY(!f.app->recentFiles().files().contains(path));
        QCOMPARE(readFile(path), content);
        if (commandLine)
            return;
        // The untitled network stays, and Ctrl+S asks for a name.
        QCOMPARE(f.frame()->windowTitle(), QStringLiteral("Untitled - Druvon"));
        const int dialogs = f.prompts.fileFilters.size();
        QTest::keyClick(f.view(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.prompts.fileFilters.size(), dialogs + 1);  // the save dialog, cancelled
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(readFile(path), content);
    }

    void aDroppedNetworkFileOpens()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dropped.qvn"));
        saveNetworkOfTwoNodes(path);
        ShellFixture f;
        QVERIFY(f.start());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.frame(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.frame(), &drop);
        QCOMPARE(f.frame()->windowTitle(), QStringLiteral("dropped.qvn - Druvon"));
        QCOMPARE(int(f.app->document()->Network().Nodes().size()), 2);
    }

    void theMainWindowWithANetwork()
    {
        ShellFixture f;
        QVERIFY(f.start());
        f.frame()->resize(1200, 800);
        LibraryDevice master = makeDevice("Gateway DN-PN", 100, 0);
        master.master = 1;
        f.app->document()->AddLibraryDevice(master);
        const char* names[] = {"AC Drive 2.2kW", "Motor Starter", "Discrete I/O 16", "Photoelectric Sensor",
                               "Inductive Proximity Switch", "Limit Switch", "Valve Island", "Barcode Scanner",
                               "Human Machine Interface", "Encoder"};
        const int icons[] = {1, 7, 2, 4, 5, 6, 9, 10, 3, 11};
        std::vector<LibraryDevice> devices;
        devices.reserve(10);
        for (int i = 0; i < 10; ++i)
            devices.push_back(makeDevice(names[i], 10 + i, icons[i] + (i % 3) * 12));
        for (const LibraryDevice& d : devices)
            f.app->document()->AddLibraryDevice(d);
        QTest::qWait(20);
        f.canvas()->repaint();
        QTest::mouseClick(f.canvas(), Qt::LeftButton, {}, nodePoint(f.view(), node(f, 2)));
        QTest::mouseClick(f.canvas(), Qt::LeftButton, Qt::ShiftModifier, nodePoint(f.view(), node(f, 3)));
        QTest::qWait(20);
        screens::keep(f.frame(), "druvon_main");
        // The drawing shows the selected nodes' highlight and the bus.
        const QImage shot = f.canvas()->grab().toImage();
        const QPoint inHighlight = nodePoint(f.view(), node(f, 2)) + QPoint(-44, -70);
        QCOMPARE(shot.pixelColor(inHighlight), QColor(198, 214, 239));
        QCOMPARE(f.app->document()->Network().Nodes().size(), size_t(11));
        QCOMPARE(f.frame()->outputBar()->messageList()->topLevelItemCount(), 11);
        shownTextsFit(f.frame());
        f.frame()->commands().run(cmd::ViewOutput);
        f.frame()->commands().run(cmd::ViewWorkspace);
        QTest::qWait(20);
        screens::keep(f.frame(), "druvon_main_without_bars");
    }

    // The window opens maximised; the size it is restored to keeps it, with its frame, within its
    // screen, here one narrower than the window's own size.
    void theWindowRestoredStaysWithinItsScreen()
    {
        ShellFixture f;
        QVERIFY(f.app->InitInstance({}));
        QVERIFY(QTest::qWaitForWindowExposed(f.frame()));
        QVERIFY(f.frame()->isMaximized());
        const QRect room = f.frame()->screen()->availableGeometry();
        QVERIFY2(room.width() < 1100, "the test wants a screen narrower than the window");
        const QSize frame = f.frame()->frameGeometry().size() - f.frame()->size();
        const QSize restored = f.frame()->normalGeometry().size() + frame;
        QVERIFY2(restored.width() <= room.width() && restored.height() <= room.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(restored.width()).arg(restored.height())));
        QVERIFY(restored.width() > room.width() * 3 / 4);
    }

    void theAboutBoxShowsTheLogoFromTheProgramFolder()
    {
        ShellFixture f;
        QVERIFY(f.start());
        CAboutDlg about(f.app->programDirectory());
        QVERIFY(!about.logo().isNull());
        QCOMPARE(about.windowTitle(), QStringLiteral("About Software Druvon"));
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        screens::keep(&about, "druvon_about");
        shownTextsFit(&about);
        QVERIFY(CAboutDlg(QStringLiteral("/nonexistent/")).logo().isNull());
    }
};

QTEST_MAIN(DruvonShellTest)
#include "test_shell.moc"
