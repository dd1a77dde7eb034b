// What a user sees of the data-block dialog, a drag in progress and the base-address editor,
// grabbed offscreen in both flavours. Every text must fit its widget. Set HALVEX_SCREENSHOT_DIR
// to keep the pictures.
#include "block_dialog_fixture.h"
#include "support/screens.h"

#include "blocks_ui/plc_edit.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace {

// Every visible label, button and group title shows its whole text; wrapped texts fit their height.
void textsFit(QWidget* top)
{
    for (QLabel* l : top->findChildren<QLabel*>()) {
        // Hidden labels, empty ones and labels that show a pixmap are skipped, since only drawn
        // text needs room.
        if (!l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull())
            continue;
        // The usable area is the contents rect shrunk by the label's own margin on every side.
        const QRect inner = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        if (l->wordWrap()) {
            // Wrapped text is laid out in the usable width with the label's alignment, and the
            // height it then needs may not exceed the usable height. The wrapping already takes
            // care of the width.
            const QRect need = l->fontMetrics().boundingRect(inner, Qt::TextWordWrap | l->alignment(), l->text());
            QVERIFY2(need.height() <= inner.height(), qPrintable(QStringLiteral("wrapped text cut: ") + l->text()));
        } else {
            // Unwrapped text has to fit on one line, so its advance width may not exceed the
            // usable width.
            QVERIFY2(inner.width() >= l->fontMetrics().horizontalAdvance(l->text()),
                     qPrintable(QStringLiteral("label cut: ") + l->text()));
        }
    }
    for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
        // Buttons are measured by the shared screens helper, and hidden or text-less buttons are
        // left out.
        if (b->isVisible() && !b->text().isEmpty())
            screens::buttonFits(b);
    }
    // Group boxes are checked whether they are visible or not. Each must be more than 20 pixels
    // wider than its title text.
    for (QGroupBox* g : top->findChildren<QGroupBox*>())
        QVERIFY2(g->width() > g->fontMetrics().horizontalAdvance(g->title()) + 20, qPrintable(g->title()));
    for (QLineEdit* e : top->findChildren<QLineEdit*>()) {
        if (!e->isVisible())
            continue;
        // Every visible line edit must be wide enough for "-2147483648", the longest text a 32-bit
        // int can print.
        QVERIFY2(e->width() >= e->fontMetrics().horizontalAdvance(QStringLiteral("-2147483648")),
                 qPrintable(e->objectName()));
    }
}

}  // namespace

class TestBlockScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(plat::LoadStringTable(QStringLiteral(HALVEX_STRINGS))); }

    // There is one row per flavour: false gives the Halvex look and true the Druvon look. The row
    // name also names the kept pictures.
    void screens_data()
    {
        QTest::addColumn<bool>("druvon");
        QTest::newRow("halvex") << false;
        QTest::newRow("druvon") << true;
    }
    void screens()
    {
        QFETCH(bool, druvon);
        const QString name = druvon ? QStringLiteral("druvon") : QStringLiteral("halvex");
        ScriptedPrompts prompts;
        // Four blocks of all three kinds fill grid rows 1 to 4 before the dialog is built.
        BlockTarget target(druvon);
        target.add(kSlotInputOutput, 16);
        target.add(kSlotInput, 128);
        target.add(kSlotOutput, 256);
        target.add(kSlotInput, 4);
        tree_drag d(target.flavour(), target.binding());
        QVERIFY(showActive(d));
        expandRoot(d.tree(), d.root(kSlotInputOutput));
        expandRoot(d.tree(), d.root(kSlotOutput));
        QTreeWidgetItem* item = d.sizeItem(kSlotOutput, 64);
        // A single click on the 64-byte output size brings up that size's hint, which must name
        // the output data block.
        QTest::mouseClick(d.tree()->viewport(), Qt::LeftButton, {}, itemPoint(d.tree(), item));
        QVERIFY(d.hint()->text().contains(QStringLiteral("Output data block")));
        screens::keep(&d, QStringLiteral("tree_drag-") + name);
        textsFit(&d);
        screens::cellsFit(d.grid());
        // The tree shows its items whole.
        for (QTreeWidgetItem* i : {d.root(kSlotInputOutput), d.sizeItem(kSlotOutput, 256)}) {
            // Each item's rectangle must end left of the viewport's right edge, so that neither
            // text is cut.
            const QRect r = d.tree()->visualItemRect(i);
            QVERIFY(r.right() < d.tree()->viewport()->width());
        }

        // The longest hint fits the hint field.
        if (!druvon) {
            // Clicking the input+output root brings up the longest hint. Only the Halvex texts are
            // checked for it.
            QTest::mouseClick(d.tree()->viewport(), Qt::LeftButton, {}, itemPoint(d.tree(), d.root(kSlotInputOutput)));
            textsFit(&d);
            screens::keep(&d, QStringLiteral("tree_drag-long-hint"));
        }

        // A drag in progress, the picture over the grid.
        const QPoint p = itemPoint(d.tree(), d.sizeItem(kSlotInputOutput, 32));
        // A press, a short wait and two moves make a drag the way a user does, ending 260 pixels
        // left of and 40 below the 32-byte item.
        QTest::mousePress(d.tree()->viewport(), Qt::LeftButton, {}, p);
        QTest::qWait(80);
        QTest::mouseMove(d.tree()->viewport(), p - QPoint(20, 0));
        QTest::mouseMove(d.tree()->viewport(), p - QPoint(260, -40));
        // A drag picture must exist at this point, before the release, so the kept screenshot
        // shows it.
        QVERIFY(d.tree()->dragImage());
        screens::keep(&d, QStringLiteral("tree_drag-dragging-") + name);
        QTest::mouseRelease(d.tree()->viewport(), Qt::LeftButton, {}, p - QPoint(260, -40));
        // The drop adds a fifth slot, so row 5 names the dropped 32-byte input+output module.
        QCOMPARE(d.grid()->textMatrix(5, 1), QStringLiteral("input+output-32byte"));

        // The base-address editor on the input+output row.
        prompts.dialogHandlers.push_back([&](QDialog& dialog) {
            auto& e = dynamic_cast<PLC_EDIT&>(dialog);
            if (!showActive(e))
                return -1;
            // The editor is pictured and measured while it is shown active.
            screens::keep(&e, QStringLiteral("plc_edit-") + name);
            textsFit(&e);
            return 2;
        });
        // Double-clicking grid row 1 opens the base-address editor, which the queued handler
        // answers. Exactly one dialog must have come up.
        doubleClickCell(d.grid(), 1);
        QCOMPARE(prompts.dialogTitles.size(), 1);
    }
};

QTEST_MAIN(TestBlockScreens)
#include "test_block_screens.moc"
