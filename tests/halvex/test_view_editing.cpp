// The property grid's commit rules, driven through the real view: click the cell, type or pick,
// leave the cell; then check the stored value, the cell and the message shown. One table per page.
#include "view_harness.h"

#include "halvex/config/node_editing.h"
#include "halvex/texts.h"
#include "platform/core/texts.h"
#include "support/hang_guard.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {

// The pages of the form view, by the tree item that shows them: with Fill()'s configuration the
// node page is node 5's, the command pages are node 5's poll input and node 12's change-of-state
// input.
enum class Page { Ethernet, DeviceNet, Node, Command, CosCommand };

}  // namespace

// Registers the harness's Leave enum and this file's Page enum with Qt's meta-type system.
// QTest::addColumn<Leave>, addColumn<Page> and QFETCH need that registration to carry these enums
// through the data tables; without it the file does not compile.
Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(Page)

namespace {

// A scanner configuration of the 200-series model: gateway 63, node 5 with a poll input and a
// poll output command, node 12 with a change-of-state input and output.
void Fill(CONFIG& c)
{
    // The role text decides which DeviceNet page and tree branches the view builds. Under the
    // scanner role the nodes hang under the DeviceNet root, as
    // choosingTheAdapterRoleRebuildsTreeAndPage checks by counting that root's children.
    c.role = "DeviceNet Scanner";
    c.scanner.nodeAddress = "63";
    for (const char* a : {"5", "12"}) {
        // AppendNode's result is used as a one-based position, so k - 1 indexes the node just
        // added. Each node then gets its address and the name "Node-" plus that address; for
        // example, the second pass stores address "12" and name "Node-12".
        const int k = AppendNode(c);
        c.nodes[size_t(k - 1)] = {a, QByteArray("Node-") + a};
    }
    // Commands 0 and 1 belong to node 5 and commands 2 and 3 to node 12. The tests rely on this
    // order: child(0) and child(1) in the tree, commandPage's 1-to-4 numbering, and nodePage's
    // check that commands[2] keeps "12".
    AppendCommand(c, 1, kPollInputKind);
    AppendCommand(c, 1, kPollOutputKind);
    AppendCommand(c, 2, kCosInputKind);
    AppendCommand(c, 2, kCosOutputKind);
    // The poll input, poll output and COS input count 4 bytes; only the COS output (j == 3) counts
    // 2. commandPage's area arithmetic starts from these: 4 + 4 bytes taken in the input area, and
    // 4 + 2 in the output area.
    for (int j = 0; j < 4; ++j)
        c.commands[size_t(j)].byteCount = j == 3 ? "2" : "4";
}

// Stands for "no prompt expected" in data rows. The last column of every row then reads alike and
// compares equal to an empty list of prompt ids.
QList<int> none()
{
    return {};
}

// Shows an item's page as a user does: the branches above the item opened, the item clicked.
void openPage(ViewHarness& h, QTreeWidgetItem* item)
{
    // A collapsed ancestor keeps the item out of view, so every level up to the root is expanded
    // before the click. The loop ends when parent() yields null above a top-level item.
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    ClickItem(h.view.tree(), item);
}

// What leaving a value cell left: the stored value and the cell both show `after`, the messages
// were shown, and the configuration counts as changed.
void checkLeft(ViewHarness& h, int row, const Text& stored, const QString& after, const QList<int>& messages)
{
    // The stored bytes are read as Latin-1. For the mnemonic row with a degree sign this still
    // matches the shown text, because Windows-1252 and Latin-1 agree on every byte from 0xA0
    // upward.
    QCOMPARE(QString::fromLatin1(stored), after);
    QCOMPARE(h.view.grid()->textMatrix(row, 1), after);
    // Prompt ids are compared as an ordered list. A row expecting none() therefore fails on any
    // prompt at all, and a refused row must produce exactly the one listed id.
    QCOMPARE(h.prompts.ids(), messages);
    // The modified flag is required even for rows whose input was refused and whose value did not
    // move. Leaving a cell by Enter, Tab or click marks the configuration changed in every case;
    // only Escape does not.
    QVERIFY(h.doc.IsModified());
}

void openPage(ViewHarness& h, Page page)
{
    // Node, Command and CosCommand resolve to tree items of Fill's nodes. A harness built without
    // Fill has no node(0) to open, so only Ethernet and DeviceNet pages suit it.
    switch (page) {
    case Page::Ethernet: openPage(h, h.view.ethernetRoot()); break;
    case Page::DeviceNet: openPage(h, h.view.deviceNetRoot()); break;
    case Page::Node: openPage(h, h.node(0)); break;
    case Page::Command: openPage(h, h.node(0)->child(0)); break;
    case Page::CosCommand: openPage(h, h.node(1)->child(0)); break;
    }
}

// The tree shows the records as the test has set them up, and the page is open.
void showPage(ViewHarness& h, Page page)
{
    // Tests write records directly before showing a page, so the tree is rebuilt first. Opening a
    // page from a tree built before those writes would show the old values in the grid and the old
    // names in the tree.
    h.view.RebuildTree();
    openPage(h, page);
}

}  // namespace

// Each editing rule of the property grid is driven through the real widgets and checked on three
// sides: the stored record, the grid cell and the prompts. Data-driven pairs work the Qt Test way:
// the _data slot builds named rows and the matching slot fetches one row per run. Every slot
// builds its own ViewHarness, so no edit, flag or prompt carries over from one row or slot to the
// next. Tests that open lists wait for the popup with kHangGuardMs as the upper bound.
class TestViewEditing : public QObject {
    Q_OBJECT

private slots:
    void scannerPage_data()
    {
        // The scanner page table's columns are: the grid row, the value stored before the edit,
        // the text typed, how the cell is left, the value expected in both record and cell
        // afterwards, and the prompt ids expected in order.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Leave>("leave");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QList<int>>("messages");
        // Row 2, the gateway's own node address: a plain 0..63 that no node has.
        QTest::newRow("gateway 10") << 2 << "63" << "10" << Leave::Enter << "10" << none();
        // The three accepted gateway rows use Enter, Tab and Click in turn. Each way of leaving a
        // cell must therefore commit in the same way.
        QTest::newRow("gateway 0") << 2 << "63" << "0" << Leave::Tab << "0" << none();
        // Here the stored value starts at 1, so typing 63 is a real change rather than a repeat of
        // Fill's gateway address.
        QTest::newRow("gateway 63") << 2 << "1" << "63" << Leave::Click << "63" << none();
        // A gateway address that a node already holds is the only scanner refusal that prompts.
        // The cell reverts to 63 and the kGatewayAddressTaken id is shown, for node 5 as well as
        // for node 12.
        QTest::newRow("gateway = node 5") << 2 << "63" << "5" << Leave::Enter << "63" << QList<int>{halvex::texts::kGatewayAddressTaken};
        QTest::newRow("gateway = node 12") << 2 << "63" << "12" << Leave::Click << "63" << QList<int>{halvex::texts::kGatewayAddressTaken};
        // Malformed or out-of-range text reverts silently to 63. This covers trailing letters, a
        // leading zero ("05"), one past the top (64), a sign (-1) and empty input.
        QTest::newRow("gateway 5x") << 2 << "63" << "5x" << Leave::Enter << "63" << none();
        QTest::newRow("gateway 05") << 2 << "63" << "05" << Leave::Enter << "63" << none();
        QTest::newRow("gateway 64") << 2 << "63" << "64" << Leave::Tab << "63" << none();
        QTest::newRow("gateway -1") << 2 << "63" << "-1" << Leave::Enter << "63" << none();
        QTest::newRow("gateway empty") << 2 << "63" << "" << Leave::Enter << "63" << none();
        // Row 7, command resend: a plain 2..254.
        QTest::newRow("resend 10") << 7 << "3" << "10" << Leave::Enter << "10" << none();
        QTest::newRow("resend 2") << 7 << "3" << "2" << Leave::Click << "2" << none();
        QTest::newRow("resend 254") << 7 << "3" << "254" << Leave::Tab << "254" << none();
        // 1 and 255 lie one step outside 2..254 and revert to 3 without a prompt. " 7" shows that
        // a leading space is not trimmed away before the check.
        QTest::newRow("resend 1") << 7 << "3" << "1" << Leave::Enter << "3" << none();
        QTest::newRow("resend 255") << 7 << "3" << "255" << Leave::Enter << "3" << none();
        QTest::newRow("resend 5x") << 7 << "3" << "5x" << Leave::Enter << "3" << none();
        QTest::newRow("resend space 7") << 7 << "3" << " 7" << Leave::Enter << "3" << none();
        QTest::newRow("resend empty") << 7 << "3" << "" << Leave::Enter << "3" << none();
    }

