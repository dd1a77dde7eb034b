// The diagram's geometry and its selection by mouse, as tables: scale factor, drawing area, cells,
// bus lines, hit rectangles at 96 dpi and above, clicks, Shift-clicks, rubber bands, right clicks
// and the areas repainted.
#include "fake_library.h"

#include "druvon/model/config_manager.h"
#include "druvon/model/diagram_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(DiagramGeometry, ScaleFactor)
{
    struct Row {
        int x, y;
        double factor;
    };
    // The factor rises by 0.25 for each 24 dpi and rounds down, so 119 gives 1.0 and 143 gives
    // 1.25. 72 dpi still gives 1.0. Unequal x and y of 96 by 144 or 96 by 145 give 1.25.
    for (const Row& r : {Row{96, 96, 1.0}, Row{120, 120, 1.25}, Row{144, 144, 1.5}, Row{168, 168, 1.75},
                         Row{119, 119, 1.0}, Row{143, 143, 1.25}, Row{72, 72, 1.0}, Row{96, 144, 1.25},
                         Row{96, 145, 1.25}})
        EXPECT_DOUBLE_EQ(DisplayScaleFactor(r.x, r.y), r.factor) << r.x << " x " << r.y;
}

TEST(DiagramGeometry, NodesPerRowAndDrawingArea)
{
    struct Row {
        int width;
        double scale;
        int right;    // of the drawing area
        int perRow;   // for the area before widening
        int busRuns;
    };
    // Narrow windows still lay out one node per row and draw a bus 141 pixels wide.
    for (const Row& r : {Row{0, 1.0, 141, 1, 33}, Row{100, 1.0, 141, 1, 33}, Row{159, 1.0, 159, 1, 33},
                         Row{260, 1.0, 260, 2, 17}, Row{1060, 1.0, 1060, 10, 4}, Row{1250, 1.25, 1000, 9, 5},
                         Row{1919, 1.5, 1279, 12, 4}}) {
        // The right edge is the width divided by the scale but never below 141. For example 1250
        // at 1.25 gives 1000, 1919 at 1.5 gives 1279, and 0 or 100 give 141.
        const DiagramDrawArea a = ViewDrawArea(r.width, 700, r.scale);
        EXPECT_EQ(a.rect.left, 0);
        EXPECT_EQ(a.rect.right, r.right) << r.width;
        EXPECT_EQ(a.rect.bottom, int(700 / r.scale)) << r.width;
        // Cells start at 40 and are 100 apart, so 260 fits 2, 1000 fits 9 and 1060 fits 10. Fewer
        // nodes per row means more bus runs: 33 at one per row, 4 at ten.
        EXPECT_EQ(NodesPerRow({0, 0, int(r.width / r.scale), 0}), r.perRow) << r.width;
        EXPECT_EQ(a.busRuns, r.busRuns) << r.width;
    }
    // A negative width still gives one node per row.
    EXPECT_EQ(NodesPerRow({0, 0, -500, 0}), 1);
}

TEST(DiagramGeometry, CellsRowsAndSides)
{
    struct Row {
        int position, perRow;
        DiagramRect cell;
        int side;
    };
    // Each row is 160 high. After every second row a 20 pixel gap is added, so row 2 starts at 350
    // rather than 330. The side alternates 0 and 1 by row: position 10 at three per row is row 3,
    // column 1, at (140, 510), side 1.
    for (const Row& r : {Row{0, 9, {40, 10, 120, 170}, 0}, Row{1, 9, {140, 10, 220, 170}, 0},
                         Row{8, 9, {840, 10, 920, 170}, 0}, Row{9, 9, {40, 170, 120, 330}, 1},
                         Row{3, 3, {40, 170, 120, 330}, 1}, Row{6, 3, {40, 350, 120, 510}, 0},
                         Row{10, 3, {140, 510, 220, 670}, 1}, Row{12, 3, {40, 690, 120, 850}, 0},
                         Row{63, 1, {40, 10 + 160 * 63 + 20 * 31, 120, 170 + 160 * 63 + 20 * 31}, 1}}) {
        EXPECT_EQ(NodeCell(r.position, r.perRow), r.cell) << r.position << "/" << r.perRow;
        EXPECT_EQ(RowSide(r.position / r.perRow), r.side) << r.position;
    }
}

