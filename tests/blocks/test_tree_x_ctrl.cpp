// The hand-made drag of the block tree: the 60 ms rule, the 40-pixel rule, the drop that adds a
// block, refused drops, hover expansion and edge scrolling, in both flavours where they differ.
#include "block_dialog_fixture.h"
#include "druvon/texts.h"
#include "halvex/texts.h"
#include "support/hang_guard.h"

#include <QScrollBar>

namespace {

// The tree's clock, moved by the test.
struct Clock {
    uint32_t now = 5000;
};

struct Dialog {
    Dialog(BlockTarget& target, Clock& clock) : d(target.flavour(), target.binding())
    {
        d.tree()->setTickSource([&clock] { return clock.now; });
    }
    tree_drag d;
    CTreeXCtrl* tree() { return d.tree(); }
    QWidget* vp() { return d.tree()->viewport(); }
};

QTreeWidgetItem* openedSizeItem(tree_drag& d, int kind, int size)
{
    if (!d.root(kind)->isExpanded())
        expandRoot(d.tree(), d.root(kind));
    return size ? d.sizeItem(kind, size) : d.root(kind);
}

// Presses on the item, lets pressToMoveMs pass on the tree's clock and moves past the drag
// distance to the left. Returns the point of the press.
QPoint beginDrag(Dialog& w, Clock& clock, QTreeWidgetItem* item, uint32_t pressToMoveMs = 100)
{
    const QPoint p = itemPoint(w.tree(), item);
    QTest::mousePress(w.vp(), Qt::LeftButton, {}, p);
    clock.now += pressToMoveMs;
    QTest::mouseMove(w.vp(), p - QPoint(QApplication::startDragDistance() + 2, 0));
    return p;
}

}  // namespace

