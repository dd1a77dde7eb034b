// The base-address editor opened from the slot grid, in both flavours: what it shows, the base
// addresses it stores, and the OK test of Halvex per direction.
#include "block_dialog_fixture.h"

#include "blocks_ui/plc_edit.h"
#include "blocks/plc_edit_texts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// This registers MappedCommand with Qt's meta-type system so that QList<MappedCommand> can serve
// as a data column.
Q_DECLARE_METATYPE(MappedCommand)

namespace {

// Types a text into a field as a user does: click it, select what is there, type.
void typeInto(QLineEdit* field, const QString& text)
{
    // The click must give the field focus. Ctrl+A and Backspace then clear it, so typing an empty
    // text leaves the field empty.
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void click(QDialog& d, const char* button)
{
    // Buttons are looked up by object name, and a missing one fails the test at once.
    auto* b = d.findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

QStringList entries(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

// Queues what the user does in the next base-address editor; the editor is shown, not run in a
// loop of its own, and its result returned.
void onEditor(ScriptedPrompts& prompts, std::function<void(PLC_EDIT&)> act)
{
    // The handler takes the place of the editor's modal loop. Another dialog type makes the cast
    // throw std::bad_cast, and -1 is returned when the editor cannot be shown active.
    prompts.dialogHandlers.push_back([act](QDialog& dialog) {
        auto& e = dynamic_cast<PLC_EDIT&>(dialog);
        if (!showActive(e))
            return -1;
        act(e);
        // An editor the action leaves open is rejected, so the returned result is set either way.
        if (e.isVisible())
            e.done(QDialog::Rejected);
        return e.result();
    });
}

}  // namespace

class TestPlcEdit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(plat::LoadStringTable(QStringLiteral(HALVEX_STRINGS))); }

    void showsTheRowsBlocksAndStoresTheBase_data()
    {
        QTest::addColumn<bool>("druvon");
        QTest::addColumn<QStringList>("labels");
        // The two flavours label the same groups with different wording and capitalisation.
        QTest::newRow("halvex") << false
                                << QStringList{"Input Module", "Output Module", "Set the total number of input data blocks",
                                               "Base Address"};
        QTest::newRow("druvon") << true
                                << QStringList{"Input module", "Output module", "Set the total number of input blocks",
                                               "Base address"};
    }
    void showsTheRowsBlocksAndStoresTheBase()
    {
        QFETCH(bool, druvon);
        QFETCH(QStringList, labels);
        CaptionedPrompts prompts;
        BlockTarget target(druvon);
        // Row 1 is input block 0 at 256. Row 2 is input block 1 at 264 (256 + 8) and output block
        // 0 at 256. Row 3 is output block 1 at 272 (256 + 16).
        target.add(kSlotInput, 8);
        target.add(kSlotInputOutput, 16);
        target.add(kSlotOutput, 4);
        int changes = 0;
        // The hook in the second place counts change notices from the dialog. The test expects two
        // once both bases are stored.
        tree_drag d(target.flavour(), target.binding(), {{}, [&] { ++changes; }, {}});
        QVERIFY(showActive(d));

        onEditor(prompts, [&](PLC_EDIT& e) {
            QCOMPARE(e.windowTitle(), QStringLiteral("Base Address Editing"));
            QCOMPARE(e.inputSide().group->title(), labels[0]);
            QCOMPARE(e.outputSide().group->title(), labels[1]);
            QStringList shown;
            for (QLabel* l : e.findChildren<QLabel*>())
                shown << l->text();
            QVERIFY(shown.contains(labels[2]));
            QVERIFY(shown.contains(labels[3]));
            // The table tells the editor which blocks the row stands for.
            QCOMPARE(target.table().nEditInputBlock, 1);
            QCOMPARE(target.table().nEditOutputBlock, 0);
            const auto& in = e.inputSide();
            const auto& out = e.outputSide();
            // There are two input blocks (rows 1 and 2) and two output blocks (rows 2 and 3). The
            // selectors stand on the row's own blocks.
            QCOMPARE(in.count->text(), QStringLiteral("2"));
            QCOMPARE(entries(in.selector), (QStringList{"Data Block1", "Data Block2"}));
            QCOMPARE(in.selector->currentIndex(), 1);
            QCOMPARE(in.base->text(), QStringLiteral("264"));
            QCOMPARE(in.bytes->text(), QStringLiteral("16"));
            QCOMPARE(out.count->text(), QStringLiteral("2"));
            QCOMPARE(out.selector->currentIndex(), 0);
            QCOMPARE(out.base->text(), QStringLiteral("256"));
            QCOMPARE(out.bytes->text(), QStringLiteral("16"));
            // Only the base fields can be edited; count, selector and bytes are shown for reading.
            QVERIFY(!in.count->isEnabled() && !in.selector->isEnabled() && !in.bytes->isEnabled());
            QVERIFY(in.base->isEnabled() && out.base->isEnabled());

            typeInto(in.base, QStringLiteral("300"));
            typeInto(out.base, QStringLiteral("1000"));
            // Leaving the input field stored its value already.
            QCOMPARE(target.table().InputBlockBase[1], 300);
            click(e, "ok");
            QVERIFY(!e.isVisible());
        });
        // Row 2 is the input+output slot.
        doubleClickCell(d.grid(), 2);
        QCOMPARE(prompts.dialogTitles, QStringList{"Base Address Editing"});
        QCOMPARE(target.table().InputBlockBase[1], 300);
        QCOMPARE(target.table().OutputBlockBase[0], 1000);
        QCOMPARE(target.table().InputBlockBase[0], 256);
        // The grid row lists the slot number, module text, input base and output base.
        QCOMPARE(gridRow(d.grid(), 2), (QStringList{"2", "input+output-16byte", "300", "1000"}));
        // Both edit indexes are back at 0 once the editor has closed.
        QCOMPARE(target.table().nEditInputBlock, 0);
        QCOMPARE(target.table().nEditOutputBlock, 0);
        QCOMPARE(changes, 2);
        QVERIFY(prompts.messages.isEmpty());
    }

    void doubleClickOutsideTheSlotsOpensNothing()
    {
        ScriptedPrompts prompts;
        BlockTarget target(false);
        target.add(kSlotInput, 8);
        tree_drag d(target.flavour(), target.binding());
        QVERIFY(showActive(d));
        // Row 0 is the header, and rows 2 and 32 lie past the single slot, so none of them opens
        // an editor.
        doubleClickCell(d.grid(), 0);
        doubleClickCell(d.grid(), 2);
        doubleClickCell(d.grid(), 32);
        QVERIFY(prompts.dialogTitles.isEmpty());
    }

    void baseTextsAreReadAsNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        // The text is read as a leading number: blanks and a sign may come first, reading stops at
        // the first non-digit, and no digits at all give 0.
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("digits then letters") << "12ab" << 12;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("large") << "2000000000" << 2000000000;
        QTest::newRow("blanks and sign") << "  +77" << 77;
        QTest::newRow("empty") << "" << 0;
    }
    void baseTextsAreReadAsNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        ScriptedPrompts prompts;
        BlockTarget target(true);
        target.add(kSlotOutput, 8);
        tree_drag d(target.flavour(), target.binding());
        QVERIFY(showActive(d));
        onEditor(prompts, [&](PLC_EDIT& e) {
            typeInto(e.outputSide().base, typed);
            // Enter presses OK while the field still has the focus: the value is taken all the same.
            QTest::keyClick(e.outputSide().base, Qt::Key_Return);
        });
        doubleClickCell(d.grid(), 1);
        // The table and the grid's output-base cell both hold the number that was read.
        QCOMPARE(target.table().OutputBlockBase[0], stored);
        QCOMPARE(d.grid()->textMatrix(1, 3), QString::number(stored));
    }

    // An output-only row in a table without input blocks: the input side is empty and leaving its
    // base field stores nothing anywhere.
    void emptyDirectionStoresNothing()
    {
        ScriptedPrompts prompts;
        BlockTarget target(false);
        target.add(kSlotOutput, 8);
        // A copy of the table is kept so the input bases can be compared byte for byte afterwards.
        const ProfinetBlockTable before = target.table();
        tree_drag d(target.flavour(), target.binding());
        QVERIFY(showActive(d));
        onEditor(prompts, [&](PLC_EDIT& e) {
            const auto& in = e.inputSide();
            // With no input blocks, the whole input side is empty.
            QCOMPARE(in.count->text(), QString());
            QCOMPARE(in.selector->count(), 0);
            QCOMPARE(in.base->text(), QString());
            QCOMPARE(in.bytes->text(), QString());
            typeInto(in.base, QStringLiteral("500"));
            // Clicking the output field takes the focus off the input field, the moment at which a
            // typed base is stored. Cancel then closes the editor.
            QTest::mouseClick(e.outputSide().base, Qt::LeftButton);
            click(e, "cancel");
        });
        doubleClickCell(d.grid(), 1);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(memcmp(&before.InputBlockBase, &target.table().InputBlockBase, sizeof before.InputBlockBase) == 0);
        QCOMPARE(target.table().nInputBlockCount, 0);
        // The output base was not typed into and is still 256.
        QCOMPARE(target.table().OutputBlockBase[0], 256);
    }

    // A slot of one direction in a table with blocks of both: the group of the other direction
    // shows no block of another slot, and what is typed there is stored nowhere.
    void theDirectionTheSlotDoesNotUseShowsNothing_data()
    {
        QTest::addColumn<bool>("druvon");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("inputSlot");
        // Row 2 is output-only and rows 1 and 3 are input-only, holding input blocks 0 and 1.
        QTest::newRow("halvex output slot") << false << 2 << false;
        QTest::newRow("halvex input slot") << false << 3 << true;
        QTest::newRow("druvon output slot") << true << 2 << false;
        QTest::newRow("druvon input slot") << true << 1 << true;
    }
    void theDirectionTheSlotDoesNotUseShowsNothing()
    {
        QFETCH(bool, druvon);
        QFETCH(int, row);
        QFETCH(bool, inputSlot);
        ScriptedPrompts prompts;
        BlockTarget target(druvon);
        target.add(kSlotInput, 8);        // row 1: input block 0 at 256
        target.add(kSlotOutput, 4);       // row 2: output block 0 at 256
        target.add(kSlotInput, 16);       // row 3: input block 1 at 264
        target.add(kSlotInputOutput, 2);  // row 4: input block 2 at 280, output block 1 at 260
        const ProfinetBlockTable before = target.table();
        tree_drag d(target.flavour(), target.binding());
        QVERIFY(showActive(d));
        onEditor(prompts, [&](PLC_EDIT& e) {
            const auto& used = inputSlot ? e.inputSide() : e.outputSide();
            const auto& unused = inputSlot ? e.outputSide() : e.inputSide();
            QCOMPARE(unused.count->text(), QString());
            QCOMPARE(unused.selector->count(), 0);
            QCOMPARE(unused.base->text(), QString());
            QCOMPARE(unused.bytes->text(), QString());
            // There are three input blocks (rows 1, 3 and 4) and two output blocks (rows 2 and 4).
            // Row 3's block is at 264; the first block of each direction is at 256.
            QCOMPARE(used.count->text(), QString::number(inputSlot ? 3 : 2));
            QCOMPARE(used.base->text(), QStringLiteral("%1").arg(row == 3 ? 264 : 256));
            // The 999 typed into the unused side, and the focus leaving it, must change no base.
            typeInto(unused.base, QStringLiteral("999"));
            QTest::mouseClick(used.base, Qt::LeftButton);
            click(e, "ok");
        });
        doubleClickCell(d.grid(), row);
        QCOMPARE(prompts.dialogTitles, QStringList{"Base Address Editing"});
        QVERIFY(prompts.messages.isEmpty());
        const ProfinetBlockTable& after = target.table();
        QVERIFY(after.InputBlockBase == before.InputBlockBase);
        QVERIFY(after.OutputBlockBase == before.OutputBlockBase);
        QCOMPARE(after.nInputBlockCount, 3);
        QCOMPARE(after.nOutputBlockCount, 2);
    }

    void thirtyTwoBlocksAreListed()
    {
        ScriptedPrompts prompts;
        BlockTarget target(false);
        // This makes 32 two-byte input blocks. The last one, in row 32, starts at 256 + 31 times 2
        // = 318.
        for (int i = 0; i < 32; ++i)
            target.add(kSlotInput, 2);
        tree_drag d(target.flavour(), target.binding());
        QVERIFY(showActive(d));
        onEditor(prompts, [&](PLC_EDIT& e) {
            QCOMPARE(e.inputSide().selector->count(), 32);
            QCOMPARE(e.inputSide().selector->itemText(31), QStringLiteral("Data Block32"));
            // The selector offers all 32 blocks and stands on the last one. The output side is
            // empty because there are no output blocks.
            QCOMPARE(e.inputSide().selector->currentIndex(), 31);
            QCOMPARE(e.inputSide().base->text(), QStringLiteral("318"));
            QCOMPARE(e.outputSide().count->text(), QString());
            click(e, "ok");
        });
        doubleClickCell(d.grid(), 32);
        QCOMPARE(prompts.dialogTitles.size(), 1);
    }

    // Halvex's OK measures every mapped command against the blocks of its own direction; Druvon's
    // OK always closes.
    void okTestsMappedCommandsPerDirection_data()
    {
        QTest::addColumn<bool>("druvon");
        QTest::addColumn<QList<MappedCommand>>("commands");
        QTest::addColumn<QString>("message");  // empty: the editor closes
        // Input commands of 8 bytes at 0 and 12 bytes at 8 reach byte 20, past the 16 input bytes.
        const QList<MappedCommand> inputPast{{"3", "0", "8"}, {"3", "8", "12"}};
        QTest::newRow("halvex no commands") << false << QList<MappedCommand>{} << QString();
        // A command with no mapping address is skipped, whatever its size.
        QTest::newRow("halvex unmapped commands") << false << QList<MappedCommand>{{"3", "", "64"}} << QString();
        // 8 output bytes at 0 fit the 8 output bytes, and 16 input bytes at 0 fit the 16 input
        // bytes.
        QTest::newRow("halvex poll output in the output blocks")
            << false << QList<MappedCommand>{{"4", "0", "8"}, {"3", "0", "16"}} << QString();
        QTest::newRow("halvex input past the input blocks") << false << inputPast << g_strMsgInputBytesInsufficient;
        // Starting at 10, 8 bytes reach 18, past the 16 input bytes.
        QTest::newRow("halvex cos input past") << false << QList<MappedCommand>{{"15", "10", "8"}}
                                               << g_strMsgInputBytesInsufficient;
        // 4 + 8 = 12 passes the 8 output bytes.
        QTest::newRow("halvex poll output past") << false << QList<MappedCommand>{{"4", "4", "8"}}
                                                 << g_strMsgOutputBytesInsufficient;
        // 9 bytes at 0 pass the 8 output bytes by one.
        QTest::newRow("halvex cos output past") << false << QList<MappedCommand>{{"16", "0", "9"}}
                                                << g_strMsgOutputBytesInsufficient;
        // The Druvon row uses commands that fail Halvex's check and still expects OK to close the
        // editor.
        QTest::newRow("druvon never tests") << true << inputPast << QString();
    }
    void okTestsMappedCommandsPerDirection()
    {
        QFETCH(bool, druvon);
        QFETCH(QList<MappedCommand>, commands);
        QFETCH(QString, message);
        CaptionedPrompts prompts;
        BlockTarget target(druvon);
        target.add(kSlotInput, 16);  // input total 16
        target.add(kSlotOutput, 8);  // output total 8
        BlockDialogHooks hooks;
        // The hook hands the dialog the row's commands as the mapped commands to measure.
        hooks.mappedCommands = [commands] { return std::vector<MappedCommand>(commands.begin(), commands.end()); };
        tree_drag d(target.flavour(), target.binding(), hooks);
        QVERIFY(showActive(d));
        bool closedByOk = false;
        onEditor(prompts, [&](PLC_EDIT& e) {
            // The new base is typed before OK, so it is stored whether or not OK closes the
            // editor.
            typeInto(e.inputSide().base, QStringLiteral("400"));
            click(e, "ok");
            closedByOk = !e.isVisible();
            if (!closedByOk) {
                // The grid shows the new base already; Cancel keeps it.
                QCOMPARE(d.grid()->textMatrix(1, 2), QStringLiteral("400"));
                // After a refused OK, the bytes field of the short direction has the focus unless
                // it is disabled.
                const bool input = message == g_strMsgInputBytesInsufficient;
                QVERIFY((input ? e.inputSide() : e.outputSide()).bytes == QApplication::focusWidget()
                        || !(input ? e.inputSide() : e.outputSide()).bytes->isEnabled());
                // Cancel closes the editor without undoing the typed base, since the last checks
                // still expect 400 in both the table and the grid.
                click(e, "cancel");
            }
        });
        doubleClickCell(d.grid(), 1);
        QCOMPARE(closedByOk, message.isEmpty());
        // A refusal shows exactly one message, with the expected caption, and a pass shows none.
        QCOMPARE(prompts.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(prompts.captions, QStringList{QStringLiteral("DUZEVEDERevuzo")});
        QCOMPARE(target.table().InputBlockBase[0], 400);
        QCOMPARE(d.grid()->textMatrix(1, 2), QStringLiteral("400"));
    }
};

QTEST_MAIN(TestPlcEdit)
#include "test_plc_edit.moc"