TEST(DiagramGeometry, BusLinesRunSideBySideAndNestAtTheTurns)
{
    // The five lines run 2 pixels apart and swap their inside and outside at each turn. The outer
    // line's last x is 32 while the inner's is 28.
    const auto lines = BusLines({0, 0, 500, 700}, 1);
    const std::vector<QPoint> outer{{30, 168}, {472, 168}, {472, 512}, {32, 512}, {32, 848}};
    const std::vector<QPoint> middle{{30, 170}, {470, 170}, {470, 510}, {30, 510}, {30, 850}};
    const std::vector<QPoint> inner{{30, 172}, {468, 172}, {468, 508}, {28, 508}, {28, 852}};
    EXPECT_EQ(lines[0], outer);
    EXPECT_EQ(lines[2], middle);
    EXPECT_EQ(lines[4], inner);
    EXPECT_EQ(BusLines({0, 0, 500, 700}, 3)[1].size(), 9u);
    EXPECT_EQ(kBusLineColours[0], 0x799CDCu);
    EXPECT_EQ(kBusLineColours[4], 0x7B93C7u);
}

// A row of nodes as the diagram lays them out at 96 dpi: three per row.
struct Diagram {
    // This manager has a library but no message sink.
    FakeLibrary library;
    CConfigManager manager{&library};
    std::vector<CConfigNode*> nodes;

    // Photo eyes are added at the next free MAC id. At width 360 three cells fit a row, so node 3
    // starts row 1.
    explicit Diagram(int count, int width = 360)
    {
        for (int i = 0; i < count; ++i) {
            manager.AddLibraryDevice(*library.photoEye);
            nodes.push_back(manager.Nodes().back().get());
        }
        manager.LayOut({0, 0, width, 700});
    }
    // All flags are cleared first, unlike Network::select, so the given set becomes the whole
    // selection.
    void select(std::initializer_list<int> which)
    {
        for (CConfigNode* n : nodes)
            n->selected = 0;
        for (int i : which)
            nodes[size_t(i)]->selected = 1;
        manager.RebuildSelectionFromFlags();
    }
    std::vector<int> selected() const
    {
        std::vector<int> out;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i]->selected)
                out.push_back(int(i));
        return out;
    }
    // Indices are listed in the manager's selection order, which lets tests check that order as
    // well as the flags.
    std::vector<int> selectionOrder() const
    {
        std::vector<int> out;
        for (CConfigNode* s : manager.Selection())
            out.push_back(int(std::find(nodes.begin(), nodes.end(), s) - nodes.begin()));
        return out;
    }
};

TEST(DiagramGeometry, HitRectanglesOnBothSides)
{
    Diagram d(4, 360);  // node 3 starts row 1, below the bus
    EXPECT_EQ(d.nodes[0]->side, 0);
    // A side 0 cell (40, 10, 120, 170) grows by 6 left and above and by 4 right and below. For a
    // side 1 node the vertical margins swap: 4 above and 6 below.
    EXPECT_EQ(d.nodes[0]->HitRect(), (DiagramRect{34, 4, 124, 166}));
    EXPECT_EQ(d.nodes[3]->side, 1);
    EXPECT_EQ(d.nodes[3]->cell, (DiagramRect{40, 170, 120, 330}));
    EXPECT_EQ(d.nodes[3]->HitRect(), (DiagramRect{34, 176, 124, 334}));
}