class TestTreeXCtrl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(plat::LoadStringTable(QStringLiteral(HALVEX_STRINGS))); }

    void dragToTheLeftAddsTheBlock_data()
    {
        QTest::addColumn<bool>("druvon");
        QTest::addColumn<uint>("pressToMoveMs");
        QTest::addColumn<QList<int>>("path");  // x positions visited after the drag began, in tree coordinates
        QTest::addColumn<bool>("added");
        for (bool druvon : {false, true}) {
            const char* f = druvon ? "druvon" : "halvex";
            QTest::addRow("%s to -41", f) << druvon << 100u << QList<int>{-41} << true;
            QTest::addRow("%s to -40", f) << druvon << 100u << QList<int>{-40} << false;
            QTest::addRow("%s far left onto the grid", f) << druvon << 100u << QList<int>{-20, -150, -300} << true;
            QTest::addRow("%s stays inside", f) << druvon << 100u << QList<int>{30, 5} << false;
            QTest::addRow("%s out and back", f) << druvon << 100u << QList<int>{-120, 20} << true;
            QTest::addRow("%s begun within 60 ms", f) << druvon << 59u << QList<int>{-120} << false;
            QTest::addRow("%s begun at 60 ms", f) << druvon << 60u << QList<int>{-120} << true;
        }
    }
    void dragToTheLeftAddsTheBlock()
    {
        QFETCH(bool, druvon);
        QFETCH(uint, pressToMoveMs);
        QFETCH(QList<int>, path);
        QFETCH(bool, added);
        CaptionedPrompts prompts;
        BlockTarget target(druvon);
        Clock clock;
        Dialog w(target, clock);
        QVERIFY(showActive(w.d));

        QTreeWidgetItem* item = openedSizeItem(w.d, kSlotOutput, 32);
        const QPoint p = beginDrag(w, clock, item, pressToMoveMs);
        const bool dragging = pressToMoveMs >= CTreeXCtrl::kMinPressToDragMs;
        QCOMPARE(w.tree()->isDragging(), dragging);
        QCOMPARE(w.tree()->dragImage() != nullptr, dragging);
        QCOMPARE(w.d.pressedItem(), item);
        QPoint at = p;
        for (int x : path) {
            at = QPoint(x, p.y());
            QTest::mouseMove(w.vp(), at);
            if (dragging) {
                // The picture follows the pointer inside the dialog.
                QCOMPARE(w.tree()->dragImage()->pos(), w.vp()->mapTo(&w.d, at));
                QVERIFY(w.tree()->dragImage()->isVisible());
            }
        }
        QTest::mouseRelease(w.vp(), Qt::LeftButton, {}, at);

        QVERIFY(!w.tree()->isDragging());
        QVERIFY(!w.tree()->dragImage());
        QVERIFY(!w.tree()->dropTargetItem());
        QCOMPARE(g_bDropOutside, uint8_t(0));
        QVERIFY(prompts.messages.isEmpty());
        if (added) {
            QCOMPARE(gridRow(w.d.grid(), 1), (QStringList{"1", "output-32byte", "", "256"}));
            QCOMPARE(target.outputTotal(), QByteArray("32"));
            QCOMPARE(target.table().nSlotCount, 2);
        } else {
            QCOMPARE(gridRow(w.d.grid(), 1), (QStringList{"", "", "", ""}));
            QCOMPARE(target.outputTotal(), QByteArray("0"));
            QCOMPARE(target.table().nSlotCount, 1);
        }
    }

    // Only a left-button press names the item a drop adds: another button pressed on another item
    // during the drag leaves the dragged item in place.
    void otherButtonDuringADragKeepsTheDraggedItem()
    {
        CaptionedPrompts prompts;
        BlockTarget target(true);
        Clock clock;
        Dialog w(target, clock);
        QVERIFY(showActive(w.d));
        QTreeWidgetItem* item = openedSizeItem(w.d, kSlotOutput, 32);
        const QPoint p = beginDrag(w, clock, item);
        QVERIFY(w.tree()->isDragging());
        const QPoint other = itemPoint(w.tree(), w.d.root(kSlotInputOutput));
        QTest::mousePress(w.vp(), Qt::RightButton, {}, other);
        QTest::mouseRelease(w.vp(), Qt::RightButton, {}, other);
        QCOMPARE(w.d.pressedItem(), item);
        QVERIFY(w.tree()->isDragging());
        QTest::mouseMove(w.vp(), QPoint(-100, p.y()));
        QTest::mouseRelease(w.vp(), Qt::LeftButton, {}, QPoint(-100, p.y()));
        QVERIFY(!w.tree()->isDragging());
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(gridRow(w.d.grid(), 1), (QStringList{"1", "output-32byte", "", "256"}));
        QCOMPARE(target.outputTotal(), QByteArray("32"));
    }

    // While dragging, the item under the pointer is highlighted as the drop target, not selected.
    void dragHighlightsTheItemUnderThePointer()
    {
        BlockTarget target(false);
        Clock clock;
        Dialog w(target, clock);
        QVERIFY(showActive(w.d));
        QTreeWidgetItem* item = openedSizeItem(w.d, kSlotInput, 8);
        QTreeWidgetItem* other = w.d.sizeItem(kSlotInput, 64);
        const QPoint p = beginDrag(w, clock, item);
        QTest::mouseMove(w.vp(), itemPoint(w.tree(), other));
        QCOMPARE(w.tree()->dropTargetItem(), other);
        QCOMPARE(w.tree()->currentItem(), item);
        // Outside the items the highlight stays where it was.
        QTest::mouseMove(w.vp(), QPoint(-10, p.y()));
        QCOMPARE(w.tree()->dropTargetItem(), other);
        QTest::mouseRelease(w.vp(), Qt::LeftButton, {}, QPoint(-10, p.y()));
        QVERIFY(!w.tree()->dropTargetItem());
        QCOMPARE(target.table().nSlotCount, 1);
    }

    void refusedDropsEndTheDrag_data()
    {
        QTest::addColumn<bool>("druvon");
        QTest::addColumn<int>("slotsBefore");
        QTest::addColumn<QByteArray>("inTotal");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("size");  // 0: drag the root
        QTest::addColumn<QList<int>>("messages");
        QTest::newRow("halvex 32 slots") << false << 32 << QByteArray("32") << int(kSlotOutput) << 8 << QList<int>{halvex::texts::kBlocksOverLimit};
        QTest::newRow("druvon 32 slots") << true << 32 << QByteArray("32") << int(kSlotInput) << 1 << QList<int>{druvon::texts::kBlocksOverLimit};
        QTest::newRow("halvex input past 384") << false << 0 << QByteArray("380") << int(kSlotInput) << 16
                                               << QList<int>{halvex::texts::kBlockInputLimitExceeded};
        QTest::newRow("druvon input past 384") << true << 0 << QByteArray("380") << int(kSlotInput) << 16
                                               << QList<int>{druvon::texts::kBlockInputLimitExceeded};
        QTest::newRow("halvex a root") << false << 0 << QByteArray("0") << int(kSlotInput) << 0 << QList<int>{};
        QTest::newRow("druvon a root") << true << 0 << QByteArray("0") << int(kSlotOutput) << 0 << QList<int>{};
    }
    void refusedDropsEndTheDrag()
    {
        QFETCH(bool, druvon);
        QFETCH(int, slotsBefore);
        QFETCH(QByteArray, inTotal);
        QFETCH(int, kind);
        QFETCH(int, size);
        QFETCH(QList<int>, messages);
        CaptionedPrompts prompts;
        BlockTarget target(druvon);
        for (int i = 0; i < slotsBefore; ++i)
            target.add(kSlotInput, 1);
        target.inputTotal() = inTotal;
        const int slotRows = target.table().nSlotCount;
        Clock clock;
        int refreshes = 0;
        tree_drag d(target.flavour(), target.binding(), {[&] { ++refreshes; }, {}, {}});
        d.tree()->setTickSource([&clock] { return clock.now; });
        QVERIFY(showActive(d));
        QTreeWidgetItem* item = openedSizeItem(d, kind, size);
        QWidget* vp = d.tree()->viewport();
        const QPoint p = itemPoint(d.tree(), item);
        QTest::mousePress(vp, Qt::LeftButton, {}, p);
        clock.now += 200;
        QTest::mouseMove(vp, p - QPoint(30, 0));
        QVERIFY(d.tree()->isDragging());
        QTest::mouseMove(vp, QPoint(-200, p.y()));
        const int refreshesBefore = refreshes;
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(-200, p.y()));
        QCOMPARE(prompts.ids(), messages);
        QCOMPARE(target.table().nSlotCount, slotRows);
        QCOMPARE(target.inputTotal(), inTotal);
        QVERIFY(!d.tree()->isDragging());
        QVERIFY(!d.tree()->dragImage());
        QCOMPARE(g_bDropOutside, uint8_t(0));
        // A root dropped adds nothing; the host is refreshed as after a double-click on it.
        if (size == 0)
            QCOMPARE(refreshes, refreshesBefore + 1);
        // Moving the mouse afterwards moves no picture.
        QTest::mouseMove(vp, QPoint(-100, p.y()));
        QVERIFY(!d.tree()->dragImage());
    }

    // Resting the pointer on a collapsed root during a drag selects and opens it.
    void restingOnARootExpandsIt()
    {
        BlockTarget target(false);
        Clock clock;
        Dialog w(target, clock);
        QVERIFY(showActive(w.d));
        QTreeWidgetItem* input = w.d.root(kSlotInput);
        QTreeWidgetItem* source = openedSizeItem(w.d, kSlotInputOutput, 1);
        beginDrag(w, clock, source);
        QTest::mouseMove(w.vp(), itemPoint(w.tree(), input));
        QVERIFY(!input->isExpanded());
        QTRY_VERIFY_WITH_TIMEOUT(input->isExpanded(), kHangGuardMs);
        QCOMPARE(w.tree()->currentItem(), input);
        QTest::mouseRelease(w.vp(), Qt::LeftButton, {}, itemPoint(w.tree(), input));

        // Without a drag, resting does nothing: once the rest has been timed out, the root is
        // still closed.
        QTreeWidgetItem* output = w.d.root(kSlotOutput);
        QTest::mouseMove(w.vp(), itemPoint(w.tree(), output));
        QTRY_VERIFY_WITH_TIMEOUT(!w.tree()->hoverPending(), kHangGuardMs);
        QVERIFY(!output->isExpanded());
    }

    // Near an edge the tree scrolls one line every (6 - distance beyond the band / 20) ticks.
    void edgeScrolling_data()
    {
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("beyond");  // pixels past the edge; negative: inside it
        QTest::addColumn<int>("period");  // ticks per line
        QTest::newRow("5 inside the bottom") << true << -5 << 6;
        QTest::newRow("15 below the bottom") << true << 15 << 5;
        QTest::newRow("100 below the bottom") << true << 100 << 1;
        QTest::newRow("5 inside the top") << false << -5 << 6;
        QTest::newRow("50 above the top") << false << 50 << 3;
    }
    void edgeScrolling()
    {
        QFETCH(bool, down);
        QFETCH(int, beyond);
        QFETCH(int, period);
        BlockTarget target(false);
        Clock clock;
        Dialog w(target, clock);
        // A short tree with every root open, so that it has lines to scroll.
        w.tree()->setFixedHeight(140);
        QVERIFY(showActive(w.d));
        for (int k : {kSlotInputOutput, kSlotInput, kSlotOutput})
            openedSizeItem(w.d, k, 0);
        QScrollBar* bar = w.tree()->verticalScrollBar();
        QVERIFY(bar->maximum() > 10);
        QTreeWidgetItem* source = down ? w.d.root(kSlotInputOutput) : w.d.sizeItem(kSlotOutput, 256);
        const QPoint p = beginDrag(w, clock, source);
        QVERIFY(w.tree()->isDragging());
        if (!down)
            QCOMPARE(bar->value(), bar->maximum());
        const int h = w.vp()->height();
        const int y = down ? h + beyond : -beyond;
        QTest::mouseMove(w.vp(), QPoint(p.x() - 20, y));

        const uint32_t t0 = w.tree()->scrollTickCount();
        const int v0 = bar->value();
        QTRY_VERIFY_WITH_TIMEOUT(w.tree()->scrollTickCount() >= t0 + 8, kHangGuardMs);
        const uint32_t t1 = w.tree()->scrollTickCount();
        const int lines = int(t1 / period - t0 / period);
        const int expected = down ? std::min(bar->maximum(), v0 + lines) : std::max(0, v0 - lines);
        QCOMPARE(bar->value(), expected);
        QVERIFY(w.tree()->dropTargetItem());
        QTest::mouseRelease(w.vp(), Qt::LeftButton, {}, QPoint(p.x() - 20, y));
        // The scrolling stops with the drag.
        QVERIFY(!w.tree()->edgeScrolling());
    }
};

QTEST_MAIN(TestTreeXCtrl)
#include "test_tree_x_ctrl.moc"
