// The node and command commands as the main window offers them: the Edit menu's commands and
// their enabling, Select Mapping Type, the tree's context menu, the limits of the two models, and
// a whole session: open a file, edit by clicks and keys, save, open it again.
#include "chg_fixtures.h"
#include "view_harness.h"
#include "support/files.h"
#include "support/hang_guard.h"

#include "halvex/app/commands.h"
#include "halvex/app/main_frame.h"
#include "halvex/app/modbus_config_app.h"
#include "halvex/app/modbus_config_doc.h"
#include "halvex/config/chg_file.h"
#include "halvex/config/node_editing.h"
#include "halvex/texts.h"
#include "halvex/ui/mapping_type_dialog.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QToolBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

using halvex::CMainFrame;

namespace {

// Only the direct children are read, in tree order.
QStringList childTexts(QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// For command items the tests expect the command's 1-based position in the whole command list. The
// value shifts when an earlier command is deleted.
QList<int> childData(QTreeWidgetItem* item)
{
    QList<int> out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->data(0, Qt::UserRole).toInt();
    return out;
}

// "address:type:node index" for every command in use.
QStringList commands(const CONFIG& c)
{
    QStringList out;
    // Only the first commandCount entries are read; slots past it are ignored.
    for (int j = 0; j < c.commandCount; ++j) {
        const INSTRUCTION& i = c.commands[size_t(j)];
        // The first arg call fills %1 and %2 with the Latin-1 address and type, and the second
        // fills %3 with the integer node index.
        out << QStringLiteral("%1:%2:%3").arg(QString::fromLatin1(i.nodeAddress), QString::fromLatin1(i.type)).arg(i.nodeIndex);
    }
    return out;
}

// Answers Select Mapping Type: double-clicks the given entries, then closes it with Escape.
std::function<int(QDialog&)> doubleClickEntries(QList<int> rows)
{
    // The rows are captured by value because the handler runs later, when the program shows its
    // dialog.
    return [rows](QDialog& d) {
        auto* dialog = qobject_cast<CDIns*>(&d);
        // Any dialog other than Select Mapping Type is answered with 2 without being shown.
        if (!dialog)
            return 2;
        // exec blocks, so the clicks are queued on a zero-delay timer parented to the dialog. It
        // runs inside exec's event loop once the dialog is up, and Escape then ends exec.
        QTimer::singleShot(0, dialog, [dialog, rows] {
            QListWidget* list = dialog->mappingList();
            for (int row : rows)
                DoubleClick(list->viewport(), list->visualItemRect(list->item(row)).center());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        return d.exec();
    };
}

// Arms a pick from the tree's context menu once it shows: records the enabled entries and
// chooses the entry with the given text (none: Escape). The pick goes away with scope.
void pickFromContextMenu(const QString& entry, QStringList* enabled, bool* shown, QObject* scope)
{
    // The right-click opens the context menu modally, so this timer fires inside the menu's own
    // loop. It is tied to scope, and Qt drops a pending single-shot when its context object is
    // destroyed, so an unfired pick cannot reach a later menu.
    QTimer::singleShot(50, scope, [=] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No popup means shown stays false and the caller's wait runs out.
        if (!menu)
            return;
        *shown = true;
        // The enabled entries are recorded before any choice is made, in menu order.
        for (QAction* a : menu->actions())
            if (a->isEnabled())
                enabled->append(a->text());
        for (QAction* a : menu->actions()) {
            if (a->text() == entry) {
                // Making the action active and pressing Return triggers it as a keyboard user
                // would.
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // No entry matched, which includes an empty entry, so the menu is closed unused.
        QTest::keyClick(menu, Qt::Key_Escape);
    });
}

void rightClick(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // Without an item, the click lands 5 px above the bottom of the viewport, meant as empty space
    // below the items.
    const QPoint at = item ? tree->visualItemRect(item).center() : QPoint(tree->viewport()->width() / 2,
                                                                          tree->viewport()->height() - 5);
    RightClick(tree->viewport(), at);
}

// Right-clicks the item and picks the entry from the context menu that shows (none: Escape);
// the menu's enabled entries go to *enabled. False when no menu showed within five seconds.
bool useContextMenu(QTreeWidget* tree, QTreeWidgetItem* item, const QString& entry, QStringList* enabled = nullptr)
{
    QStringList ignored;
    bool shown = false;
    // pickScope lives until this function returns, so a pick that has not fired by then is
    // cancelled.
    QObject pickScope;
    // The pick is armed before the right-click because the menu runs modally inside RightClick;
    // arming it afterwards would come too late.
    pickFromContextMenu(entry, enabled ? enabled : &ignored, &shown, &pickScope);
    rightClick(tree, item);
    // The pick runs 50 ms after the right-click.
    return QTest::qWaitFor([&shown] { return shown; }, kHangGuardMs);
}

// A desktop whose item views activate an item on a single click.
class SingleClickActivates : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Single-click activation is forced whatever the platform style says; every other hint
        // goes to the base style.
        if (hint == SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

class TestEditCommands : public QObject {
    Q_OBJECT

    ScriptedPrompts* prompts = nullptr;
    // The test owns the program object; start and cleanup delete it. frame and view belong to it
    // and are fetched again after every start.
    CModbusConfigApp* app = nullptr;
    CMainFrame* frame = nullptr;
    CModbusConfigView* view = nullptr;

    // Runs a command that shows a dialog. A desktop's window system gives the main window its
    // activation back when the dialog goes away; the offscreen one needs to be asked.
    bool runWithDialog(int id)
    {
        // Activation is requested even when the command reports failure. The result is true only
        // if both the command and the activation succeed.
        const bool ran = frame->runCommand(id);
        frame->activateWindow();
        return QTest::qWaitForWindowActive(frame) && ran;
    }

    // Starts the program (again) as "halvex [file]" does, its window active.
    bool start(const QStringList& files = {})
    {
        // Deleting a null pointer does nothing, so the first start needs no check; frame and view
        // of the old program are replaced below.
        delete app;
        app = new CModbusConfigApp;
        // The files reach InitInstance as the command line would give them.
        if (!app->InitInstance(files))
            return false;
        frame = app->mainFrame();
        view = frame->view();
        frame->activateWindow();
        return QTest::qWaitForWindowActive(frame);
    }

    bool enabled(int id) const
    {
        // updateCommandUi recomputes the enabled states from the current selection and copy;
        // without it the action would report a stale state.
        frame->updateCommandUi();
        return frame->action(id)->isEnabled();
    }

    // A 200-series configuration with nodes of the given addresses and no commands.
    void nodes(std::initializer_list<const char*> addresses)
    {
        CONFIG& c = view->config();
        for (const char* a : addresses) {
            // AppendNode returns the new node count, which is also the new node's 1-based index,
            // so its slot is k - 1.
            const int k = AppendNode(c);
            c.nodes[size_t(k - 1)] = {a, QByteArray("Node-") + a};
        }
        // Editing CONFIG directly does not reach the tree, so it is rebuilt by hand. The root is
        // expanded so the node items can be clicked.
        view->RebuildTree();
        view->deviceNetRoot()->setExpanded(true);
    }

private slots:
    // Test mode keeps QStandardPaths away from the user's own locations for the whole run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // A fresh ScriptedPrompts per test makes its recorded titles, ids and queued dialog
        // handlers start empty.
        prompts = new ScriptedPrompts;
        QVERIFY(start());
        // Model 0 is the 200-series that nodes() assumes. The modified flag is cleared so each
        // test sees only its own edits.
        app->document()->setDeviceModel(0);
        app->document()->SetModifiedFlag(false);
    }

    void cleanup()
    {
        // The program is deleted before the prompts object.
        delete app;
        delete prompts;
        app = nullptr;
        prompts = nullptr;
    }

    // Select Mapping Type adds a command on a double-click or Enter, never on a single click, also
    // on a desktop that activates items on a single click.
    void mappingTypeAddsOnDoubleClickOrEnterOnly()
    {
        nodes({"5"});
        ClickItem(view->tree(), view->deviceNetRoot()->child(0));
        QList<int> counts;
        prompts->dialogHandlers.push_back([this, &counts](QDialog& d) {
            auto* dialog = qobject_cast<CDIns*>(&d);
            if (!dialog)
                return 2;
            QTimer::singleShot(0, dialog, [this, dialog, &counts] {
                QListWidget* list = dialog->mappingList();
                // The style is a local object, so the list's style is reset to nullptr below
                // before the style goes out of scope.
                SingleClickActivates style;
                list->setStyle(&style);
                const auto at = [list](int row) { return list->visualItemRect(list->item(row)).center(); };
                // A single click only selects row 1, even with single-click activation, so
                // counts[0] is 0.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at(1));
                counts << view->config().commandCount;
                QCOMPARE(list->currentRow(), 1);
                // Return on row 1 adds one command, of type 4, and leaves the dialog open.
                QTest::keyClick(list, Qt::Key_Return);
                counts << view->config().commandCount;
                QVERIFY(dialog->isVisible());
                // The double-click on row 2 adds a second command, of type 15.
                DoubleClick(list->viewport(), at(2));
                counts << view->config().commandCount;
                // The list drops the local style before this lambda ends and the style is
                // destroyed.
                list->setStyle(nullptr);
                QTest::keyClick(dialog, Qt::Key_Escape);
            });
            return d.exec();
        });
        QVERIFY(runWithDialog(cmd::IncreaseMapping));
        // The counts after the click, the Return and the double-click are 0, 1 and 2.
        QCOMPARE(counts, (QList<int>{0, 1, 2}));
        QCOMPARE(commands(view->config()), (QStringList{QStringLiteral("5:4:1"), QStringLiteral("5:15:1")}));
    }

    void enablingFollowsTheSelection_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("item");  // 0 Ethernet, 1 DeviceNet, 2 node, 3 command
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QList<int>>("on");
        const QString scanner = QStringLiteral("DeviceNet Scanner");
        // On the Ethernet root no node or command action is enabled.
        QTest::newRow("Ethernet") << scanner << 0 << true << QList<int>{};
        QTest::newRow("DeviceNet, scanner") << scanner << 1 << true << QList<int>{cmd::AddNode};
        // In the adapter role nothing applies, even on the DeviceNet root.
        QTest::newRow("DeviceNet, adapter") << "DeviceNet Adapter" << 1 << true << QList<int>{};
        // Without a copy, Paste Node stays off; otherwise this row expects the same as the next.
        QTest::newRow("node") << scanner << 2 << false
                              << QList<int>{cmd::AddNode, cmd::DeleteNode, cmd::IncreaseMapping, cmd::CopyNode};
        QTest::newRow("node, copied") << scanner << 2 << true
                                      << QList<int>{cmd::AddNode, cmd::DeleteNode, cmd::IncreaseMapping, cmd::CopyNode,
                                                    cmd::PasteNode};
        QTest::newRow("command") << scanner << 3 << true << QList<int>{cmd::DeleteMapping};
    }

    void enablingFollowsTheSelection()
    {
        QFETCH(QString, role);
        QFETCH(int, item);
        QFETCH(bool, copied);
        QFETCH(QList<int>, on);
        nodes({"5"});
        // One poll input on node 1 gives the command item that item 3 refers to.
        AppendCommand(view->config(), 1, kPollInputKind);
        view->RebuildTree();
        // The copy is made before the role is set and the tree is rebuilt, while node 1 is
        // selected.
        if (copied) {
            view->tree()->setCurrentItem(view->deviceNetRoot()->child(0));
            QVERIFY(frame->runCommand(cmd::CopyNode));
        }
        // The role is a Latin-1 byte string in CONFIG.
        view->config().role = role.toLatin1();
        view->RebuildTree();
        QTreeWidgetItem* items[] = {view->ethernetRoot(), view->deviceNetRoot(), view->deviceNetRoot()->child(0),
                                    view->deviceNetRoot()->child(0) ? view->deviceNetRoot()->child(0)->child(0) : nullptr};
        QVERIFY(items[item]);
        view->tree()->setCurrentItem(items[item]);
        // Each Edit-menu command is paired with its context-menu twin. Copy and paste have a
        // single id, so they are paired with themselves.
        const QList<QPair<int, int>> twins{{cmd::AddNode, cmd::AddNodeContext},
                                           {cmd::DeleteNode, cmd::DeleteNodeContext},
                                           {cmd::IncreaseMapping, cmd::IncreaseMappingContext},
                                           {cmd::DeleteMapping, cmd::DeleteMappingContext},
                                           {cmd::CopyNode, cmd::CopyNode},
                                           {cmd::PasteNode, cmd::PasteNode}};
        for (const auto& [id, twin] : twins) {
            // Both members of a pair must follow the expected enabling.
            QCOMPARE(enabled(id), on.contains(id));
            QCOMPARE(enabled(twin), on.contains(id));
        }
    }

    void buildingAndTearingDownNodesAndCommands()
    {
        QTreeWidget* tree = view->tree();
        QTreeWidgetItem* network = view->deviceNetRoot();
        ClickItem(tree, network);
        // Add Node on the root adds a "New Node", expands the root and marks the document
        // modified.
        QVERIFY(frame->runCommand(cmd::AddNode));
        QCOMPARE(childTexts(network), QStringList{QStringLiteral("New Node")});
        QVERIFY(network->isExpanded());
        QVERIFY(app->document()->IsModified());

        // Its address, typed into the grid, names it.
        ClickItem(tree, network->child(0));
        ClickCell(view->grid(), 0, 1);
        // Enter commits the typed address, and the node's name follows its address.
        TypeAndLeave(*view, QStringLiteral("5"), Leave::Enter);
        QCOMPARE(network->child(0)->text(0), QStringLiteral("Node-5"));

        // Select Mapping Type adds one command per double-click and refuses a second of a kind.
        prompts->dialogHandlers.push_back(doubleClickEntries({0, 2, 0}));
        // Entries 0, 2 and 0 are double-clicked: the second 0 repeats the poll input and is
        // refused, leaving two commands.
        QVERIFY(runWithDialog(cmd::IncreaseMapping));
        QCOMPARE(prompts->dialogTitles, QStringList{QStringLiteral("Select Mapping Type")});
        // The duplicate produces exactly one message, and only one dialog is shown.
        QCOMPARE(prompts->ids(), QList<int>{halvex::texts::kDuplicatePollInput});
        QTreeWidgetItem* node5 = network->child(0);
        QCOMPARE(childTexts(node5), (QStringList{QStringLiteral("DNET POLL INPUT"), QStringLiteral("DNET COS INPUT")}));
        // Data 1 and 2 are the commands' positions in the command list.
        QCOMPARE(childData(node5), (QList<int>{1, 2}));
        QVERIFY(node5->isExpanded());
        QCOMPARE(commands(view->config()), (QStringList{QStringLiteral("5:3:1"), QStringLiteral("5:15:1")}));

        // A second node with a poll output.
        ClickItem(tree, network);
        QVERIFY(frame->runCommand(cmd::AddNode));
        ClickItem(tree, network->child(1));
        ClickCell(view->grid(), 0, 1);
        // Tab commits the address as Enter does.
        TypeAndLeave(*view, QStringLiteral("9"), Leave::Tab);
        // Entry 1 adds a poll output, type 4, to node index 2.
        prompts->dialogHandlers.push_back(doubleClickEntries({1}));
        QVERIFY(runWithDialog(cmd::IncreaseMapping));
        QCOMPARE(commands(view->config()),
                 (QStringList{QStringLiteral("5:3:1"), QStringLiteral("5:15:1"), QStringLiteral("9:4:2")}));

        // Delete Mapping of the first command: the others move up, in the list and in the tree.
        ClickItem(tree, node5->child(0));
        // With a command item selected, Add Node is off.
        QVERIFY(!enabled(cmd::AddNode));
        QVERIFY(frame->runCommand(cmd::DeleteMapping));
        QCOMPARE(commands(view->config()), (QStringList{QStringLiteral("5:15:1"), QStringLiteral("9:4:2")}));
        // After the deletion the remaining positions renumber: node 5's COS input becomes 1 and
        // node 9's poll output becomes 2.
        QCOMPARE(childData(node5), QList<int>{1});
        QCOMPARE(childData(network->child(1)), QList<int>{2});

        // Copy and paste node 5: a new node with a copy of its command, without an address.
        ClickItem(tree, node5);
        // Nothing has been copied yet.
        QVERIFY(!enabled(cmd::PasteNode));
        QVERIFY(frame->runCommand(cmd::CopyNode));
        QVERIFY(frame->runCommand(cmd::PasteNode));
        QCOMPARE(childTexts(network), (QStringList{QStringLiteral("Node-5"), QStringLiteral("Node-9"),
                                                   QStringLiteral("New Node")}));
        QCOMPARE(childTexts(network->child(2)), QStringList{QStringLiteral("DNET COS INPUT")});
        QCOMPARE(childData(network->child(2)), QList<int>{3});
        // The pasted node has no address yet, so its command carries -1, with node index 3.
        QCOMPARE(commands(view->config()),
                 (QStringList{QStringLiteral("5:15:1"), QStringLiteral("9:4:2"), QStringLiteral("-1:15:3")}));
        // Giving the copy an address gives it to its command as well.
        ClickItem(tree, network->child(2));
        ClickCell(view->grid(), 0, 1);
        // Leaving by a click commits too, and the pasted node's command takes address 7.
        TypeAndLeave(*view, QStringLiteral("7"), Leave::Click);
        QCOMPARE(commands(view->config()).last(), QStringLiteral("7:15:3"));

        // Delete Node 5: its command goes, the others' node indexes follow, the tree is rebuilt.
        ClickItem(tree, network->child(0));
        // Node 5 and its command go; node 9 becomes index 1 and node 7 becomes index 2.
        QVERIFY(frame->runCommand(cmd::DeleteNode));
        // The rebuild replaced every item, so the root is fetched again.
        network = view->deviceNetRoot();
        QCOMPARE(childTexts(network), (QStringList{QStringLiteral("Node-9"), QStringLiteral("Node-7")}));
        QCOMPARE(commands(view->config()), (QStringList{QStringLiteral("9:4:1"), QStringLiteral("7:15:2")}));
        QVERIFY(network->isExpanded());
        // After the rebuild, Delete Node is off.
        QVERIFY(!enabled(cmd::DeleteNode));
    }

    void modelLimits_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("nodeCount");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("nodesAfter");
        // A message of 0 means no prompt. nodesAfter is the node count the command must leave.
        QTest::newRow("100-series, first node") << 1 << 0 << int(cmd::AddNode) << 0 << 1;
        // The 100-series takes one node. Each way of adding a second one is refused with its own
        // message.
        QTest::newRow("100-series, menu") << 1 << 1 << int(cmd::AddNode) << halvex::texts::kOneSlaveNodeOnlyMenu << 1;
        QTest::newRow("100-series, context menu") << 1 << 1 << int(cmd::AddNodeContext) << halvex::texts::kOneSlaveNodeOnlyContext << 1;
        QTest::newRow("100-series, paste") << 1 << 1 << int(cmd::PasteNode) << halvex::texts::kOneSlaveNodeOnlyPaste << 1;
        // The 200-series: 62 nodes grow to 63, but at 63 both Add Node and Paste are refused.
        QTest::newRow("200-series, 62 nodes") << 0 << 62 << int(cmd::AddNode) << 0 << 63;
        QTest::newRow("200-series, 63 nodes") << 0 << 63 << int(cmd::AddNode) << halvex::texts::kNodesOverLimit << 63;
        QTest::newRow("200-series, 63 nodes, paste") << 0 << 63 << int(cmd::PasteNode) << halvex::texts::kNodesOverLimit << 63;
    }

    void modelLimits()
    {
        QFETCH(int, model);
        QFETCH(int, nodeCount);
        QFETCH(int, command);
        QFETCH(int, message);
        QFETCH(int, nodesAfter);
        app->document()->setDeviceModel(model);
        // The nodes get addresses "0", "1" and so on, each named after its address.
        for (int i = 0; i < nodeCount; ++i) {
            const int k = AppendNode(view->config());
            view->config().nodes[size_t(k - 1)] = {QByteArray::number(i), "Node-" + QByteArray::number(i)};
        }
        view->RebuildTree();
        view->deviceNetRoot()->setExpanded(true);
        // With no nodes, the root is selected so that Add Node applies.
        QTreeWidgetItem* item = nodeCount ? view->deviceNetRoot()->child(0) : view->deviceNetRoot();
        view->tree()->setCurrentItem(item);
        // Paste needs a copied node first.
        if (command == cmd::PasteNode)
            QVERIFY(frame->runCommand(cmd::CopyNode));
        // A refused command still returns true; its refusal shows only as a message.
        QVERIFY(frame->runCommand(command));
        QCOMPARE(prompts->ids(), message ? QList<int>{message} : QList<int>{});
        QCOMPARE(view->config().nodeCount, nodesAfter);
        // The tree and the configuration must agree on the node count.
        QCOMPARE(view->deviceNetRoot()->childCount(), nodesAfter);
    }

    void nodeAddressZeroCopiesLikeAnyOther()
    {
        nodes({"0", "4"});
        AppendCommand(view->config(), 1, kPollInputKind);
        AppendCommand(view->config(), 1, kCosInputKind);
        view->RebuildTree();
        view->deviceNetRoot()->setExpanded(true);
        view->tree()->setCurrentItem(view->deviceNetRoot()->child(0));
        // Node "0" is copied with both its commands, so Paste is on and the pasted node, child 2,
        // gets both commands.
        QVERIFY(frame->runCommand(cmd::CopyNode));
        QVERIFY(enabled(cmd::PasteNode));
        QVERIFY(frame->runCommand(cmd::PasteNode));
        QCOMPARE(childTexts(view->deviceNetRoot()->child(2)),
                 (QStringList{QStringLiteral("DNET POLL INPUT"), QStringLiteral("DNET COS INPUT")}));
        // A node without an address has nothing to paste.
        view->tree()->setCurrentItem(view->deviceNetRoot()->child(2));
        QVERIFY(frame->runCommand(cmd::CopyNode));
        // The pasted node has no address, so copying it leaves nothing to paste.
        QVERIFY(!enabled(cmd::PasteNode));
    }

    void contextMenuOffersTheCommandsOfTheItem_data()
    {
        QTest::addColumn<int>("item");  // 1 DeviceNet, 2 node, 3 command
        QTest::addColumn<QStringList>("on");
        QTest::newRow("DeviceNet") << 1 << QStringList{QStringLiteral("Add Node")};
        QTest::newRow("node") << 2
                              << QStringList{QStringLiteral("Add Node"), QStringLiteral("Delete Node"),
                                             QStringLiteral("Increase Mapping"), QStringLiteral("Copy Node")};
        QTest::newRow("command") << 3 << QStringList{QStringLiteral("Delete Mapping")};
    }

    void contextMenuOffersTheCommandsOfTheItem()
    {
        QFETCH(int, item);
        QFETCH(QStringList, on);
        nodes({"5"});
        AppendCommand(view->config(), 1, kPollInputKind);
        view->RebuildTree();
        view->deviceNetRoot()->setExpanded(true);
        view->deviceNetRoot()->child(0)->setExpanded(true);
        // items[0] is unused; indexes 1 to 3 match the data column.
        QTreeWidgetItem* items[] = {nullptr, view->deviceNetRoot(), view->deviceNetRoot()->child(0),
                                    view->deviceNetRoot()->child(0)->child(0)};
        QStringList shownOn;
        // An empty entry only records the enabled entries and then closes the menu with Escape.
        QVERIFY(useContextMenu(view->tree(), items[item], QString(), &shownOn));
        QCOMPARE(shownOn, on);
        // The right-click also makes the clicked item current.
        QCOMPARE(view->tree()->currentItem(), items[item]);
    }

    void noContextMenuWhereNothingApplies_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("item");  // -1 empty space, 0 Ethernet, 1 DeviceNet
        QTest::newRow("empty space") << "DeviceNet Scanner" << -1;
        QTest::newRow("Ethernet") << "DeviceNet Scanner" << 0;
        QTest::newRow("adapter role") << "DeviceNet Adapter" << 1;
    }

    void noContextMenuWhereNothingApplies()
    {
        QFETCH(QString, role);
        QFETCH(int, item);
        // The role must be set before the rebuild for the tree to reflect it.
        view->config().role = role.toLatin1();
        view->RebuildTree();
        QTreeWidgetItem* target = item < 0 ? nullptr : item == 0 ? view->ethernetRoot() : view->deviceNetRoot();
        QStringList on;
        bool shown = false;
        QObject pickScope;
        pickFromContextMenu(QString(), &on, &shown, &pickScope);
        rightClick(view->tree(), target);
        // A context menu runs modally inside the right-click, where the armed pick closes it: with
        // the click over, none is open and none was shown.
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(!shown);
        // Add Node is off for each of these targets too.
        QVERIFY(!enabled(cmd::AddNode));
    }

    void increaseMappingFromTheContextMenu()
    {
        nodes({"5", "6"});
        prompts->dialogHandlers.push_back(doubleClickEntries({1}));
        // The Increase Mapping entry opens the dialog from inside the menu's action, so the result
        // is awaited below.
        QVERIFY(useContextMenu(view->tree(), view->deviceNetRoot()->child(1), QStringLiteral("Increase Mapping")));
        // Entry 1 adds a poll output, type 4, to node 6, whose index is 2.
        QTRY_COMPARE_WITH_TIMEOUT(commands(view->config()), QStringList{QStringLiteral("6:4:2")}, kHangGuardMs);
        QCOMPARE(childTexts(view->deviceNetRoot()->child(1)), QStringList{QStringLiteral("DNET POLL OUTPUT")});
    }

    void theRightClickedNodeIsTheTargetOnce()
    {
        nodes({"5", "6"});
        QTreeWidget* tree = view->tree();
        // Right-click node 6 and leave the menu; select node 5; Increase Mapping from the Edit menu.
        QVERIFY(useContextMenu(tree, view->deviceNetRoot()->child(1), QString()));
        ClickItem(tree, view->deviceNetRoot()->child(0));
        prompts->dialogHandlers.push_back(doubleClickEntries({0, 1}));
        // Entries 0 and 1 give a poll input (type 3) and a poll output (type 4).
        QVERIFY(runWithDialog(cmd::IncreaseMapping));
        // The first addition goes to the right-clicked node, the next to the selected one.
        QCOMPARE(commands(view->config()), (QStringList{QStringLiteral("6:3:2"), QStringLiteral("5:4:1")}));
    }

    void aRebuildForgetsTheRightClickedItem()
    {
        nodes({"5", "6"});
        QTreeWidget* tree = view->tree();
        QVERIFY(useContextMenu(tree, view->deviceNetRoot()->child(1), QString()));
        // Deleting node 5 rebuilds the tree: the right-clicked item is gone.
        ClickItem(tree, view->deviceNetRoot()->child(0));
        QVERIFY(frame->runCommand(cmd::DeleteNode));
        // The view's right-clicked item is cleared by the rebuild.
        QVERIFY(!view->contextItem());
        ClickItem(tree, view->deviceNetRoot()->child(0));
        prompts->dialogHandlers.push_back(doubleClickEntries({2}));
        QVERIFY(runWithDialog(cmd::IncreaseMapping));
        // Node 6 is now index 1, and entry 2 adds its COS input, type 15.
        QCOMPARE(commands(view->config()), QStringList{QStringLiteral("6:15:1")});
    }

    void aRightClickedCommandLeavesTheTargetToTheSelection()
    {
        nodes({"5", "6"});
        AppendCommand(view->config(), 1, kPollInputKind);
        view->RebuildTree();
        view->deviceNetRoot()->setExpanded(true);
        view->deviceNetRoot()->child(0)->setExpanded(true);
        QVERIFY(useContextMenu(view->tree(), view->deviceNetRoot()->child(0)->child(0), QString()));
        ClickItem(view->tree(), view->deviceNetRoot()->child(1));
        prompts->dialogHandlers.push_back(doubleClickEntries({1}));
        QVERIFY(runWithDialog(cmd::IncreaseMapping));
        // A right-clicked command sets no target, so the selected node 6 gets the poll output.
        QCOMPARE(commands(view->config()), (QStringList{QStringLiteral("5:3:1"), QStringLiteral("6:4:2")}));
    }

    void nodesNamedLikeTheRootsAreNodes()
    {
        // Names come from files and may be anything; the tree's shape decides what an item is.
        nodes({"5", "6"});
        CONFIG& c = view->config();
        c.nodes[0].name = "Ethernet";
        c.nodes[1].name = "DeviceNet Network";
        AppendCommand(c, 2, kPollInputKind);
        view->RebuildTree();
        view->deviceNetRoot()->setExpanded(true);
        QTreeWidgetItem* second = view->deviceNetRoot()->child(1);
        second->setExpanded(true);
        ClickItem(view->tree(), view->deviceNetRoot()->child(0));
        QCOMPARE(view->grid()->textMatrix(0, 0), QStringLiteral("Slave Address (0 to 63)"));
        QCOMPARE(view->grid()->textMatrix(0, 1), QStringLiteral("5"));
        ClickItem(view->tree(), second->child(0));
        QCOMPARE(view->grid()->textMatrix(1, 0), QStringLiteral("Number of Bytes"));
        // With a command selected, Delete Node is off even though its parent bears the root's
        // name. Running it anyway does nothing and returns false.
        QVERIFY(!enabled(cmd::DeleteNode));
        QVERIFY(enabled(cmd::DeleteMapping));
        QVERIFY(!frame->runCommand(cmd::DeleteNode));
        QCOMPARE(c.nodeCount, 2);
    }

    void deletingTheRightClickedCommandForgetsIt()
    {
        nodes({"5"});
        AppendCommand(view->config(), 1, kPollInputKind);
        view->RebuildTree();
        view->deviceNetRoot()->setExpanded(true);
        view->deviceNetRoot()->child(0)->setExpanded(true);
        QVERIFY(useContextMenu(view->tree(), view->deviceNetRoot()->child(0)->child(0), QStringLiteral("Delete Mapping")));
        // The pick runs from a timer inside the menu, so the deletion is awaited.
        QTRY_COMPARE_WITH_TIMEOUT(view->config().commandCount, 0, kHangGuardMs);
        QVERIFY(!view->contextItem());
        // Both the right-clicked item and the current item are cleared, so nothing refers to the
        // deleted command.
        QVERIFY(!view->currentItem());
        view->tree()->setCurrentItem(view->deviceNetRoot()->child(0));
        prompts->dialogHandlers.push_back(doubleClickEntries({0}));
        QVERIFY(runWithDialog(cmd::IncreaseMapping));
        QCOMPARE(commands(view->config()), QStringList{QStringLiteral("5:3:1")});
    }

    void aValueBeingTypedIsTakenBeforeACommand()
    {
        nodes({"5"});
        QTreeWidget* tree = view->tree();
        ClickItem(tree, view->deviceNetRoot()->child(0));
        ClickCell(view->grid(), 0, 1);
        // The key is typed into the cell editor but not committed.
        QTest::keyClicks(view->inPlaceEdit(), QStringLiteral("8"));
        // The tool bar's Add Node does not take the focus from the edit.
        QVERIFY(frame->runCommand(cmd::AddNode));
        // The typed 8 is committed before Add Node runs.
        QCOMPARE(view->config().nodes[0].address, QByteArray("8"));
        QCOMPARE(childTexts(view->deviceNetRoot()), (QStringList{QStringLiteral("Node-8"), QStringLiteral("New Node")}));
        // The editor is closed as part of taking the value.
        QVERIFY(!view->inPlaceEdit()->isVisible());
    }

    void saveTakesTheValueBeingTyped_data()
    {
        QTest::addColumn<int>("how");  // 0 the tool bar's button, 1 the File menu by the mouse, 2 by Alt+F
        QTest::newRow("tool bar") << 0;
        QTest::newRow("File menu, mouse") << 1;
        QTest::newRow("File menu, keys") << 2;
    }

    void saveTakesTheValueBeingTyped()
    {
        QFETCH(int, how);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("typed.chg"));
        // The filled scanner file is written to disk and opened as "halvex path" would open it.
        QVERIFY(writeFile(path, FilledScannerFile()));
        QVERIFY(start({path}));
        QTreeWidget* tree = view->tree();
        view->deviceNetRoot()->setExpanded(true);
        // Child 1 of the filled file is Node-12.
        ClickItem(tree, view->deviceNetRoot()->child(1));
        ClickCell(view->grid(), 0, 1);
        // The cell's text is selected when the editor opens, as the session test checks, so "21"
        // replaces "12".
        QTest::keyClicks(view->inPlaceEdit(), QStringLiteral("21"));
        QVERIFY(view->inPlaceEdit()->hasFocus());

        if (how == 0) {
            // widgetForAction gives the tool bar's button for Save.
            QWidget* button = frame->toolBar()->widgetForAction(frame->action(cmd::FileSave));
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            // The menu is picked from once it shows.
            QTimer::singleShot(50, [] {
                // The File menu runs modally, so the pick is armed on a timer beforehand and finds
                // Save by its command id in the action data.
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (QAction* a : menu->actions())
                    if (a->data().toInt() == cmd::FileSave) {
                        // The matching action is made active and triggered with Return.
                        menu->setActiveAction(a);
                        QTest::keyClick(menu, Qt::Key_Return);
                    }
            });
            if (how == 1) {
                QMenuBar* bar = frame->menuBar();
                // The first action of the menu bar is clicked to open the File menu by mouse.
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().first()).center());
            } else {
                // Alt+F, sent to the cell editor, opens the File menu by its mnemonic.
                QTest::keyClick(view->inPlaceEdit(), Qt::Key_F, Qt::AltModifier);
            }
        }
        // The save may run from inside the menu's loop, so its success message is awaited.
        QTRY_COMPARE_WITH_TIMEOUT(prompts->texts(), QStringList{QStringLiteral("Successfully saved!")}, kHangGuardMs);
        QVERIFY(!view->inPlaceEdit()->isVisible());
        QCOMPARE(view->deviceNetRoot()->child(1)->text(0), QStringLiteral("Node-21"));
        QVERIFY(!app->document()->IsModified());
        // The saved file is read back from disk, not from the document.
        const std::unique_ptr<ChgFileContent> saved = LoadChgFile(readFile(path));
        QVERIFY(saved);
        QCOMPARE(saved->config.nodes[1].address, QByteArray("21"));
    }

    void closingWithAValueBeingTypedAsksTheSaveQuestion()
    {
        nodes({"5"});
        // The flag is cleared so that only the typed value can make the close ask the save
        // question.
        app->document()->SetModifiedFlag(false);
        ClickItem(view->tree(), view->deviceNetRoot()->child(0));
        ClickCell(view->grid(), 0, 1);
        QTest::keyClicks(view->inPlaceEdit(), QStringLiteral("6"));
        // Cancel in the save question: the window stays, the value has been taken.
        prompts->dialogHandlers.push_back([](QDialog&) { return 2; });
        // close returns false when the question is cancelled; the handler's 2 is the Cancel
        // answer.
        QVERIFY(!frame->close());
        QCOMPARE(prompts->dialogTitles.size(), 1);
        QVERIFY(frame->isVisible());
        QCOMPARE(view->config().nodes[0].address, QByteArray("6"));
        // The value was committed before the question was asked, and it stays after the Cancel.
        QVERIFY(app->document()->IsModified());
    }

    void aWholeSessionByClicksAndKeys()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plant.chg"));
        QVERIFY(writeFile(path, FilledScannerFile()));
        QVERIFY(start({path}));
        QTreeWidget* tree = view->tree();

        // Open "DeviceNet Network" with the arrow key, choose Node-12, type its new address.
        ClickItem(tree, view->deviceNetRoot());
        // The right arrow key expands the selected root.
        QTest::keyClick(tree, Qt::Key_Right);
        QTreeWidgetItem* node12 = view->deviceNetRoot()->child(1);
        QCOMPARE(node12->text(0), QStringLiteral("Node-12"));
        ClickItem(tree, node12);
        ClickCell(view->grid(), 0, 1);
        // The editor opens with the current address selected.
        QCOMPARE(view->inPlaceEdit()->selectedText(), QStringLiteral("12"));
        QTest::keyClicks(view->inPlaceEdit(), QStringLiteral("20"));
        // Return commits the address, and the node's name follows it.
        QTest::keyClick(view->inPlaceEdit(), Qt::Key_Return);
        QCOMPARE(node12->text(0), QStringLiteral("Node-20"));

        // Node-5's poll input: 16 bytes instead of 8, by keys from the tree.
        QTreeWidgetItem* node5 = view->deviceNetRoot()->child(0);
        ClickItem(tree, node5);
        QTest::keyClick(tree, Qt::Key_Right);
        ClickItem(tree, node5->child(0));
        QCOMPARE(node5->child(0)->text(0), QStringLiteral("DNET POLL INPUT"));
        // Row 1 of a command's page holds the byte count, the "Number of Bytes" row.
        ClickCell(view->grid(), 1, 1);
        QTest::keyClicks(view->inPlaceEdit(), QStringLiteral("16"));
        // Tab commits the 16 without a message, which the next lines check.
        QTest::keyClick(view->inPlaceEdit(), Qt::Key_Tab);
        QVERIFY(app->document()->IsModified());
        // 16 is accepted without any message.
        QVERIFY(prompts->messages.isEmpty());

        // A mnemonic typed and saved at once with Ctrl+S, from inside the edit.
        ClickCell(view->grid(), 3, 1);
        // Row 3 of the page is the mnemonic.
        QTest::keyClicks(view->inPlaceEdit(), QStringLiteral("Level"));
        // Ctrl+S pressed inside the editor commits the mnemonic and saves at once.
        QTest::keyClick(view->inPlaceEdit(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!view->inPlaceEdit()->isVisible());
        QCOMPARE(prompts->texts(), QStringList{QStringLiteral("Successfully saved!")});
        QVERIFY(!app->document()->IsModified());

        // The file is read back to be compared byte for byte.
        const QByteArray saved = readFile(path);
        // What the file should hold: the original with exactly these two edits.
        std::unique_ptr<ChgFileContent> expected = LoadChgFile(FilledScannerFile());
        // The expected file is the fixture with the same edits applied to its loaded content,
        // stored with its own header fields.
        CONFIG& c = expected->config;
        c.nodes[1] = {"20", "Node-20"};
        // Commands carry their node's address, so every command of node index 2 takes "20" as
        // well.
        for (int j = 0; j < c.commandCount; ++j)
            if (c.commands[size_t(j)].nodeIndex == 2)
                c.commands[size_t(j)].nodeAddress = "20";
        // Command 0 is node 5's poll input.
        c.commands[0].byteCount = "16";
        c.commands[0].mnemonic = "Level";
        QCOMPARE(saved, StoreChgFile(expected->version, expected->model, expected->role, expected->adapter,
                                     expected->variant, expected->fieldbus, c));

        // Opened again, the tree and the pages show the edits.
        delete app;
        // The program is reopened without start(), so there is no activation wait; this part only
        // reads the tree and the pages.
        app = new CModbusConfigApp;
        QVERIFY(app->InitInstance({path}));
        frame = app->mainFrame();
        view = frame->view();
        QCOMPARE(childTexts(view->deviceNetRoot()), (QStringList{QStringLiteral("Node-5"), QStringLiteral("Node-20")}));
        // setCurrentItem is enough to show the page; no click is needed.
        view->tree()->setCurrentItem(view->deviceNetRoot()->child(0)->child(0));
        QCOMPARE(view->grid()->textMatrix(1, 1), QStringLiteral("16"));
        view->tree()->setCurrentItem(view->deviceNetRoot()->child(1)->child(0));
        QCOMPARE(view->grid()->textMatrix(0, 1), QStringLiteral("20"));
    }
};

QTEST_MAIN(TestEditCommands)
#include "test_edit_commands.moc"