TEST(DiagramGeometry, HitTestScalesAllFourEdges)
{
    Diagram d(1);
    struct Row {
        double scale;
        QPoint point;
        int hit;
    };
    // Hit rectangle at 96 dpi (34, 4, 124, 166); at 1.25 (42, 5, 155, 207); at 1.5 (51, 6, 186, 249).
    for (const Row& r : {Row{1.0, {34, 4}, 1}, Row{1.0, {33, 4}, 0}, Row{1.0, {34, 3}, 0}, Row{1.0, {123, 165}, 1},
                         Row{1.0, {124, 100}, 0}, Row{1.0, {100, 166}, 0}, Row{1.25, {42, 5}, 1},
                         Row{1.25, {41, 50}, 0}, Row{1.25, {50, 4}, 0}, Row{1.25, {154, 206}, 1},
                         Row{1.25, {155, 100}, 0}, Row{1.5, {51, 6}, 1}, Row{1.5, {50, 100}, 0},
                         Row{1.5, {185, 248}, 1}, Row{1.5, {186, 248}, 0}})
        EXPECT_EQ(d.nodes[0]->HitTest(r.point, r.scale), r.hit)
            << r.scale << " (" << r.point.x() << "," << r.point.y() << ")";
}

TEST(DiagramGeometry, RubberBandCountsANodeWhenItHoldsACorner)
{
    Diagram d(1);  // hit rectangle (34, 4, 124, 166)
    struct Row {
        DiagramRect band;
        double scale;
        int inside;
    };
    // A band counts a node only if it holds a corner of its hit rectangle, so a band wholly inside
    // the node misses it. A band ending at x 34 stops short of the left edge, while 35 reaches it.
    for (const Row& r : {Row{{0, 160, 40, 200}, 1.0, 1},    // lower-left corner only
                         Row{{120, 0, 130, 10}, 1.0, 1},    // upper-right corner
                         Row{{50, 50, 100, 100}, 1.0, 0},   // inside the node, no corner
                         Row{{0, 0, 34, 300}, 1.0, 0},      // left of the left edge
                         Row{{0, 0, 35, 300}, 1.0, 1},
                         Row{{0, 200, 45, 210}, 1.25, 1},   // (42, 207) at 1.25
                         Row{{0, 160, 40, 200}, 1.25, 0}})
        EXPECT_EQ(d.nodes[0]->IntersectsRect(r.band, r.scale), r.inside)
            << r.band.left << "," << r.band.top << "," << r.band.right << "," << r.band.bottom << " @" << r.scale;
}

TEST(DiagramSelection, LeftButtonPress)
{
    struct Row {
        const char* name;
        std::vector<int> before;
        QPoint at;
        bool shift;
        int hit;  // -1 none
        std::vector<int> after;
        size_t repainted;
    };
    // Cells of nodes 0, 1, 2: x 40..120, 140..220, 240..320 in row 0.
    const Row rows[] = {
        {"click selects the node alone", {0, 2}, {150, 50}, false, 1, {1}, 3},
        {"click on the selected node keeps it", {1}, {150, 50}, false, 1, {1}, 0},
        {"shift-click adds", {0}, {150, 50}, true, 1, {0, 1}, 1},
        {"shift-click on a selected node removes it", {0, 1, 2}, {150, 50}, true, 1, {0, 2}, 1},
        {"click on nothing clears", {0, 2}, {130, 300}, false, -1, {}, 2},
        {"shift-click on nothing keeps", {0, 2}, {130, 300}, true, -1, {0, 2}, 0},
    };
    for (const Row& r : rows) {
        Diagram d(3);
        d.select(std::initializer_list<int>());
        for (int i : r.before)
            d.nodes[size_t(i)]->selected = 1;
        d.manager.RebuildSelectionFromFlags();
        std::vector<QRect> repaint;
        CConfigNode* hit = d.manager.HitTestDown(r.at, r.shift, {}, &repaint);
        EXPECT_EQ(hit, r.hit < 0 ? nullptr : d.nodes[size_t(r.hit)]) << r.name;
        EXPECT_EQ(d.selected(), r.after) << r.name;
        EXPECT_EQ(d.selectionOrder(), r.after) << r.name;
        EXPECT_EQ(repaint.size(), r.repainted) << r.name;
    }
}

