// The data-block dialog driven as a user drives it, in Halvex's and Druvon's flavour: blocks added
// by double-click, hints, refusals, click and Delete, and Druvon's property page around it.
#include "block_dialog_fixture.h"
#include "druvon/texts.h"
#include "halvex/texts.h"

#include <QLabel>

namespace {

// Roots start collapsed, so the root is expanded first to give its size item a visible place to
// click; a root that is already open is not expanded again.
QTreeWidgetItem* openedSizeItem(tree_drag& d, int kind, int size)
{
    if (!d.root(kind)->isExpanded())
        expandRoot(d.tree(), d.root(kind));
    return d.sizeItem(kind, size);
}

// Every double-click lands on the tree's viewport, at the size item's point. A QVERIFY failure
// here returns only from this helper; QtTest has already recorded the failure, so the calling test
// still fails.
void doubleClickSize(tree_drag& d, int kind, int size)
{
    QTreeWidgetItem* item = openedSizeItem(d, kind, size);
    QVERIFY(item);
    doubleClick(d.tree()->viewport(), itemPoint(d.tree(), item));
}

// Delete goes to whichever child of the dialog holds the focus, or to the dialog itself when no
// child does. This lets the key reach the handler however the last click moved the focus.
void pressDelete(tree_drag& d)
{
    QWidget* focus = d.focusWidget() ? d.focusWidget() : &d;
    QTest::keyClick(focus, Qt::Key_Delete);
}

// Every data function puts this column first, so each test can QFETCH(bool, druvon): false builds
// Halvex's flavour and true builds Druvon's.
void addFlavourColumn()
{
    QTest::addColumn<bool>("druvon");
}

}  // namespace

