// Halvex's flavour as the Ethernet page's "PROFINET Config" row opens it: on the program's one
// block table and the view's FIELDBUS totals. Every change marks the document changed, the view
// follows each change at once, and the area limits follow the totals afterwards.
#include "block_dialog_fixture.h"

#include "blocks/block_table_ops.h"
#include "blocks_ui/plc_edit.h"
#include "blocks/plc_edit_texts.h"
#include "halvex/config/config_document.h"
#include "halvex/config/live_config.h"
#include "halvex/ui/modbus_config_view.h"
#include "halvex/ui/profinet_config.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Queues what the user does in the next modal dialog of type D; the dialog is shown, not run in
// a loop of its own.
template <class D>
void onDialog(ScriptedPrompts& prompts, std::function<void(D&)> act)
{
    // The handler takes the place of the dialog's modal loop. A different dialog makes the
    // reference cast throw std::bad_cast, and -1 is returned when the dialog cannot be shown
    // active.
    prompts.dialogHandlers.push_back([act](QDialog& dialog) {
        auto& d = dynamic_cast<D&>(dialog);
        if (!showActive(d))
            return -1;
        act(d);
        // A dialog the action left open is rejected, so the caller receives a result either way.
        if (d.isVisible())
            d.done(QDialog::Rejected);
        return d.result();
    });
}

void doubleClickSize(tree_drag& d, int kind, int size)
{
    // The root is expanded first so its size item has an on-screen point to double-click.
    expandRoot(d.tree(), d.root(kind));
    doubleClick(d.tree()->viewport(), itemPoint(d.tree(), d.sizeItem(kind, size)));
}

void pressDelete(tree_drag& d)
{
    // Delete goes to the focused child when there is one, and otherwise to the dialog itself.
    QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Delete);
}

void addCommand(CONFIG& c, const char* type, const char* address, const char* bytes)
{
    // Each call fills the next command slot and raises the count by one. Every command gets node
    // address "1" and node index 1.
    INSTRUCTION& i = c.commands[size_t(c.commandCount++)];
    i.nodeAddress = "1";
    i.type = type;
    i.mappingAddress = address;
    i.byteCount = bytes;
    i.nodeIndex = 1;
}

}  // namespace

class TestHalvexProfinetConfig : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ConfigDocument> doc;
    std::unique_ptr<CModbusConfigView> view;