TEST(DiagramSelection, RubberBandAndRightButton)
{
    {
        Diagram d(3);
        d.select({0});
        // A band drawn from bottom right to top left over the corners of nodes 1 and 2.
        d.manager.SelectInRect({330, 20, 200, 0}, false, {}, nullptr);
        EXPECT_EQ(d.selected(), (std::vector<int>{1, 2}));
        // With Shift the band toggles each node it catches, so 0 is added and 1 is removed.
        d.manager.SelectInRect({0, 0, 230, 20}, true, {}, nullptr);  // toggles 0 and 1
        EXPECT_EQ(d.selected(), (std::vector<int>{0, 2}));
    }
    {
        Diagram d(3);
        d.select({0, 2});
        // Right-clicking a selected node keeps the whole selection. Right-clicking an unselected
        // node selects it alone, and right-clicking empty space clears all.
        EXPECT_EQ(d.manager.HitTestRight({250, 50}, {}, nullptr), d.nodes[2]);
        EXPECT_EQ(d.selected(), (std::vector<int>{0, 2}));  // a selected node keeps the selection
        EXPECT_EQ(d.manager.HitTestRight({150, 50}, {}, nullptr), d.nodes[1]);
        EXPECT_EQ(d.selected(), (std::vector<int>{1}));
        EXPECT_EQ(d.manager.HitTestRight({130, 400}, {}, nullptr), nullptr);
        EXPECT_TRUE(d.selected().empty());
    }
}

TEST(DiagramSelection, RepaintAreasCoverTheScaledHighlight)
{
    struct Row {
        ViewMapping view;
        int grow;
        QRect area;
    };
    // The cell (40, 10, 120, 170); its highlight reaches 6 beyond left and right, 4 above and below.
    for (const Row& r : {Row{{1.0, {}}, 2, QRect(QPoint(34, 6), QPoint(127, 175))},
                         Row{{1.0, {10, 20}}, 2, QRect(QPoint(24, -14), QPoint(117, 155))},
                         Row{{1.0, {}}, 0, QRect(QPoint(34, 6), QPoint(125, 173))},
                         Row{{1.5, {}}, 2, QRect(QPoint(51, 9), QPoint(191, 263))},
                         Row{{1.25, {5, 0}}, 0, QRect(QPoint(37, 7), QPoint(152, 217))}})
        EXPECT_EQ(HighlightArea({40, 10, 120, 170}, r.grow, r.view), r.area) << r.view.scale;

    Diagram d(2);
    std::vector<QRect> repaint;
    // In a two-node diagram with nothing selected, a click on node 1 changes only that node, so
    // one area is repainted, with grow 2.
    d.manager.HitTestDown({150, 50}, false, {1.0, {0, 0}}, &repaint);
    ASSERT_EQ(repaint.size(), 1u);
    EXPECT_EQ(repaint[0], HighlightArea(d.nodes[1]->cell, 2, {}));
}

TEST(DiagramLayout, ByAddressDrawsInMacOrderWithoutGaps)
{
    FakeLibrary library;
    CConfigManager manager(&library);
    std::vector<CConfigNode*> byTime;
    // The nodes are created in the MAC order 7, 2, 40, so creation order and address order differ.
    for (int mac : {7, 2, 40}) {
        CConfigNode* n = manager.AppendNode(manager.CreateNode(kNodeSlave));
        n->macId = mac;
        byTime.push_back(n);
    }
    manager.RebuildAddressIndex();
    manager.LayOut({0, 0, 1000, 700});
    // With the default display order the cells follow creation order, so MAC id 7 takes the first
    // cell.
    EXPECT_EQ(byTime[0]->cell.left, 40);
    EXPECT_EQ(byTime[1]->cell.left, 140);
    // Display order 1 sorts by MAC id and packs the cells with no gaps, so MAC id 40 takes the
    // third cell at 240 rather than a position set by its address.
    manager.displayOrder = 1;
    EXPECT_EQ(manager.DisplayOrderNodes(), (std::vector<CConfigNode*>{byTime[1], byTime[0], byTime[2]}));
    manager.LayOut({0, 0, 1000, 700});
    EXPECT_EQ(byTime[1]->cell.left, 40);
    EXPECT_EQ(byTime[0]->cell.left, 140);
    EXPECT_EQ(byTime[2]->cell.left, 240);
}

}  // namespace