class TestTreeDrag : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Halvex's string table is loaded once before any test, so Halvex texts looked up through
        // plat::ProgramTexts resolve for every row.
        QVERIFY(plat::LoadStringTable(QStringLiteral(HALVEX_STRINGS)));
    }

    // The two flavours differ only in the capitalisation of the caption and of the first header.
    void opensOnTheBoundTable_data()
    {
        addFlavourColumn();
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("headers");
        QTest::newRow("halvex") << false << "PROFINET configuration"
                                << QStringList{"Slot number", "Module", "I address", "Q address"};
        QTest::newRow("druvon") << true << "PROFINET Configuration"
                                << QStringList{"Slot Number", "Module", "I address", "Q address"};
    }
    void opensOnTheBoundTable()
    {
        QFETCH(bool, druvon);
        QFETCH(QString, caption);
        QFETCH(QStringList, headers);
        BlockTarget target(druvon);
        target.add(kSlotInputOutput, 16);
        target.add(kSlotOutput, 4);
        tree_drag d(target.flavour(), target.binding());
        QCOMPARE(d.windowTitle(), caption);
        QCOMPARE(gridRow(d.grid(), 0), headers);
        QCOMPARE(gridRow(d.grid(), 1), (QStringList{"1", "input+output-16byte", "256", "256"}));
        QCOMPARE(gridRow(d.grid(), 2), (QStringList{"2", "output-4byte", "", "272"}));
        QCOMPARE(gridRow(d.grid(), 3), (QStringList{"", "", "", ""}));
        // The grid has 33 rows: the header row plus 32 slot rows, one for each block the dialog
        // accepts before refusing the 33rd.
        QCOMPARE(d.grid()->rowCount(), 33);
        // Three collapsed roots with nine sizes each.
        QCOMPARE(d.tree()->topLevelItemCount(), 3);
        for (int k : {kSlotInputOutput, kSlotInput, kSlotOutput}) {
            QVERIFY(!d.root(k)->isExpanded());
            QCOMPARE(d.root(k)->childCount(), 9);
            QCOMPARE(d.root(k)->child(8)->text(0), QStringLiteral("256byte"));
        }
        QCOMPARE(d.root(kSlotInput)->data(0, Qt::UserRole).toInt(), 200);
    }

    // Totals are worked through the table's byte counts. For the "output" row, the output blocks
    // of 16 and 8 bytes give an output total of 24, and the second block sits at Q 272 = 256 + 16.
    // For the "input" row, the input total is 16 and the 8-byte output block is the first output,
    // so it takes Q 256.
    void doubleClickAddsABlock_data()
    {
        addFlavourColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("row1");
        QTest::addColumn<QStringList>("row2");
        QTest::addColumn<QByteArray>("inTotal");
        QTest::addColumn<QByteArray>("outTotal");
        for (bool druvon : {false, true}) {
            const char* f = druvon ? "druvon" : "halvex";
            QTest::addRow("%s input", f) << druvon << int(kSlotInput)
                                         << QStringList{"1", "input-16byte", "256", ""}
                                         << QStringList{"2", "output-8byte", "", "256"} << QByteArray("16")
                                         << QByteArray("8");
            QTest::addRow("%s output", f) << druvon << int(kSlotOutput)
                                          << QStringList{"1", "output-16byte", "", "256"}
                                          << QStringList{"2", "output-8byte", "", "272"} << QByteArray("0")
                                          << QByteArray("24");
            QTest::addRow("%s input+output", f) << druvon << int(kSlotInputOutput)
                                                << QStringList{"1", "input+output-16byte", "256", "256"}
                                                << QStringList{"2", "output-8byte", "", "272"}
                                                << QByteArray("16") << QByteArray("24");
        }
    }
    void doubleClickAddsABlock()
    {
        QFETCH(bool, druvon);
        QFETCH(int, kind);
        QFETCH(QStringList, row1);
        QFETCH(QStringList, row2);
        QFETCH(QByteArray, inTotal);
        QFETCH(QByteArray, outTotal);
        // CaptionedPrompts records every message the dialog shows, so an empty list means nothing
        // was refused.
        CaptionedPrompts prompts;
        BlockTarget target(druvon);
        int refreshes = 0;
        int changes = 0;
        // The third argument holds callbacks: the first counts host refreshes and the second
        // counts changes to the table.
        tree_drag d(target.flavour(), target.binding(),
                    {[&] { ++refreshes; }, [&] { ++changes; }, {}});
        QVERIFY(showActive(d));

        doubleClickSize(d, kind, 16);
        QCOMPARE(gridRow(d.grid(), 1), row1);
        doubleClickSize(d, kSlotOutput, 8);
        QCOMPARE(gridRow(d.grid(), 2), row2);
        QCOMPARE(target.inputTotal(), inTotal);
        QCOMPARE(target.outputTotal(), outTotal);
        // nSlotCount runs one ahead of the number of blocks: 1 for an empty table and 3 after the
        // two additions. It matches the grid index of the first empty row.
        QCOMPARE(target.table().nSlotCount, 3);
        QCOMPARE(target.table().bHasBlocks, uint8_t(1));
        QCOMPARE(changes, 2);
        // Refreshes are only bounded below, because a single add may refresh the host more than
        // once.
        QVERIFY(refreshes >= 2);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(d.changed());
    }

    // A root double-clicked adds nothing, shows nothing, but the host still refreshes.
    void doubleClickOnARootAddsNothing_data()
    {
        addFlavourColumn();
        QTest::newRow("halvex") << false;
        QTest::newRow("druvon") << true;
    }
    void doubleClickOnARootAddsNothing()
    {
        QFETCH(bool, druvon);
        CaptionedPrompts prompts;
        BlockTarget target(druvon);
        int refreshes = 0;
        tree_drag d(target.flavour(), target.binding(), {[&] { ++refreshes; }, {}, {}});
        QVERIFY(showActive(d));
        doubleClick(d.tree()->viewport(), itemPoint(d.tree(), d.root(kSlotInput)));
        // The table and the totals keep the empty target's values: one slot row and "0".
        QCOMPARE(target.table().nSlotCount, 1);
        QCOMPARE(target.inputTotal(), QByteArray("0"));
        QCOMPARE(refreshes, 1);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(!d.changed());
    }

    // Each refused row names a message and its caption. A null inTotal keeps whatever total the 32
    // one-byte input blocks left. The 384-byte limit is crossed by arithmetic: 380 + 16 = 396 for
    // input, and 380 + 8 = 388 for output.
    void refusedAddsShowTheirMessage_data()
    {
        addFlavourColumn();
        QTest::addColumn<int>("slotsBefore");  // input blocks of 1 byte already in the table
        QTest::addColumn<QByteArray>("inTotal");
        QTest::addColumn<QByteArray>("outTotal");
        QTest::addColumn<int>("kind");  // 0: double-click the root "input"
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("messageId");
        QTest::addColumn<QString>("caption");
        const QString halvex = QStringLiteral("DUZEVEDERevuzo");
        const QString druvon = QStringLiteral("Druvon");
        QTest::newRow("halvex 33rd block") << false << 32 << QByteArray() << QByteArray("0") << int(kSlotOutput) << 1
                                           << halvex::texts::kBlocksOverLimit << halvex;
        // With 32 blocks present, even a double-click on a root is refused with the over-limit
        // message, whereas with room left a root adds nothing silently.
        QTest::newRow("halvex 33rd on a root") << false << 32 << QByteArray() << QByteArray("0") << 0 << 0 << halvex::texts::kBlocksOverLimit
                                               << halvex;
        QTest::newRow("halvex input past 384") << false << 0 << QByteArray("380") << QByteArray("0") << int(kSlotInput)
                                               << 16 << halvex::texts::kBlockInputLimitExceeded << halvex;
        QTest::newRow("halvex output past 384") << false << 0 << QByteArray("0") << QByteArray("380")
                                                << int(kSlotOutput) << 8 << halvex::texts::kBlockOutputLimitExceeded << halvex;
        // When both totals would pass 384, Halvex reports the input limit.
        QTest::newRow("halvex both past 384") << false << 0 << QByteArray("380") << QByteArray("380")
                                              << int(kSlotInputOutput) << 8 << halvex::texts::kBlockInputLimitExceeded << halvex;
        QTest::newRow("druvon 33rd block") << true << 32 << QByteArray() << QByteArray("0") << int(kSlotInput) << 1
                                           << druvon::texts::kBlocksOverLimit << druvon;
        QTest::newRow("druvon input past 384") << true << 0 << QByteArray("380") << QByteArray("0") << int(kSlotInput)
                                               << 16 << druvon::texts::kBlockInputLimitExceeded << druvon;
        // For Druvon, an input+output block that passes only the output limit reports the output
        // message.
        QTest::newRow("druvon output past 384") << true << 0 << QByteArray("0") << QByteArray("380")
                                                << int(kSlotInputOutput) << 8 << druvon::texts::kBlockOutputLimitExceeded << druvon;
    }
    void refusedAddsShowTheirMessage()
    {
        QFETCH(bool, druvon);
        QFETCH(int, slotsBefore);
        QFETCH(QByteArray, inTotal);
        QFETCH(QByteArray, outTotal);
        QFETCH(int, kind);
        QFETCH(int, size);
        QFETCH(int, messageId);
        QFETCH(QString, caption);
        CaptionedPrompts prompts;
        BlockTarget target(druvon);
        for (int i = 0; i < slotsBefore; ++i)
            target.add(kSlotInput, 1);
        if (!inTotal.isNull())
            target.inputTotal() = inTotal;
        target.outputTotal() = outTotal;
        const QByteArray inBefore = target.inputTotal();
        const int slotRows = target.table().nSlotCount;
        tree_drag d(target.flavour(), target.binding());
        QVERIFY(showActive(d));
        if (kind == 0)
            doubleClick(d.tree()->viewport(), itemPoint(d.tree(), d.root(kSlotInput)));
        else
            doubleClickSize(d, kind, size);
        // Exactly one message is shown. It has the flavour's caption and a non-empty text, so an
        // unknown id cannot pass.
        QCOMPARE(prompts.ids(), QList<int>{messageId});
        QCOMPARE(prompts.captions, QStringList{caption});
        QVERIFY(!prompts.texts().first().isEmpty());
        QCOMPARE(target.table().nSlotCount, slotRows);
        QCOMPARE(target.inputTotal(), inBefore);
        QCOMPARE(target.outputTotal(), outTotal);
        // The refused block leaves the row after the last slot empty.
        QCOMPARE(d.grid()->textMatrix(slotRows, 0), QString());
        // The application's own caption is back after the message.
        QCOMPARE(plat::PromptCaption(), QString());
    }

    void clickAndDeleteRemovesOneSlot_data()
    {
        addFlavourColumn();
        QTest::newRow("halvex") << false;
        QTest::newRow("druvon") << true;
    }
    void clickAndDeleteRemovesOneSlot()
    {
        QFETCH(bool, druvon);
        BlockTarget target(druvon);
        target.add(kSlotInput, 8);
        target.add(kSlotInput, 4);
        // The addresses build up as follows: input-8 takes I 256, input-4 takes I 264, and
        // input+output-2 takes I 268 and Q 256.
        target.add(kSlotInputOutput, 2);
        int changes = 0;
        tree_drag d(target.flavour(), target.binding(), {{}, [&] { ++changes; }, {}});
        QVERIFY(showActive(d));

        // Delete without a clicked row does nothing.
        QTest::mouseClick(d.tree()->viewport(), Qt::LeftButton, {}, itemPoint(d.tree(), d.root(kSlotInput)));
        // Clicking a tree item does not set a clicked grid row, so this Delete has no row to
        // remove.
        pressDelete(d);
        QCOMPARE(target.table().nSlotCount, 4);

        clickCell(d.grid(), 2);
        QCOMPARE(d.clickedRow(), 2);
        pressDelete(d);
        // The second Delete removes nothing more: a clicked row serves one deletion, as the single
        // change counted confirms.
        pressDelete(d);
        QCOMPARE(target.table().nSlotCount, 3);
        QCOMPARE(changes, 1);
        QCOMPARE(gridRow(d.grid(), 1), (QStringList{"1", "input-8byte", "256", ""}));
        // The remaining block is renumbered to slot 2 but keeps I 268. The totals become 8 + 2 =
        // 10 bytes input and 2 bytes output.
        QCOMPARE(gridRow(d.grid(), 2), (QStringList{"2", "input+output-2byte", "268", "256"}));
        QCOMPARE(gridRow(d.grid(), 3), (QStringList{"", "", "", ""}));
        QCOMPARE(target.inputTotal(), QByteArray("10"));
        QCOMPARE(target.outputTotal(), QByteArray("2"));

        // A click on the header row allows a Delete that removes nothing.
        clickCell(d.grid(), 0);
        pressDelete(d);
        QCOMPARE(target.table().nSlotCount, 3);

        // Deleting every slot clears the has-blocks flag; Delete then does nothing at all.
        clickCell(d.grid(), 1);
        pressDelete(d);
        clickCell(d.grid(), 1);
        pressDelete(d);
        QCOMPARE(target.table().nSlotCount, 1);
        QCOMPARE(target.table().bHasBlocks, uint8_t(0));
        QCOMPARE(gridRow(d.grid(), 1), (QStringList{"", "", "", ""}));
        clickCell(d.grid(), 1);
        pressDelete(d);
        // With no slots left, Delete does not consume the click, so the clicked row is still
        // recorded.
        QVERIFY(d.rowClicked());
    }

    // The clicked row belongs to one opening of the dialog: a Delete in a later opening removes
    // nothing until a row is clicked there.
    void clickedRowDoesNotOutliveTheDialog_data()
    {
        addFlavourColumn();
        QTest::newRow("halvex") << false;
        QTest::newRow("druvon") << true;
    }
    void clickedRowDoesNotOutliveTheDialog()
    {
        QFETCH(bool, druvon);
        BlockTarget target(druvon);
        target.add(kSlotOutput, 8);
        target.add(kSlotOutput, 8);
        {
            // The first dialog is destroyed at the end of this block, and its clicked row goes
            // with it.
            tree_drag first(target.flavour(), target.binding());
            QVERIFY(showActive(first));
            clickCell(first.grid(), 2);
            QVERIFY(first.rowClicked());
        }
        tree_drag second(target.flavour(), target.binding());
        QVERIFY(showActive(second));
        QVERIFY(!second.rowClicked());
        QCOMPARE(second.clickedRow(), 0);
        QTest::mouseClick(second.tree()->viewport(), Qt::LeftButton, {},
                          itemPoint(second.tree(), second.root(kSlotOutput)));
        pressDelete(second);
        // Two blocks are still present: the second dialog's Delete followed only a tree click.
        QCOMPARE(target.table().nSlotCount, 3);
    }

    // The variant is passed to flavour(). In the rows shown, Halvex variants 0 and 7 give the
    // 256-byte hints, variants 2 and 3 give the 384-byte hints, and Druvon always gives the
    // 384-byte hints. A size of 0 clicks the root itself.
    void hintsFollowTheTreeSelection_data()
    {
        addFlavourColumn();
        QTest::addColumn<uint>("variant");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("size");  // 0: the root itself
        QTest::addColumn<int>("hintId");
        QTest::newRow("halvex 0 output size") << false << 0u << int(kSlotOutput) << 32 << halvex::texts::kBlockHintOutput256;
        QTest::newRow("halvex 0 input root") << false << 0u << int(kSlotInput) << 0 << halvex::texts::kBlockHintInput256;
        QTest::newRow("halvex 0 input+output") << false << 0u << int(kSlotInputOutput) << 8 << halvex::texts::kBlockHintInputOutput256;
        QTest::newRow("halvex 3 output size") << false << 3u << int(kSlotOutput) << 32 << halvex::texts::kBlockHintOutput384;
        QTest::newRow("halvex 2 input size") << false << 2u << int(kSlotInput) << 1 << halvex::texts::kBlockHintInput384;
        QTest::newRow("halvex 2 input+output root") << false << 2u << int(kSlotInputOutput) << 0 << halvex::texts::kBlockHintInputOutput384;
        QTest::newRow("halvex 7 input") << false << 7u << int(kSlotInput) << 4 << halvex::texts::kBlockHintInput256;
        QTest::newRow("druvon input") << true << 0u << int(kSlotInput) << 2 << druvon::texts::kBlockHintInput384;
        QTest::newRow("druvon output root") << true << 0u << int(kSlotOutput) << 0 << druvon::texts::kBlockHintOutput384;
        QTest::newRow("druvon input+output") << true << 0u << int(kSlotInputOutput) << 256 << druvon::texts::kBlockHintInputOutput384;
    }
    void hintsFollowTheTreeSelection()
    {
        QFETCH(bool, druvon);
        QFETCH(uint, variant);
        QFETCH(int, kind);
        QFETCH(int, size);
        QFETCH(int, hintId);
        BlockTarget target(druvon);
        tree_drag d(target.flavour(variant), target.binding());
        QVERIFY(showActive(d));
        // Before any click, the hint shows the delete instruction.
        QCOMPARE(d.hint()->text(), QStringLiteral("Select the data module and press the Delete key to delete"));
        QTreeWidgetItem* item = size ? openedSizeItem(d, kind, size) : d.root(kind);
        QTest::mouseClick(d.tree()->viewport(), Qt::LeftButton, {}, itemPoint(d.tree(), item));
        // The hint is a text of the flavour's program.
        const QString expected = (druvon ? DruvonTexts() : plat::ProgramTexts()).Text(hintId);
        // The expected text must be non-empty, so that an unknown hint id cannot match an empty
        // label.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(d.hint()->text(), expected);
    }

    // Every item shows the block picture, selected or not: its mask leaves the corners
    // transparent and the block in colour (not the black square of the mask alone).
    void treeItemsShowTheBlockPicture()
    {
        BlockTarget target(false);
        tree_drag d(target.flavour(), target.binding());
        QVERIFY(showActive(d));
        // Both a root and a selected size item are checked, in the Normal and Selected icon modes.
        QTreeWidgetItem* size = openedSizeItem(d, kSlotOutput, 32);
        QTest::mouseClick(d.tree()->viewport(), Qt::LeftButton, {}, itemPoint(d.tree(), size));
        QVERIFY(size->isSelected());
        for (QTreeWidgetItem* item : {d.root(kSlotInput), size}) {
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Selected}) {
                const QImage img = item->icon(0).pixmap(QSize(16, 16), mode).toImage();
                QVERIFY2(!img.isNull(), qPrintable(item->text(0)));
                // The corner pixels (0,0) and (15,15) must be fully transparent.
                QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
                QCOMPARE(qAlpha(img.pixel(15, 15)), 0);
                const QColor body = img.pixelColor(8, 11);
                QCOMPARE(body.alpha(), 255);
                // A point inside the block must be opaque and coloured.
                QVERIFY2(body.saturation() > 60, qPrintable(body.name()));
            }
        }
    }

    // A table from a file can hold more slots than the grid's 33 rows: all of them are shown,
    // and no block is added.
    void moreSlotsThanTheGridHolds()
    {
        CaptionedPrompts prompts;
        BlockTarget target(false);
        for (int i = 0; i < 40; ++i)
            target.add(kSlotOutput, 1);
        tree_drag d(target.flavour(), target.binding());
        QVERIFY(showActive(d));
        // 40 blocks give 41 rows: the header plus one row per block.
        QCOMPARE(d.grid()->rowCount(), 41);
        // Each of the 40 one-byte output blocks takes the next Q address, so the 40th is at 256 +
        // 39 = 295.
        QCOMPARE(gridRow(d.grid(), 40), (QStringList{"40", "output-1byte", "", "295"}));
        doubleClickSize(d, kSlotOutput, 1);
        // The over-limit check counts the blocks already in the table, so 40 blocks are refused a
        // 41st.
        QCOMPARE(prompts.ids(), QList<int>{halvex::texts::kBlocksOverLimit});
        QCOMPARE(target.table().nSlotCount, 41);
    }

    // Druvon's PROFINET property page: the first show prepares the node's record, "Configue"
    // runs the dialog on it, and the page then shows the record's two totals.
    void druvonPropertyPageRoundTrip()
    {
        // The record starts with stale contents: invalid, a bad input total, 9 slots and one
        // module type. The first preparation returns true and empties the table, which is why the
        // dialog ends with nSlotCount 3 after two additions.
        tagPROFIBUS record;
        record.valid = 0;
        record.inputBytes = "junk";
        record.blocks.nSlotCount = 9;
        record.blocks.SlotModuleType[3] = 2;
        QVERIFY(PrepareProfinetRecord(record));

        ScriptedPrompts prompts;
        QString pageInput, pageOutput;
        // ScriptedPrompts runs this handler when plat::ExecDialog shows the dialog. It adds a
        // 64-byte input block and a 4-byte input+output block, then closes with result 2. It
        // returns -1 if the dialog could not be shown active.
        prompts.dialogHandlers.push_back([](QDialog& dialog) {
            auto& d = dynamic_cast<tree_drag&>(dialog);
            if (!showActive(d))
                return -1;
            doubleClickSize(d, kSlotInput, 64);
            doubleClickSize(d, kSlotInputOutput, 4);
            d.done(2);
            return 2;
        });
        {
            // The record is read only after this scope, because the binding writes the totals back
            // into it when the binding ends.
            ProfibusRecordBinding bound(record);
            tree_drag d(DruvonBlockFlavour(DruvonTexts()), bound.binding());
            plat::ExecDialog(d);
        }
        pageInput = QString::fromStdString(record.inputBytes);
        pageOutput = QString::fromStdString(record.outputBytes);
        QCOMPARE(prompts.dialogTitles, QStringList{"PROFINET Configuration"});
        // The totals work out as input 64 + 4 = 68 and output 4.
        QCOMPARE(pageInput, QStringLiteral("68"));
        QCOMPARE(pageOutput, QStringLiteral("4"));
        QCOMPARE(record.blocks.nSlotCount, 3);
        // The second block's input address follows the first: 256 + 64 = 320.
        QCOMPARE(record.blocks.InputBlockBase[1], 320);
        QCOMPARE(record.blocks.OutputBlockBase[0], 256);
        // A second show leaves the record as the dialog left it.
        QVERIFY(!PrepareProfinetRecord(record));
        QCOMPARE(record.blocks.nSlotCount, 3);
    }
};

// QTEST_MAIN supplies main(). The included .moc file is required because this Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TestTreeDrag)
#include "test_tree_drag.moc"