    void scannerPage()
    {
        QFETCH(int, row);
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(Leave, leave);
        QFETCH(QString, after);
        QFETCH(QList<int>, messages);
        // The harness's first argument is the model, as the "model" column of
        // cellsThatOpenNoEditor names it. Fill is handed over to populate the configuration.
        ViewHarness h(0, Fill);
        QVERIFY(h.ok);
        // Binds the record field behind the row under test by reference. The value planted here
        // and the value checked after leaving are then the same text: row 2 is the gateway's node
        // address, and any other row is command resend.
        Text& field = row == 2 ? h.config().scanner.nodeAddress : h.config().scanner.commandResend;
        // The starting value is written before showPage, so the rebuilt page opens with the cell
        // showing it.
        field = before.toLatin1();
        showPage(h, Page::DeviceNet);
        // Column 1 is the value column; a click there opens the row's in-place editor.
        ClickCell(h.view.grid(), row, 1);
        TypeAndLeave(h.view, typed, leave);
        checkLeft(h, row, field, after, messages);
    }

    void adapterPage_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Leave>("leave");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("cell");
        // The adapter table has no row column: every case edits row 1, the adapter's address. It
        // adds a separate cell column because an unset address is stored as -1 but shown as an
        // empty cell.
        QTest::newRow("7") << "0" << "7" << Leave::Enter << "7" << "7";
        QTest::newRow("63") << "0" << "63" << Leave::Tab << "63" << "63";
        // Typing 0 over an unset -1 address is accepted. This shows 0 counts as a real address
        // rather than as "no value".
        QTest::newRow("0 over unset") << "-1" << "0" << Leave::Click << "0" << "0";
        // "07", "64", "-1" and "+7" all revert to the previous value. Unlike the scanner gateway
        // rows, no adapter row expects a prompt.
        QTest::newRow("07") << "0" << "07" << Leave::Enter << "0" << "0";
        QTest::newRow("64") << "0" << "64" << Leave::Enter << "0" << "0";
        QTest::newRow("-1") << "9" << "-1" << Leave::Enter << "9" << "9";
        QTest::newRow("+7") << "9" << "+7" << Leave::Enter << "9" << "9";
        // With the address unset, refused input keeps the stored -1 and an empty cell, whether the
        // input was empty or letters.
        QTest::newRow("empty, unset stays empty") << "-1" << "" << Leave::Enter << "-1" << "";
        QTest::newRow("letters, unset stays empty") << "-1" << "ab" << Leave::Click << "-1" << "";
    }

    void adapterPage()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(Leave, leave);
        QFETCH(QString, after);
        QFETCH(QString, cell);
        // The adapter page needs no nodes, so the harness is built without a fill function.
        ViewHarness h(1);
        QVERIFY(h.ok);
        // The role is written after the harness exists; showPage then rebuilds the tree, so the
        // adapter page appears.
        h.config().role = "DeviceNet Adapter";
        h.config().adapter.address = before.toLatin1();
        showPage(h, Page::DeviceNet);
        ClickCell(h.view.grid(), 1, 1);
        TypeAndLeave(h.view, typed, leave);
        QCOMPARE(QString::fromLatin1(h.config().adapter.address), after);
        QCOMPARE(h.view.grid()->textMatrix(1, 1), cell);
        // Adapter edits never prompt in this table, so the prompt list is checked for being empty
        // rather than against a data column.
        QVERIFY(h.prompts.messages.isEmpty());
    }

    void nodePage_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Leave>("leave");
        QTest::addColumn<QString>("after");
        // The node's expected name, checked in both the record and the tree item's text.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("messages");
        // An accepted address renames the node to "Node-" plus the new address. For example, 7
        // turns "Node-5" into "Node-7", and the tree item follows.
        QTest::newRow("5 to 7") << "5" << "7" << Leave::Enter << "7" << "Node-7" << none();
        QTest::newRow("5 to 0") << "5" << "0" << Leave::Tab << "0" << "Node-0" << none();
        // The node starts unset with Fill's name "Node-5", yet accepting 9 still yields "Node-9".
        // The new name comes from the new address, not from the old name.
        QTest::newRow("unset to 9") << "-1" << "9" << Leave::Click << "9" << "Node-9" << none();
        QTest::newRow("own address again") << "5" << "5" << Leave::Enter << "5" << "Node-5" << none();
        // Colliding with gateway 63 or with node 12 is refused with different prompt ids, and the
        // address and name stay as they were.
        QTest::newRow("gateway's address") << "5" << "63" << Leave::Enter << "5" << "Node-5" << QList<int>{halvex::texts::kGatewayAddressTaken};
        QTest::newRow("other node's address") << "5" << "12" << Leave::Click << "5" << "Node-5" << QList<int>{halvex::texts::kNodeNameTaken};
        // A file can give two nodes one address: entering the node's own address again is no change.
        QTest::newRow("own address that another node shares") << "12" << "12" << Leave::Enter << "12" << "Node-12"
                                                               << none();
        // Malformed or out-of-range input (05, 1x, 64, empty) reverts silently and keeps "Node-5".
        QTest::newRow("05 keeps the node") << "5" << "05" << Leave::Enter << "5" << "Node-5" << none();
        QTest::newRow("1x keeps the node") << "5" << "1x" << Leave::Enter << "5" << "Node-5" << none();
        QTest::newRow("64") << "5" << "64" << Leave::Tab << "5" << "Node-5" << none();
        QTest::newRow("empty") << "5" << "" << Leave::Enter << "5" << "Node-5" << none();
        // Refused input on an unset node keeps -1 and also leaves Fill's name "Node-5" untouched.
        // The renaming happens only on an accepted address.
        QTest::newRow("unset, empty") << "-1" << "" << Leave::Enter << "-1" << "Node-5" << none();
        QTest::newRow("unset, invalid") << "-1" << "x" << Leave::Click << "-1" << "Node-5" << none();
    }

    void nodePage()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(Leave, leave);
        QFETCH(QString, after);
        QFETCH(QString, name);
        QFETCH(QList<int>, messages);
        ViewHarness h(0, Fill);
        QVERIFY(h.ok);
        CONFIG& c = h.config();
        // The starting address goes into node 0 and into both of its commands, so the commands
        // match their node before the edit. The checks after leaving then prove that the commands
        // follow the node.
        c.nodes[0].address = before.toLatin1();
        // Only commands 0 and 1 belong to node 0; commands 2 and 3 keep node 12's address.
        for (int j = 0; j < 2; ++j)
            c.commands[size_t(j)].nodeAddress = before.toLatin1();
        // Row 0 of the node page is the only value row this test edits.
        showPage(h, Page::Node);
        ClickCell(h.view.grid(), 0, 1);
        TypeAndLeave(h.view, typed, leave);
        QCOMPARE(QString::fromLatin1(c.nodes[0].address), after);
        QCOMPARE(QString::fromLatin1(c.nodes[0].name), name);
        QCOMPARE(h.node(0)->text(0), name);
        // An unset address shows as an empty cell rather than as "-1".
        QCOMPARE(h.view.grid()->textMatrix(0, 1), after == "-1" ? QString() : after);
        // The node's commands follow its address; the other node's do not move.
        QCOMPARE(QString::fromLatin1(c.commands[0].nodeAddress), after);
        // Both commands of the edited node carry the node's address after the edit, or its old
        // address when the edit was refused.
        QCOMPARE(QString::fromLatin1(c.commands[1].nodeAddress), after);
        QCOMPARE(c.commands[2].nodeAddress, QByteArray("12"));
        // The record counts and the child count check that an address edit neither adds nor drops
        // nodes, commands or tree children.
        QCOMPARE(c.nodeCount, 2);
        QCOMPARE(c.commandCount, 4);
        QCOMPARE(h.node(0)->childCount(), 2);
        QCOMPARE(h.prompts.ids(), messages);
        QVERIFY(h.doc.IsModified());
    }

    void commandPage_data()
    {
        QTest::addColumn<int>("command");  // 1 poll input, 2 poll output, 3 COS input, 4 COS output
        QTest::addColumn<int>("row");
        // The swap text is written into the command's byteSwap before the page opens, so the
        // swap's multiple-of rule applies to the byte count typed.
        QTest::addColumn<QString>("swap");
        QTest::addColumn<int>("inputArea");
        QTest::addColumn<int>("outputArea");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QList<int>>("messages");
        // Input area taken: 4 (poll input) + 4 (COS input); output: 4 (poll output) + 2 (COS output).
        QTest::newRow("poll input 128") << 1 << 1 << "No swap" << 512 << 512 << "128" << "128" << none();
        QTest::newRow("poll input 129") << 1 << 1 << "No swap" << 512 << 512 << "129" << "4" << none();
        QTest::newRow("poll input 0") << 1 << 1 << "No swap" << 512 << 512 << "0" << "4" << none();
        QTest::newRow("poll input 08") << 1 << 1 << "No swap" << 512 << 512 << "08" << "4" << none();
        QTest::newRow("poll input 8x") << 1 << 1 << "No swap" << 512 << 512 << "8x" << "4" << none();
        QTest::newRow("poll input empty") << 1 << 1 << "No swap" << 512 << 512 << "" << "4" << none();
        QTest::newRow("poll output 112") << 2 << 1 << "No swap" << 512 << 512 << "112" << "112" << none();
        QTest::newRow("poll output 113") << 2 << 1 << "No swap" << 512 << 512 << "113" << "4" << none();
        QTest::newRow("COS input 14") << 3 << 1 << "No swap" << 512 << 512 << "14" << "14" << none();
        QTest::newRow("COS input 15") << 3 << 1 << "No swap" << 512 << 512 << "15" << "4" << none();
        // Fifteen bytes are over the COS output's limit, so the row reverts to that command's own
        // count of 2 from Fill.
        QTest::newRow("COS output 15") << 4 << 1 << "No swap" << 512 << 512 << "15" << "2" << none();
        // Four-byte swap refuses 6 because it is not a multiple of 4. The count stays 4 and
        // kBytesNotMultipleOf4 is shown; 8 passes.
        QTest::newRow("four-byte swap, 6") << 1 << 1 << "Four-byte swap" << 512 << 512 << "6" << "4" << QList<int>{halvex::texts::kBytesNotMultipleOf4};
        QTest::newRow("four-byte swap, 8") << 1 << 1 << "Four-byte swap" << 512 << 512 << "8" << "8" << none();
        // Two-byte swap refuses 5 because it is odd, and prompts kBytesNotMultipleOf2; 6 passes.
        QTest::newRow("two-byte swap, 5") << 1 << 1 << "Two-byte swap" << 512 << 512 << "5" << "4" << QList<int>{halvex::texts::kBytesNotMultipleOf2};
        QTest::newRow("two-byte swap, 6") << 1 << 1 << "Two-byte swap" << 512 << 512 << "6" << "6" << none();
        // The input area of 8 already holds the COS input's 4 bytes. Typing 4 fits (4 + 4 = 8);
        // typing 5 gives 9 > 8, so the count reverts with kMappingOutOfArea.
        QTest::newRow("input area 8, 4 stays") << 1 << 1 << "No swap" << 8 << 512 << "4" << "4" << none();
        QTest::newRow("input area 8, 5 too many") << 1 << 1 << "No swap" << 8 << 512 << "5" << "4" << QList<int>{halvex::texts::kMappingOutOfArea};
        // Here the COS input is edited, and the poll input's 4 bytes are already placed: 4 + 5 = 9
        // > 8, so the area refusal holds for COS commands too.
        QTest::newRow("COS input in the input area") << 3 << 1 << "No swap" << 8 << 512 << "5" << "4" << QList<int>{halvex::texts::kMappingOutOfArea};
        // An output area of 16 fits the poll output's 4 plus 12 exactly. At 15 the same 4 + 12 =
        // 16 overflows, and the COS output keeps its 2.
        QTest::newRow("COS output in the output area") << 4 << 1 << "No swap" << 512 << 16 << "12" << "12" << none();
        QTest::newRow("COS output beyond the output area") << 4 << 1 << "No swap" << 512 << 15 << "12" << "2" << QList<int>{halvex::texts::kMappingOutOfArea};
        // Rows 3 are the mnemonic on the poll output. The degree sign checks that non-ASCII text
        // lies within the accepted character set.
        QTest::newRow("mnemonic") << 2 << 3 << "No swap" << 512 << 512 << QStringLiteral("Pump 1 (\u00b0C)") << QStringLiteral("Pump 1 (\u00b0C)") << none();
        QTest::newRow("mnemonic emptied") << 2 << 3 << "No swap" << 512 << 512 << "" << "" << none();
    }

    void commandPage()
    {
        QFETCH(int, command);
        QFETCH(int, row);
        QFETCH(QString, swap);
        QFETCH(int, inputArea);
        QFETCH(int, outputArea);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(QList<int>, messages);
        ViewHarness h(0, Fill);
        QVERIFY(h.ok);
        CONFIG& c = h.config();
        // Commands are indexed from 0, while the data column numbers them from 1.
        INSTRUCTION& cmd = c.commands[size_t(command - 1)];
        cmd.byteSwap = swap.toLatin1();
        // The mnemonic starts as "old", so the emptied row is a real change to "".
        cmd.mnemonic = "old";
        // The area sizes go into the view's fieldbus record before RebuildTree, so the page opens
        // under these limits.
        h.view.fieldbus().inputBytes = QByteArray::number(inputArea);
        h.view.fieldbus().outputBytes = QByteArray::number(outputArea);
        h.view.RebuildTree();
        // For example, command 3 maps to node 1 and child (3 - 1) % 2 = 0, the COS input. Command
        // 4 maps to child 1, and commands 1 and 2 map to node 0's children 0 and 1.
        openPage(h, h.node(command <= 2 ? 0 : 1)->child((command - 1) % 2));
        // The view's selected command uses the same 1-to-4 numbering as the data column, so the
        // right page is under test.
        QCOMPARE(h.view.selectedCommand(), command);
        // Help is checked right after the click, before typing, to show that the pane changes on
        // entering the cell.
        ClickCell(h.view.grid(), row, 1);
        // The help text tells the range of the command's kind.
        QCOMPARE(h.view.helpPane()->text(),
                 row == 3 ? plat::Text(halvex::texts::kHelpMnemonic) : plat::Text(command <= 2 ? halvex::texts::kHelpPollByteCount : halvex::texts::kHelpCosByteCount));
        // The mnemonic is left with Tab and the byte counts with Enter. Both paths therefore pass
        // through the same checks.
        TypeAndLeave(h.view, typed, row == 3 ? Leave::Tab : Leave::Enter);
        // The checked field follows the row: row 1 checks the byte count and row 3 the mnemonic.
        checkLeft(h, row, row == 1 ? cmd.byteCount : cmd.mnemonic, after, messages);
    }

    // Texts show and are taken in Windows-1252, the code page of the files: a mnemonic with a euro
    // sign, dashes and curly quotes keeps those bytes; a character the code page cannot hold is
    // refused with a message and the stored text stays.
    void mnemonicInTheFilesCodePage_data()
    {
        QTest::addColumn<QByteArray>("storedBefore");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("storedAfter");
        QTest::addColumn<bool>("refused");
        const QString euroText = QString::fromUtf16(u"\u20AC 5 \u2013 \u201Cok\u201D");
        QTest::newRow("euro, dash, quotes") << QByteArray("old") << euroText << QByteArray("\x80 5 \x96 \x93ok\x94") << false;
        // Letters that Latin-1 also holds are stored as single bytes, the same as in the first
        // row.
        QTest::newRow("latin letters") << QByteArray("old") << QString::fromUtf16(u"Z\u00FCnder \u00B0C")
                                       << QByteArray("Z\xFCnder \xB0" "C") << false;
        // This row starts from a text that already holds a non-ASCII byte. The refusal must then
        // leave such bytes intact, not only plain ASCII.
        QTest::newRow("greek refused") << QByteArray("Pumpe \x96 1") << QString::fromUtf16(u"\u03A9 Motor")
                                       << QByteArray("Pumpe \x96 1") << true;
        QTest::newRow("cjk refused") << QByteArray("old") << QString::fromUtf16(u"\u6E29\u5EA6") << QByteArray("old") << true;
    }
    void mnemonicInTheFilesCodePage()
    {
        QFETCH(QByteArray, storedBefore);
        QFETCH(QString, typed);
        QFETCH(QByteArray, storedAfter);
        QFETCH(bool, refused);
        // The harness is built without a fill function; Fill is applied to its configuration
        // afterward, and the tree is rebuilt by hand.
        ViewHarness h;
        QVERIFY(h.ok);
        CONFIG& c = h.config();
        Fill(c);
        c.commands[0].mnemonic = storedBefore;
        h.view.RebuildTree();
        openPage(h, h.node(0)->child(0));
        // Before any edit, the cell must show the stored bytes converted by plat::FromRaw. This
        // checks the reading direction as well as the writing direction.
        QCOMPARE(h.view.grid()->textMatrix(3, 1), plat::FromRaw(storedBefore));
        ClickCell(h.view.grid(), 3, 1);
        TypeAndLeave(h.view, typed, Leave::Enter);
        QCOMPARE(c.commands[0].mnemonic, storedAfter);
        // After the edit, the cell shows the stored bytes converted again, so display and record
        // cannot drift apart.
        QCOMPARE(h.view.grid()->textMatrix(3, 1), plat::FromRaw(storedAfter));
        if (refused) {
            QCOMPARE(h.prompts.messages.size(), 1);
            // The refusal must name the offending character; in both refused rows, that is the
            // first typed character. QVERIFY2 prints the prompt's text when the check fails.
            QVERIFY2(h.prompts.texts().first().contains(typed.left(1)), qPrintable(h.prompts.texts().first()));
        } else {
            QVERIFY(h.prompts.messages.isEmpty());
        }
    }

    // A name of a file made on Windows shows its euro sign in the tree.
    void nodeNamesShowInTheFilesCodePage()
    {
        ViewHarness h;
        QVERIFY(h.ok);
        CONFIG& c = h.config();
        Fill(c);
        // The bytes are written straight into the record, skipping the editor, so only the
        // conversion the tree uses for display is under test.
        c.nodes[0].name = "Ventil \x80 \x96 1";
        h.view.RebuildTree();
        QCOMPARE(h.node(0)->text(0), QString::fromUtf16(u"Ventil \u20AC \u2013 1"));
    }

    void listChoices_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<Page>("page");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QList<int>>("messages");
        const QString scanner = QStringLiteral("DeviceNet Scanner");
        const QString adapter = QStringLiteral("DeviceNet Adapter");
        // Besides the data, the table's columns give the role, which page is opened and the grid
        // row of the list cell.
        QTest::newRow("scanner baud") << scanner << Page::DeviceNet << 1 << "250K" << "500K" << "500K" << none();
        // The list opens on the cell's value, so its first entry can be chosen too.
        QTest::newRow("scanner baud, first entry") << scanner << Page::DeviceNet << 1 << "250K" << "125K" << "125K" << none();
        // "999K" is not a list entry: the list opens with no current entry, yet the key pick still
        // stores 125K.
        QTest::newRow("scanner baud, not in the list") << scanner << Page::DeviceNet << 1 << "999K" << "125K" << "125K" << none();
        // Adapter rows shift down by one against the scanner page, because row 1 there is the
        // adapter's address.
        QTest::newRow("adapter baud") << adapter << Page::DeviceNet << 2 << "125K" << "250K" << "250K" << none();
        QTest::newRow("adapter input bytes") << adapter << Page::DeviceNet << 3 << "8" << "224" << "224" << none();
        QTest::newRow("adapter output bytes") << adapter << Page::DeviceNet << 4 << "8" << "112" << "112" << none();
        QTest::newRow("adapter clear/hold") << adapter << Page::DeviceNet << 5 << "Clear" << "Hold" << "Hold" << none();
        QTest::newRow("adapter swap") << adapter << Page::DeviceNet << 6 << "No swap" << "Four-byte swap" << "Four-byte swap" << none();
        QTest::newRow("byte swap two") << scanner << Page::Command << 4 << "No swap" << "Two-byte swap" << "Two-byte swap" << none();
        QTest::newRow("byte swap back to none") << scanner << Page::Command << 4 << "Four-byte swap" << "No swap" << "No swap" << none();
        // The swap refusals depend on listChoices setting the byte count to 6 or 5. The pick then
        // reverts to "No swap" and shows the matching prompt.
        QTest::newRow("byte swap four, 6 bytes") << scanner << Page::Command << 4 << "No swap" << "Four-byte swap" << "No swap"
                                                 << QList<int>{halvex::texts::kBytesNotMultipleOf4};
        QTest::newRow("byte swap two, 5 bytes") << scanner << Page::Command << 4 << "No swap" << "Two-byte swap" << "No swap"
                                                << QList<int>{halvex::texts::kBytesNotMultipleOf2};
    }

    void listChoices()
    {
        QFETCH(QString, role);
        QFETCH(Page, page);
        QFETCH(int, row);
        QFETCH(QString, before);
        QFETCH(QString, choice);
        QFETCH(QString, after);
        QFETCH(QList<int>, messages);
        // Model 1 is used here, the same model under which listEntriesInOrder finds row 0 opening
        // the role list.
        ViewHarness h(1, Fill);
        QVERIFY(h.ok);
        CONFIG& c = h.config();
        c.role = role.toLatin1();
        Text* field = nullptr;
        if (page == Page::Command) {
            field = &c.commands[0].byteSwap;
            // The byte count is chosen from the expected prompt so that the swap pick fails: 6 is
            // no multiple of 4, and 5 is no multiple of 2.
            if (messages == QList<int>{halvex::texts::kBytesNotMultipleOf4})
                c.commands[0].byteCount = "6";
            if (messages == QList<int>{halvex::texts::kBytesNotMultipleOf2})
                c.commands[0].byteCount = "5";
        } else if (role == QLatin1String("DeviceNet Scanner")) {
            // On the scanner page, only row 1 (baud rate) is used by this table.
            field = &c.scanner.baudRate;
        } else {
            // The fields are indexed by grid row. Rows 0 and 1 are never list rows in this table,
            // so they stay null; the adapter data uses rows 2 to 6.
            Text* fields[] = {nullptr, nullptr, &c.adapter.baudRate, &c.adapter.inputBytes, &c.adapter.outputBytes,
                              &c.adapter.clearHold, &c.adapter.byteSwap};
            field = fields[row];
        }
        *field = before.toLatin1();
        showPage(h, page);
        // Clicking a list row's value cell opens the in-place combo instead of the line editor.
        ClickCell(h.view.grid(), row, 1);
        QComboBox* combo = h.view.inPlaceCombo();
        // The combo is never editable, so only its entries can become a value.
        QVERIFY(!combo->isEditable());
        // The list opens on the cell's value when that value is an entry; otherwise no entry is
        // current.
        QCOMPARE(combo->currentText(), combo->findText(before) >= 0 ? before : QString());
        PickWithKeys(h.view, choice);
        checkLeft(h, row, *field, after, messages);
    }

    void listEntriesInOrder_data()
    {
        QTest::addColumn<QString>("page");  // scanner, adapter, command
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("entries");
        const QStringList roles{"DeviceNet Scanner", "DeviceNet Adapter"};
        const QStringList bauds{"125K", "250K", "500K"};
        const QStringList clearHold{"Clear", "Hold"};
        const QStringList swaps{"No swap", "Two-byte swap", "Four-byte swap"};
        const QStringList bytes{"8", "16", "32", "48", "64", "72", "96", "112", "160", "192", "224"};
        // The role list is the same on both pages and is reached through row 0 under model 1.
        QTest::newRow("scanner role") << "scanner" << 0 << roles;
        QTest::newRow("scanner baud") << "scanner" << 1 << bauds;
        QTest::newRow("scanner clear/hold") << "scanner" << 6 << clearHold;
        QTest::newRow("adapter role") << "adapter" << 0 << roles;
        QTest::newRow("adapter baud") << "adapter" << 2 << bauds;
        QTest::newRow("adapter input bytes") << "adapter" << 3 << bytes;
        QTest::newRow("adapter output bytes") << "adapter" << 4 << bytes;
        QTest::newRow("adapter clear/hold") << "adapter" << 5 << clearHold;
        QTest::newRow("adapter byte swapping") << "adapter" << 6 << swaps;
        QTest::newRow("command byte swap") << "command" << 4 << swaps;
    }

    void listEntriesInOrder()
    {
        QFETCH(QString, page);
        QFETCH(int, row);
        QFETCH(QStringList, entries);
        ViewHarness h(1, Fill);
        QVERIFY(h.ok);
        // The role is set before showPage, which rebuilds the tree, so the adapter page is what
        // opens.
        if (page == QLatin1String("adapter"))
            h.config().role = "DeviceNet Adapter";
        showPage(h, page == QLatin1String("command") ? Page::Command : Page::DeviceNet);
        ClickCell(h.view.grid(), row, 1);
        QComboBox* combo = h.view.inPlaceCombo();
        // The popup opens after the click returns, so the test polls for it; kHangGuardMs caps the
        // wait if it never shows.
        QTRY_VERIFY_WITH_TIMEOUT(combo->view()->isVisible(), kHangGuardMs);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        QCOMPARE(shown, entries);
        // Escape closes the list without a pick; the wait that follows confirms that the list
        // really closed.
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!combo->isVisible(), kHangGuardMs);
    }

    void theListTakesNoTypedText()
    {
        // This harness holds a scanner baud rate of 250K, which the checks below expect to stay
        // untouched.
        ViewHarness h(1);
        QVERIFY(h.ok);
        showPage(h, Page::DeviceNet);
        ClickCell(h.view.grid(), 1, 1);
        QComboBox* combo = h.view.inPlaceCombo();
        QVERIFY(!combo->isEditable());
        // No line edit exists, so typed characters have nowhere to land as text.
        QVERIFY(!combo->lineEdit());
        QTRY_VERIFY_WITH_TIMEOUT(combo->view()->isVisible(), kHangGuardMs);
        // Typing only looks for an entry; Escape then leaves without a value.
        QTest::keyClicks(combo->view(), QStringLiteral("999K"));
        // The typed "999K" only moves the list's selection; Escape must discard that selection.
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!combo->isVisible(), kHangGuardMs);
        QCOMPARE(h.config().scanner.baudRate, QByteArray("250K"));
        QCOMPARE(h.view.grid()->textMatrix(1, 1), QStringLiteral("250K"));
        // Leaving by Escape does not mark the configuration changed, unlike leaving by Enter.
        QVERIFY(!h.doc.IsModified());
        // Closing the list without a pick leaves it as well.
        ClickCell(h.view.grid(), 1, 1);
        // A second click reopens the list, so the other way of closing can be tested.
        QTRY_VERIFY_WITH_TIMEOUT(combo->view()->isVisible(), kHangGuardMs);
        // Closing through hidePopup must keep the stored rate, the same as Escape does.
        combo->hidePopup();
        QTRY_VERIFY_WITH_TIMEOUT(!combo->isVisible(), kHangGuardMs);
        QCOMPARE(h.config().scanner.baudRate, QByteArray("250K"));
    }

    void pickingWithTheMouse()
    {
        ViewHarness h(1);
        QVERIFY(h.ok);
        showPage(h, Page::DeviceNet);
        ClickCell(h.view.grid(), 1, 1);
        QAbstractItemView* list = h.view.inPlaceCombo()->view();
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kHangGuardMs);
        // A release right after the list opened counts as the opening click's own; wait past it.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // Index 2 is the third baud entry, "500K", in the order that listEntriesInOrder checks.
        const QRect r = list->visualRect(list->model()->index(2, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        // The click both picks and closes: the popup must hide, and the pick must reach the record
        // and the cell.
        QTRY_VERIFY_WITH_TIMEOUT(!h.view.inPlaceCombo()->isVisible(), kHangGuardMs);
        QCOMPARE(h.config().scanner.baudRate, QByteArray("500K"));
        QCOMPARE(h.view.grid()->textMatrix(1, 1), QStringLiteral("500K"));
    }

    void clearAndHoldGreyTheResendRow()
    {
        ViewHarness h(1);
        QVERIFY(h.ok);
        // Resend starts at 0 so the effect of choosing Clear can be seen: the record then holds 3,
        // not the old 0.
        h.config().scanner.commandResend = "0";
        showPage(h, Page::DeviceNet);
        plat::FlexGrid* grid = h.view.grid();
        ClickCell(grid, 6, 1);
        PickWithKeys(h.view, QStringLiteral("Hold"));
        // Under Hold, the resend cell shows 0 and turns grey, the colour the "g" code stands for
        // in pagesShowTheirRows.
        QCOMPARE(grid->textMatrix(7, 1), QStringLiteral("0"));
        QCOMPARE(grid->cellBackColor(7, 1), QColor(200, 200, 200));
        // Row 7 opens no editor while "Hold" is chosen.
        ClickCell(grid, 7, 1);
        // A greyed row takes no edits.
        QVERIFY(!h.view.inPlaceEdit()->isVisible());
        ClickCell(grid, 6, 1);
        PickWithKeys(h.view, QStringLiteral("Clear"));
        // Choosing Clear writes 3 into the record, replacing the 0 stored before Hold, and the
        // cell turns white and editable again.
        QCOMPARE(h.config().scanner.commandResend, QByteArray("3"));
        QCOMPARE(grid->textMatrix(7, 1), QStringLiteral("3"));
        QCOMPARE(grid->cellBackColor(7, 1), QColor(255, 255, 255));
        ClickCell(grid, 7, 1);
        QVERIFY(h.view.inPlaceEdit()->isVisible());
    }

    void choosingTheAdapterRoleRebuildsTreeAndPage()
    {
        ViewHarness h(1, Fill);
        QVERIFY(h.ok);
        // The two children are Fill's nodes, shown under the scanner role.
        QCOMPARE(h.view.deviceNetRoot()->childCount(), 2);
        ClickItem(h.view.tree(), h.view.deviceNetRoot());
        ClickCell(h.view.grid(), 0, 1);
        PickWithKeys(h.view, QStringLiteral("DeviceNet Adapter"));
        QCOMPARE(h.config().role, QByteArray("DeviceNet Adapter"));
        // Under the adapter role the DeviceNet root shows no nodes, but nodeCount stays 2. The
        // records are kept, so switching back shows them again.
        QCOMPARE(h.view.deviceNetRoot()->childCount(), 0);
        // The tree selection stays on the DeviceNet root, so the rebuilt page is the adapter's.
        QCOMPARE(h.view.tree()->currentItem(), h.view.deviceNetRoot());
        // Row 1 now carries the adapter address label, which shows the page was rebuilt and not
        // only retitled.
        QCOMPARE(h.view.grid()->textMatrix(1, 0), QStringLiteral("DeviceNet Address (0 to 63)"));
        QCOMPARE(h.config().nodeCount, 2);
        // And back: the nodes reappear.
        ClickCell(h.view.grid(), 0, 1);
        // Switching back brings back both node items from the kept records.
        PickWithKeys(h.view, QStringLiteral("DeviceNet Scanner"));
        QCOMPARE(h.view.deviceNetRoot()->childCount(), 2);
    }

    void cellsThatOpenNoEditor_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<Page>("page");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("help");  // text id, 0 for an empty text, -1 for " "
        // Ethernet value cells under model 0 open no editor but still set the help pane.
        QTest::newRow("Ethernet IP address") << 0 << Page::Ethernet << 2 << 1 << halvex::texts::kHelpIpAddress;
        QTest::newRow("Ethernet input bytes") << 0 << Page::Ethernet << 7 << 1 << halvex::texts::kHelpInputBytes;
        // Row 12 lies past the Ethernet rows and yields a single space. Row 9 below the DeviceNet
        // rows yields an empty text, so the two pages differ on rows past their end.
        QTest::newRow("Ethernet row 12") << 0 << Page::Ethernet << 12 << 1 << -1;
        // A label-column click opens nothing but shows the row's help.
        QTest::newRow("label column") << 0 << Page::DeviceNet << 1 << 0 << halvex::texts::kHelpScannerBaudRate;
        QTest::newRow("explicit timeout") << 0 << Page::DeviceNet << 3 << 1 << halvex::texts::kHelpExplicitTimeout;
        QTest::newRow("input timeout") << 0 << Page::DeviceNet << 4 << 1 << halvex::texts::kHelpInputTimeout;
        QTest::newRow("scan period") << 0 << Page::DeviceNet << 5 << 1 << halvex::texts::kHelpScanPeriod;
        // Under model 0 the role cell opens nothing and shows empty help, whereas under model 1
        // the same cell opens the role list.
        QTest::newRow("role, 200-series") << 0 << Page::DeviceNet << 0 << 1 << 0;
        QTest::newRow("below the rows") << 0 << Page::DeviceNet << 9 << 1 << 0;
        // A command's node address and mapping address are shown but not editable on the command
        // page.
        QTest::newRow("command's node address") << 0 << Page::Command << 0 << 1 << halvex::texts::kHelpSlaveAddress;
        QTest::newRow("mapping address") << 0 << Page::Command << 2 << 1 << halvex::texts::kHelpMappingAddress;
    }

    void cellsThatOpenNoEditor()
    {
        QFETCH(int, model);
        QFETCH(Page, page);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(int, help);
        ViewHarness h(model, Fill);
        QVERIFY(h.ok);
        showPage(h, page);
        ClickCell(h.view.grid(), row, col);
        QVERIFY(!h.view.inPlaceEdit()->isVisible());
        QVERIFY(!h.view.inPlaceCombo()->isVisible());
        // The help texts hold CRLF line breaks, while the pane holds LF. The expected text is
        // converted before comparing, and -1 and 0 select a single space and empty text.
        const QString expected = help == -1 ? QStringLiteral(" ") : help == 0 ? QString() : plat::Text(help).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(h.view.helpPane()->text(), expected);
        // A click that opens no editor must not mark the configuration changed.
        QVERIFY(!h.doc.IsModified());
    }

    void helpTexts_data()
    {
        QTest::addColumn<QString>("page");  // Ethernet, scanner, adapter, node, poll, cos
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("help");  // text id, 0 an empty text, -1 " ", -2 the pane keeps its text
        // The help arrays are indexed by grid row. The Ethernet array has 11 entries for rows 0 to
        // 10, the last being -1 for the single space past its rows.
        const int ethernet[] = {halvex::texts::kHelpEthernetProtocol, halvex::texts::kHelpAssignIpMode, halvex::texts::kHelpIpAddress, halvex::texts::kHelpSubnetMask, halvex::texts::kHelpGatewayAddress, halvex::texts::kHelpPrimaryDns, halvex::texts::kHelpSecondaryDns, halvex::texts::kHelpInputBytes, halvex::texts::kHelpOutputBytes, halvex::texts::kHelpProfinetConfig, -1};
        for (int r = 0; r <= 10; ++r)
            QTest::addRow("Ethernet %d", r) << "Ethernet" << r << ethernet[r];
        // On the scanner page, row 0 (role) and row 8 past the rows both show empty help.
        const int scanner[] = {0, halvex::texts::kHelpScannerBaudRate, halvex::texts::kHelpScannerNodeAddress, halvex::texts::kHelpExplicitTimeout, halvex::texts::kHelpInputTimeout, halvex::texts::kHelpScanPeriod, halvex::texts::kHelpClearHold, halvex::texts::kHelpCommandResend, 0};
        for (int r = 0; r <= 8; ++r)
            QTest::addRow("scanner %d", r) << "scanner" << r << scanner[r];
        // The adapter array covers rows 0 to 7, with empty help on row 7 past its rows.
        const int adapter[] = {halvex::texts::kHelpFieldbusType, halvex::texts::kHelpAdapterAddress, halvex::texts::kHelpAdapterBaudRate, halvex::texts::kHelpAdapterInputBytes, halvex::texts::kHelpAdapterOutputBytes, halvex::texts::kHelpClearHold, halvex::texts::kHelpByteSwap, 0};
        for (int r = 0; r <= 7; ++r)
            QTest::addRow("adapter %d", r) << "adapter" << r << adapter[r];
        QTest::newRow("node 0") << "node" << 0 << halvex::texts::kHelpSlaveAddress;
        // Node page rows 1 and 5 set no help at all, so the pane keeps what row 0's click put
        // there; -2 stands for that.
        QTest::newRow("node 1") << "node" << 1 << -2;
        QTest::newRow("node 5") << "node" << 5 << -2;
        // The poll command page covers rows 0 to 5, with empty help on row 5 past its rows.
        const int poll[] = {halvex::texts::kHelpSlaveAddress, halvex::texts::kHelpPollByteCount, halvex::texts::kHelpMappingAddress, halvex::texts::kHelpMnemonic, halvex::texts::kHelpByteSwap, 0};
        for (int r = 0; r <= 5; ++r)
            QTest::addRow("poll command %d", r) << "poll" << r << poll[r];
        // The COS page is checked only at row 1, where its byte-count help differs from the poll
        // page's.
        QTest::newRow("COS command 1") << "cos" << 1 << halvex::texts::kHelpCosByteCount;
    }

    void helpTexts()
    {
        QFETCH(QString, page);
        QFETCH(int, row);
        QFETCH(int, help);
        ViewHarness h(1, Fill);
        QVERIFY(h.ok);
        if (page == QLatin1String("adapter"))
            h.config().role = "DeviceNet Adapter";
        showPage(h, page == QLatin1String("Ethernet") ? Page::Ethernet
                    : page == QLatin1String("node")   ? Page::Node
                    : page == QLatin1String("poll")   ? Page::Command
                    : page == QLatin1String("cos")    ? Page::CosCommand
                                                      : Page::DeviceNet);
        // The label column opens nothing and still shows the row's help.
        ClickCell(h.view.grid(), 0, 0);
        // The text after the row 0 click is saved as the baseline for -2 rows.
        const QString first = h.view.helpPane()->text();
        ClickCell(h.view.grid(), row, 0);
        QString expected = help == -2 ? first : help == -1 ? QStringLiteral(" ") : help == 0 ? QString() : plat::Text(help);
        // The expected text is converted from CRLF to LF, as the pane shows it.
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(h.view.helpPane()->text(), expected);
        // Label clicks open no dialog, including row 9 of the Ethernet page, whose value cell
        // carries the configuration button.
        QVERIFY(h.prompts.dialogTitles.isEmpty());
    }

    void escapeLeavesTheValueAndTheFlag()
    {
        ViewHarness h(0, Fill);
        QVERIFY(h.ok);
        showPage(h, Page::Node);
        ClickCell(h.view.grid(), 0, 1);
        // The typed 9 goes into the editor but is never committed.
        QTest::keyClicks(h.view.inPlaceEdit(), QStringLiteral("9"));
        QTest::keyClick(h.view.inPlaceEdit(), Qt::Key_Escape);
        QVERIFY(!h.view.inPlaceEdit()->isVisible());
        // After Escape, focus returns to the grid, so keyboard navigation can continue.
        QVERIFY(h.view.grid()->hasFocus());
        QCOMPARE(h.config().nodes[0].address, QByteArray("5"));
        QCOMPARE(h.view.grid()->textMatrix(0, 1), QStringLiteral("5"));
        // Escape leaves both the stored address and the modified flag as they were.
        QVERIFY(!h.doc.IsModified());
    }

    void leavingUnchangedStillMarksTheConfigurationChanged()
    {
        ViewHarness h(0, Fill);
        QVERIFY(h.ok);
        showPage(h, Page::DeviceNet);
        ClickCell(h.view.grid(), 2, 1);
        // Return on an editor left unchanged keeps "63", yet it still marks the configuration
        // changed.
        QTest::keyClick(h.view.inPlaceEdit(), Qt::Key_Return);
        QCOMPARE(h.config().scanner.nodeAddress, QByteArray("63"));
        QVERIFY(h.doc.IsModified());
    }

    void tabMovesToTheNextRowAndEnterOpensIt()
    {
        ViewHarness h(1, Fill);
        QVERIFY(h.ok);
        showPage(h, Page::Command);
        plat::FlexGrid* grid = h.view.grid();
        ClickCell(grid, 3, 1);
        TypeAndLeave(h.view, QStringLiteral("level"), Leave::Tab);
        // Tab out of the mnemonic on row 3 commits and moves the current row to 4 (byte swap).
        // Focus stays on the grid, not on a new editor.
        QCOMPARE(grid->currentRow(), 4);
        QVERIFY(grid->hasFocus());
        // Enter on the grid opens the current cell's editor: the byte-swap list.
        QTest::keyClick(grid, Qt::Key_Return);
        // Return on a list row opens the combo, polled because it shows after the key returns.
        QTRY_VERIFY_WITH_TIMEOUT(h.view.inPlaceCombo()->view()->isVisible(), kHangGuardMs);
        PickWithKeys(h.view, QStringLiteral("Four-byte swap"));
        // The mnemonic committed by Tab survives the swap pick that follows.
        QCOMPARE(h.config().commands[0].mnemonic, QByteArray("level"));
        QCOMPARE(h.config().commands[0].byteSwap, QByteArray("Four-byte swap"));
    }

    void theGridWorksFromTheKeyboardAlone()
    {
        ViewHarness h(0, Fill);
        QVERIFY(h.ok);
        // The tree starts on the Ethernet root, so one Down reaches the DeviceNet root.
        QTreeWidget* tree = h.view.tree();
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(tree->currentItem(), h.view.deviceNetRoot());
        // Tab leads into the grid; Enter on a row's label edits its value.
        QTest::keyClick(tree, Qt::Key_Tab);
        // Tab moves keyboard focus from the tree into the grid.
        plat::FlexGrid* grid = h.view.grid();
        QVERIFY(grid->hasFocus());
        // Starting in the label column, two Downs reach row 2. Return then opens the value editor
        // on column 1, even though the current column is 0.
        grid->setCurrentCell(0, 0);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
        QLineEdit* edit = h.view.inPlaceEdit();
        QVERIFY(edit->isVisible());
        QCOMPARE(h.view.clickedRow(), 2);
        QCOMPARE(h.view.clickedCol(), 1);
        // Opening by keyboard shows the same help as clicking the cell.
        QCOMPARE(h.view.helpPane()->text(), plat::Text(halvex::texts::kHelpScannerNodeAddress));
        TypeAndLeave(h.view, QStringLiteral("10"), Leave::Enter);
        QCOMPARE(h.config().scanner.nodeAddress, QByteArray("10"));
        // Space on the clear/hold row opens its list; the keys pick "Hold".
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(grid, Qt::Key_Down);
        // After the commit, row 2 is current, so four Downs reach row 6, clear/hold. Space opens
        // its list.
        QTest::keyClick(grid, Qt::Key_Space);
        QComboBox* combo = h.view.inPlaceCombo();
        QTRY_VERIFY_WITH_TIMEOUT(combo->view()->isVisible(), kHangGuardMs);
        // From "Clear", one Down reaches "Hold", following the list order.
        QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!combo->isVisible(), kHangGuardMs);
        QCOMPARE(h.config().scanner.clearHold, QByteArray("Hold"));
        // Hold greys the resend row, which then shows 0.
        QCOMPARE(grid->textMatrix(7, 1), QStringLiteral("0"));
        QVERIFY(grid->hasFocus());
    }

    void clickingAnotherNodeTakesTheValueFirst()
    {
        ViewHarness h(0, Fill);
        QVERIFY(h.ok);
        showPage(h, Page::Node);
        ClickCell(h.view.grid(), 0, 1);
        // The text is typed without leaving the cell.
        QTest::keyClicks(h.view.inPlaceEdit(), QStringLiteral("33"));
        // The second click, on another tree item, is what leaves the editor.
        ClickItem(h.view.tree(), h.node(1));
        // The pending 33 is committed to node 0, which is also renamed, before node 1's page
        // replaces it.
        QCOMPARE(h.config().nodes[0].address, QByteArray("33"));
        QCOMPARE(h.node(0)->text(0), QStringLiteral("Node-33"));
        QCOMPARE(h.config().nodes[1].address, QByteArray("12"));
        // The grid now shows node 1's address, 12, and the editor is closed.
        QCOMPARE(h.view.grid()->textMatrix(0, 1), QStringLiteral("12"));
        QVERIFY(!h.view.inPlaceEdit()->isVisible());
    }

    void profinetConfigRowOpensTheDataBlockDialog()
    {
        ViewHarness h(0);
        QVERIFY(h.ok);
        h.view.RebuildTree();
        // A handler is queued for the next dialog so the click does not wait on a user; the
        // harness records the dialog's title.
        h.prompts.dialogHandlers.push_back([](QDialog&) { return 2; });
        ClickItem(h.view.tree(), h.view.ethernetRoot());
        // A click on row 9's label opens no dialog.
        ClickCell(h.view.grid(), 9, 0);
        QVERIFY(h.prompts.dialogTitles.isEmpty());
        // The button over the value cell lets the click through to the cell.
        QWidget* button = h.view.configurationButton();
        // The configuration button is shown over the PROFINET Config value cell.
        QVERIFY(button->isVisible());
        // The button's centre is given in the view's coordinates and mapped into the grid
        // viewport. The click thus lands on the cell beneath the button and must still open the
        // dialog.
        QTest::mouseClick(h.view.grid()->viewport(), Qt::LeftButton, {},
                          h.view.grid()->viewport()->mapFrom(&h.view, button->geometry().center()));
        QCOMPARE(h.prompts.dialogTitles, QStringList{QStringLiteral("PROFINET configuration")});
        QCOMPARE(h.view.helpPane()->text(), plat::Text(halvex::texts::kHelpProfinetConfig).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // After the dialog closes, the tree keeps the Ethernet root, the button stays visible, and
        // no line editor is left open.
        QCOMPARE(h.view.tree()->currentItem(), h.view.ethernetRoot());
        QVERIFY(button->isVisible());
        QVERIFY(!h.view.inPlaceEdit()->isVisible());
    }

    // Each page's rows: "label|value|colour" per row, colour w white, g grey, - none.
    void pagesShowTheirRows_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("Ethernet") << "Ethernet"
                                  << QStringList{"Select Protocol|PROFINET|w",
                                                 "Assign IP Mode|Manually Assign|g",
                                                 "IP Address|192.168.0.10|g",
                                                 "Subnet Mask|255.255.0.0|g",
                                                 "Gateway Address|192.168.0.1|g",
                                                 "DNS1|8.8.8.8|g",
                                                 "DNS2|0.0.0.0|g",
                                                 "Number of Input Bytes|24|w",
                                                 "Number of Output Bytes|512|-",
                                                 "PROFINET Config||-"};
        QTest::newRow("scanner") << "scanner"
                                 << QStringList{"Select Protocol|DeviceNet Scanner|-",
                                                "DeviceNet Baud Rate|500K|-",
                                                "DeviceNet Node Address|63|-",
                                                "Explicit Packet Timeout||g",
                                                "Network Input Timeout Clear Time||g",
                                                "I/O Scan Time Period|5|g",
                                                "Input Data Clear/Hold|Clear|-",
                                                "Command Resend|3|w",
                                                "||-"};
        QTest::newRow("scanner, Hold") << "hold"
                                       << QStringList{"Select Protocol|DeviceNet Scanner|-",
                                                      "DeviceNet Baud Rate|500K|-",
                                                      "DeviceNet Node Address|63|-",
                                                      "Explicit Packet Timeout||g",
                                                      "Network Input Timeout Clear Time||g",
                                                      "I/O Scan Time Period|5|g",
                                                      "Input Data Clear/Hold|Hold|-",
                                                      "Command Resend|0|g"};
        QTest::newRow("adapter") << "adapter"
                                 << QStringList{"Select Protocol|DeviceNet Adapter|-",
                                                "DeviceNet Address (0 to 63)||-",
                                                "DeviceNet Baud Rate|125K|-",
                                                "DeviceNet Input Bytes|8|-",
                                                "DeviceNet Output Bytes|16|-",
                                                "Input Data Clear/Hold|Hold|-",
                                                "Byte Swapping|Two-byte swap|-",
                                                "||-"};
        QTest::newRow("node") << "node" << QStringList{"Slave Address (0 to 63)|5|-", "||-"};
        QTest::newRow("node without address") << "unset node" << QStringList{"Slave Address (0 to 63)||-", "||-"};
        QTest::newRow("command") << "command"
                                 << QStringList{"Slave Address (0 to 63)|5|g",
                                                "Number of Bytes|4|-",
                                                "Mapping Address||g",
                                                "Mnemonic Description|Flow|w",
                                                "Byte Swap|Four-byte swap|-",
                                                "||-"};
    }

    void pagesShowTheirRows()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, rows);
        ViewHarness h(0, Fill);
        QVERIFY(h.ok);
        CONFIG& c = h.config();
        // The view's fieldbus record supplies the Ethernet page's values.
        FIELDBUS& f = h.view.fieldbus();
        f.ipAddress.clear();
        f.subnetMask = "255.255.0.0";
        f.gateway.clear();
        f.dns1 = "8.8.8.8";
        f.dns2.clear();
        f.inputBytes = "24";
        f.outputBytes.clear();
        c.scanner.baudRate = "500K";
        c.scanner.explicitTimeout = "250";
        c.scanner.inputTimeoutClear = "20";
        c.scanner.scanPeriod = "5";
        c.scanner.commandResend = "3";
        c.scanner.clearHold = page == QLatin1String("hold") ? "Hold" : "Clear";
        // The adapter's members are given in declaration order. The fourth is the address, -1
        // (unset), as the check after the loop reads it.
        c.adapter = {"125K", "8", "16", "-1", "Hold", "Two-byte swap"};
        if (page == QLatin1String("adapter"))
            c.role = "DeviceNet Adapter";
        if (page == QLatin1String("unset node"))
            c.nodes[0].address = "-1";
        // An unset mapping address shows as an empty grey cell on the command page.
        c.commands[0].mappingAddress = "-1";
        c.commands[0].mnemonic = "Flow";
        c.commands[0].byteSwap = "Four-byte swap";
        h.view.RebuildTree();
        // The Ethernet page shows from the start.
        if (page != QLatin1String("Ethernet"))
            openPage(h, page.endsWith(QLatin1String("node")) ? Page::Node
                        : page == QLatin1String("command")   ? Page::Command
                                                             : Page::DeviceNet);
        // Rows beyond each list's length are not checked; a trailing "||-" checks one empty row
        // past the page's rows.
        plat::FlexGrid* grid = h.view.grid();
        for (int r = 0; r < rows.size(); ++r) {
            // Each entry splits into label, value and colour code, in that order.
            const QStringList cell = rows[r].split(u'|');
            QCOMPARE(grid->textMatrix(r, 0), cell[0]);
            QCOMPARE(grid->textMatrix(r, 1), cell[1]);
            const QColor expected = cell[2] == QLatin1String("w")   ? QColor(255, 255, 255)
                                    : cell[2] == QLatin1String("g") ? QColor(200, 200, 200)
                                                                    : QColor();
            // QColor() is an invalid colour, meaning the cell has no back colour of its own.
            QCOMPARE(grid->cellBackColor(r, 1), expected);
        }
        // The button stands over "PROFINET Config" on the Ethernet page only.
        QCOMPARE(h.view.configurationButton()->isVisible(), page == QLatin1String("Ethernet"));
        // What is shown in place of an empty text is not stored.
        QVERIFY(f.ipAddress.isEmpty());
        // The placeholder output bytes and the Hold-time resend of 0 leave the stored texts empty
        // and "3" respectively.
        QVERIFY(f.outputBytes.isEmpty());
        QCOMPARE(c.scanner.commandResend, QByteArray("3"));
        QCOMPARE(c.adapter.address, QByteArray("-1"));
    }

    void panesShareTheWindow()
    {
        ViewHarness h(0);
        QVERIFY(h.ok);
        // The resize is asynchronous on some platforms, so the width is polled before any geometry
        // is read.
        h.view.resize(800, 600);
        QTRY_COMPARE_WITH_TIMEOUT(h.view.width(), 800, kHangGuardMs);
        // For an 800 by 600 view, the tree and grid split at x 200 and the grid ends at y 450.
        // Gaps of 4 pixels separate the panes.
        const int split = 200, gridBottom = 450;
        const QRect label = h.view.deviceLabel()->geometry();
        // l is the first y below the labels; the tree and grid both start 4 pixels lower.
        const int l = label.bottom() + 1;
        QCOMPARE(label.left(), 0);
        QCOMPARE(label.width(), split);
        // For example, the configuration label starts at x 204 with width 800 - 200 - 4 = 596.
        QCOMPARE(h.view.configurationLabel()->geometry(), QRect(split + 4, label.top(), 800 - split - 4, label.height()));
        // The tree fills the left column from below the labels to the window's bottom.
        QCOMPARE(h.view.tree()->geometry(), QRect(0, l + 4, split, 600 - l - 4));
        QCOMPARE(h.view.grid()->geometry(), QRect(split + 4, l + 4, 800 - split - 4, gridBottom - l - 4));
        // The help pane starts at y 454 and is 600 - 450 - 4 = 146 pixels high.
        QCOMPARE(h.view.helpPane()->geometry(), QRect(split + 4, gridBottom + 4, 800 - split - 4, 600 - gridBottom - 4));
        // Both grid columns share the grid's width; rows are 300 twips high.
        plat::FlexGrid* grid = h.view.grid();
        // The two columns are equal, and together they fill the viewport to within 2 pixels, which
        // leaves room for rounding.
        QCOMPARE(grid->columnWidth(0), grid->columnWidth(1));
        QVERIFY(grid->columnWidth(0) + grid->columnWidth(1) <= grid->viewport()->width());
        QVERIFY(grid->columnWidth(0) + grid->columnWidth(1) >= grid->viewport()->width() - 2);
        // Rows are 300 twips, at 1440 twips per inch, using integer division. At 96 dpi, 1440 / 96
        // = 15 and 300 / 15 = 20 pixels; at 120 dpi, 1440 / 120 = 12 gives 25.
        QCOMPARE(grid->rowHeight(0), 300 / (1440 / h.view.logicalDpiY()));
        // The "Configuration" button follows its cell.
        QCOMPARE(h.view.configurationButton()->geometry().top(), grid->cellRectInParent(9, 1).top());
        // Too narrow for a column: the widths stay as they were.
        const int before = grid->columnWidth(0);
        // At 20 pixels the window is too narrow for a column, so the grid keeps its earlier
        // widths.
        h.view.resize(20, 600);
        QTRY_COMPARE_WITH_TIMEOUT(h.view.width(), 20, kHangGuardMs);
        QCOMPARE(grid->columnWidth(0), before);
    }

    void screenScaleFactor_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("scale");
        // The scale is the dpi over 96, stepping only from 120 up: 120 / 96 = 1.25, 144 / 96 =
        // 1.5, 192 / 96 = 2. Everything below 120, including 90, stays at 1.0, so nothing is
        // scaled down.
        QTest::newRow("90") << 90 << 1.0;
        QTest::newRow("96") << 96 << 1.0;
        QTest::newRow("119") << 119 << 1.0;
        QTest::newRow("120") << 120 << 1.25;
        QTest::newRow("144") << 144 << 1.5;
        QTest::newRow("192") << 192 << 2.0;
    }

    void screenScaleFactor()
    {
        QFETCH(int, dpi);
        QFETCH(double, scale);
        // The same dpi is given for both axes. QCOMPARE on doubles compares with a fuzzy
        // tolerance.
        QCOMPARE(DpiScaleFor(dpi, dpi), scale);
    }

    void theEditorFollowsItsCellWhenTheGridScrolls()
    {
        ViewHarness h(0);
        QVERIFY(h.ok);
        showPage(h, Page::DeviceNet);
        plat::FlexGrid* grid = h.view.grid();
        // Row 7 is command resend, which opens its editor under this harness's clear/hold setting.
        ClickCell(grid, 7, 1);
        QLineEdit* edit = h.view.inPlaceEdit();
        QVERIFY(edit->isVisible());
        // Scrolling to the bottom moves row 7, and the editor must move with it, staying on the
        // cell's top edge.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QCOMPARE(edit->geometry().top(), grid->cellRectInParent(7, 1).top());
    }
};

// QTEST_MAIN provides main, which runs every private slot. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestViewEditing)
#include "test_view_editing.moc"