private slots:
    void initTestCase() { LoadHalvexTexts(); }

    void init()
    {
        // Every test gets a new document and a view on it. The view is sized and shown so its grid
        // is laid out.
        doc = std::make_unique<ConfigDocument>();
        view = std::make_unique<CModbusConfigView>(*doc);
        view->resize(900, 600);
        view->OnInitialUpdate();
        view->show();
        // The block flag and the modified flag are cleared after the view is set up, so later
        // checks see only what the test itself changes.
        doc->ProfinetBlocks().bHasBlocks = 0;
        doc->SetModifiedFlag(false);
    }
    void cleanup()
    {
        // The view is destroyed first because it was built on *doc.
        view.reset();
        doc.reset();
    }

    void addingABlockMarksTheDocumentChanged()
    {
        ScriptedPrompts prompts;
        QString viewTotalDuringDialog;
        onDialog<tree_drag>(prompts, [&](tree_drag& d) {
            // The 16 input bytes plus the 8 input bytes of the input+output block give an input
            // total of 24. The output total is 8.
            doubleClickSize(d, kSlotInput, 16);
            doubleClickSize(d, kSlotInputOutput, 8);
            // The view follows at once.
            viewTotalDuringDialog = view->grid()->textMatrix(7, 1);
            QVERIFY(doc->IsModified());
        });
        RunProfinetConfiguration(*doc);
        QCOMPARE(prompts.dialogTitles, QStringList{"PROFINET configuration"});
        QCOMPARE(viewTotalDuringDialog, QStringLiteral("24"));
        QVERIFY(doc->IsModified());
        QCOMPARE(view->fieldbus().inputBytes, QByteArray("24"));
        QCOMPARE(view->fieldbus().outputBytes, QByteArray("8"));
        QCOMPARE(doc->inputAreaLimit(), 24);
        QCOMPARE(doc->outputAreaLimit(), 8);
        // There are three slots: the header row and the two added blocks. The input+output block
        // is the first output block, so it starts at 256.
        QCOMPARE(doc->ProfinetBlocks().nSlotCount, 3);
        QCOMPARE(doc->ProfinetBlocks().OutputBlockBase[0], 256);
        // What is saved carries the new blocks.
        const SaveRecords saved = doc->CollectIntoRecords();
        // The records collected for saving carry the same slot count and input total.
        QCOMPARE(saved.fieldbus->nSlotCount, 3);
        QCOMPARE(saved.fieldbus->inputBytes, QByteArray("24"));
    }

    void openingAndClosingChangesNothing()
    {
        ScriptedPrompts prompts;
        onDialog<tree_drag>(prompts, [](tree_drag& d) {
            // Double-clicking a kind's root adds nothing, so the document stays unmodified with
            // only the header row.
            doubleClick(d.tree()->viewport(), itemPoint(d.tree(), d.root(kSlotOutput)));
        });
        RunProfinetConfiguration(*doc);
        QVERIFY(!doc->IsModified());
        QCOMPARE(doc->ProfinetBlocks().nSlotCount, 1);
    }

    void deletingAndEditingMarkTheDocumentChanged_data()
    {
        QTest::addColumn<bool>("edit");  // false: delete the slot
        QTest::newRow("delete") << false;
        QTest::newRow("edit a base address") << true;
    }
    void deletingAndEditingMarkTheDocumentChanged()
    {
        QFETCH(bool, edit);
        // The output block is put straight into the document's table and the view's totals before
        // the dialog opens, and it takes grid row 1.
        AddBlock(doc->ProfinetBlocks(), kSlotOutput, 32, view->fieldbus().inputBytes, view->fieldbus().outputBytes);
        ScriptedPrompts prompts;
        onDialog<tree_drag>(prompts, [&](tree_drag& d) {
            if (edit) {
                doubleClickCell(d.grid(), 1);
            } else {
                clickCell(d.grid(), 1);
                pressDelete(d);
            }
        });
        if (edit)
            onDialog<PLC_EDIT>(prompts, [](PLC_EDIT& e) {
                // Ctrl+A selects the old base so that 600 replaces it.
                QTest::mouseClick(e.outputSide().base, Qt::LeftButton);
                QTest::keyClick(e.outputSide().base, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(e.outputSide().base, QStringLiteral("600"));
                QTest::mouseClick(e.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
            });
        RunProfinetConfiguration(*doc);
        QVERIFY(doc->IsModified());
        if (edit) {
            QCOMPARE(doc->ProfinetBlocks().OutputBlockBase[0], 600);
        } else {
            // Deleting the only block leaves the header row, an output total of "0" and an output
            // area limit of 0.
            QCOMPARE(doc->ProfinetBlocks().nSlotCount, 1);
            QCOMPARE(view->fieldbus().outputBytes, QByteArray("0"));
            QCOMPARE(doc->outputAreaLimit(), 0);
        }
    }

    // A row clicked in one opening of the dialog is not deleted by a Delete in the next one.
    void clickedRowIsForgottenBetweenOpenings()
    {
        AddBlock(doc->ProfinetBlocks(), kSlotInput, 8, view->fieldbus().inputBytes, view->fieldbus().outputBytes);
        AddBlock(doc->ProfinetBlocks(), kSlotInput, 8, view->fieldbus().inputBytes, view->fieldbus().outputBytes);
        ScriptedPrompts prompts;
        // The first opening only selects row 2. The second opening clicks a tree root before
        // pressing Delete, so nothing is removed: the header plus two slots remain and the
        // document is unmodified.
        onDialog<tree_drag>(prompts, [](tree_drag& d) { clickCell(d.grid(), 2); });
        onDialog<tree_drag>(prompts, [](tree_drag& d) {
            QTest::mouseClick(d.tree()->viewport(), Qt::LeftButton, {}, itemPoint(d.tree(), d.root(kSlotInput)));
            pressDelete(d);
        });
        RunProfinetConfiguration(*doc);
        RunProfinetConfiguration(*doc);
        QCOMPARE(doc->ProfinetBlocks().nSlotCount, 3);
        QVERIFY(!doc->IsModified());
    }

    // The base-address editor's OK measures the view's commands per direction.
    void okMeasuresTheViewsCommands_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The blocks hold 16 input and 8 output bytes, and every command starts at 0. So 8 output
        // bytes and 16 input bytes fit exactly, while 17 input or 9 output bytes are one byte too
        // many.
        QTest::newRow("poll output within the output blocks") << QByteArray("4") << QByteArray("8") << QString();
        QTest::newRow("poll input within the input blocks") << QByteArray("3") << QByteArray("16") << QString();
        QTest::newRow("cos input past the input blocks") << QByteArray("15") << QByteArray("17")
                                                          << g_strMsgInputBytesInsufficient;
        QTest::newRow("cos output past the output blocks") << QByteArray("16") << QByteArray("9")
                                                            << g_strMsgOutputBytesInsufficient;
    }
    void okMeasuresTheViewsCommands()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        AddBlock(doc->ProfinetBlocks(), kSlotInput, 16, view->fieldbus().inputBytes, view->fieldbus().outputBytes);
        AddBlock(doc->ProfinetBlocks(), kSlotOutput, 8, view->fieldbus().inputBytes, view->fieldbus().outputBytes);
        // This adds one mapped command at address 0, with the row's type code and byte count.
        addCommand(view->config(), type.constData(), "0", bytes.constData());
        CaptionedPrompts prompts;
        bool closed = false;
        // Row 1 is the 16-byte input block.
        onDialog<tree_drag>(prompts, [](tree_drag& d) { doubleClickCell(d.grid(), 1); });
        onDialog<PLC_EDIT>(prompts, [&](PLC_EDIT& e) {
            QTest::mouseClick(e.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
            // Whether OK closed the editor is read at once, before the handler rejects an editor
            // that is still open.
            closed = !e.isVisible();
        });
        RunProfinetConfiguration(*doc);
        QCOMPARE(closed, message.isEmpty());
        QCOMPARE(prompts.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(prompts.captions, QStringList{QStringLiteral("DUZEVEDERevuzo")});
    }
};

QTEST_MAIN(TestHalvexProfinetConfig)
#include "test_halvex_profinet_config.moc"
