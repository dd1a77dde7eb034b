// The Input and Output pages and the I/O table display hosted on a gateway of a network
// document: what they list and draw, Map, Unmap, Start, Advanced and Option, driven by clicks
// and keys; and a new user's first session, looked at in screenshots.
#include "mapping_fixture.h"

#include "druvon/properties/io_disp_wnd.h"
#include "druvon/properties/io_map_dialogs.h"
#include "druvon/properties/mapping_widgets.h"
#include "platform/core/texts.h"
#include "support/screens.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>

using namespace drive;

namespace {

// A point inside the display's block of a connection, clear of its text: near the left end of
// its first row part, in viewport pixels.
QPoint BlockPoint(CIODispWnd* display, const IoConnection& c)
{
    IoTableGeometry g;
    g.clientWidth = display->viewport()->width();
    g.rows = display->Rows();
    g.bytesPerRow = display->BytesPerRow();
    const IoTableRect r = g.RunRects(int64_t(c.start) * 8, int64_t(c.length) * 8, 80).front();
    return QPoint(int(r.left) + 4, int((r.top + r.bottom) / 2) - display->verticalScrollBar()->value());
}

void TypeStart(QWidget* page, const QString& text)
{
    auto* start = page->findChild<QLineEdit*>(QStringLiteral("start"));
    start->selectAll();
    QTest::keyClicks(start, text);
}

}  // namespace

class MappingPagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS)); }

    // A new user adds three slaves of different sizes, looks at where their data land, moves
    // one by Start, unmaps it and maps it again.
    void firstSession()
    {
        MappingFixture f(kThreeSlaves);
        HostedPages pages(f);
        QTreeWidget* available = List(pages.scanList, "availableList");
        ClickRow(available, 0);
        screens::keep(&pages.tabs, "mapping_scan_list_candidates");
        ListFits(available);
        Click(pages.scanList, "addOne");
        Click(pages.scanList, "addAll");
        ClickRow(List(pages.scanList, "scanList"), 1);
        screens::keep(&pages.tabs, "mapping_scan_list");
        screens::textsFit(pages.scanList);
        ListFits(List(pages.scanList, "scanList"));

        pages.tabs.setCurrentWidget(pages.input);
        QTreeWidget* inputs = List(pages.input, "connectionList");
        QCOMPARE(Column(inputs, 0), QStringList({"5  Valve Block", "7  Analog Module", "7  Analog Module",
                                                 "12  Photo Sensor", "12  Photo Sensor"}));
        QCOMPARE(Column(inputs, 1), QStringList({"Polled", "Polled", "CosCy", "Strobed", "Polled"}));
        QCOMPARE(Column(inputs, 2), QStringList({"2 Bytes", "8 Bytes", "4 Bytes", "1 Bytes", "1 Bytes"}));
        QCOMPARE(Column(inputs, 3), QStringList({"MI:1.0.0", "MI:1.1.0", "MI:1.5.0", "MI:1.7.0", "MI:1.7.1"}));
        // The display shows the M File table: 256 rows of two bytes.
        CIODispWnd* display = pages.input->Display();
        QCOMPARE(display->Table(), 1);
        QCOMPARE(display->Rows(), 256);
        QCOMPARE(display->BytesPerRow(), 2);
        screens::keep(&pages.tabs, "mapping_input");
        screens::textsFit(pages.input);
        ListFits(inputs);

        // Select the Analog Module's poll input: its block is marked.
        ClickRow(inputs, 1);
        tagSCANNODEINFO* analog = f.working[7];
        IoConnection& poll = analog->connections[kPollInput];
        QCOMPARE(poll.marked, uint8_t(1));
        QCOMPARE(analog->connections[kCosInput].marked, uint8_t(0));

        // Move it by Start: release it, type 10 (2-byte units) and map it: byte 20.
        Click(pages.input, "unmap");
        QCOMPARE(inputs->topLevelItem(1)->text(3), QStringLiteral("No"));
        QCOMPARE(poll.mapped, uint8_t(0));
        TypeStart(pages.input, QStringLiteral("10"));
        Click(pages.input, "map");
        QCOMPARE(inputs->topLevelItem(1)->text(3), QStringLiteral("MI:1.10.0"));
        QCOMPARE(poll.start, 20);
        QCOMPARE(poll.table, uint8_t(1));
        screens::keep(&pages.tabs, "mapping_input_moved");

        // Unmap and map again from Start 0: the first free run of eight bytes is back at byte 2.
        Click(pages.input, "unmap");
        TypeStart(pages.input, QStringLiteral("0"));
        Click(pages.input, "map");
        QCOMPARE(inputs->topLevelItem(1)->text(3), QStringLiteral("MI:1.1.0"));
        QCOMPARE(poll.start, 2);

        pages.tabs.setCurrentWidget(pages.output);
        QTreeWidget* outputs = List(pages.output, "connectionList");
        QCOMPARE(Column(outputs, 0), QStringList({"5  Valve Block", "7  Analog Module"}));
        QCOMPARE(Column(outputs, 3), QStringList({"MO:1.0.0", "MO:1.5.0"}));
        ClickRow(outputs, 1);
        screens::keep(&pages.tabs, "mapping_output");
        screens::textsFit(pages.output);
        ListFits(outputs);

        // Nothing of this reached the master yet: the window commits on OK.
        for (int mac = 0; mac < kMacSlots; ++mac)
            QVERIFY(!f.master->scanList[size_t(mac)]);
    }

    void discreteTableShowsTheReservedBytes()
    {
        MappingFixture f(kThreeSlaves);
        HostedPages pages(f);
        pages.tabs.setCurrentWidget(pages.input);
        auto* table = pages.input->findChild<QComboBox*>(QStringLiteral("bufferMemory"));
        table->setCurrentIndex(0);
        CIODispWnd* display = pages.input->Display();
        QCOMPARE(display->Rows(), 32);
        QCOMPARE(pages.input->tableChoice, 0);
        QTest::qWait(1);
        const QImage picture = display->viewport()->grab().toImage();
        // Row 0 is the reserved block; row 1 is free (white); the label column is grey.
        const int w = display->viewport()->width();
        QCOMPARE(picture.pixelColor(w - 20, 22 + 5), QColor(198, 214, 239));
        QCOMPARE(picture.pixelColor(90, 22 + 5), QColor(198, 214, 239));
        QCOMPARE(picture.pixelColor(w - 20, 42 + 10), QColor(Qt::white));
        QCOMPARE(picture.pixelColor(70, 62 + 10), QColor(240, 240, 240));
        screens::keep(display, "mapping_discrete_table");
    }

    void clickingABlockSelectsItsRow()
    {
        MappingFixture f(kThreeSlaves);
        HostedPages pages(f);
        QTreeWidget* inputs = pages.AddAllAndShow(pages.input);
        CIODispWnd* display = pages.input->Display();
        QSignalSpy pressed(display, &CIODispWnd::connectionPressed);
        QSignalSpy doubled(display, &CIODispWnd::connectionDoubleClicked);

        IoConnection& cos = f.working[7]->connections[kCosInput];
        QTest::mouseClick(display->viewport(), Qt::LeftButton, {}, BlockPoint(display, cos));
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(FirstSelectedRow(inputs), inputs->topLevelItem(2));
        QCOMPARE(cos.marked, uint8_t(1));
        QTest::qWait(1);
        const QImage marked = display->viewport()->grab().toImage();
        QCOMPARE(marked.pixelColor(BlockPoint(display, cos)), QColor(48, 106, 197));

        // The label column, the header band and an empty area pick nothing.
        QTest::mouseClick(display->viewport(), Qt::LeftButton, {}, QPoint(40, 100));
        QTest::mouseClick(display->viewport(), Qt::LeftButton, {}, QPoint(200, 10));
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(cos.marked, uint8_t(1));
        // A press on an empty area of the table clears the marks; a double click there sends nothing.
        const QPoint empty(display->viewport()->width() - 10, 300);
        QTest::mouseClick(display->viewport(), Qt::LeftButton, {}, empty);
        QCOMPARE(cos.marked, uint8_t(0));
        QTest::mouseDClick(display->viewport(), Qt::LeftButton, {}, empty);
        QCOMPARE(doubled.size(), 0);
        QCOMPARE(pressed.size(), 1);

        // A double click on a block opens the advanced dialog for it.
        f.prompts.dialogHandlers.push_back([](QDialog&) { return int(plat::IDCANCEL); });
        QTest::mouseClick(display->viewport(), Qt::LeftButton, {}, BlockPoint(display, cos));
        QTest::mouseDClick(display->viewport(), Qt::LeftButton, {}, BlockPoint(display, cos));
        QCOMPARE(doubled.size(), 1);
        QCOMPARE(f.prompts.dialogTitles, QStringList({"Advanced I/O Mapping Settings"}));
    }

    void sameGeometryKeepsTheScrollPosition()
    {
        MappingFixture f(kThreeSlaves);
        HostedPages pages(f);
        pages.tabs.setCurrentWidget(pages.input);
        CIODispWnd* display = pages.input->Display();
        display->verticalScrollBar()->setValue(300);
        display->SetTableGeometry(1, 256, 2);
        QCOMPARE(display->verticalScrollBar()->value(), 300);
        QTest::keyClick(display, Qt::Key_Down);
        QWheelEvent wheel(QPointF(200, 200), display->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(display->viewport(), &wheel);
        QCOMPARE(display->verticalScrollBar()->value(), 326);  // 6 for the key, 20 for the wheel
        display->SetTableGeometry(0, 32, 2);
        QCOMPARE(display->verticalScrollBar()->value(), 0);
    }

    // Unmap releases every selected placed row, also when an unplaced one is selected above it.
    void unmapPassesOverUnplacedRows()
    {
        MappingFixture f(kThreeSlaves);
        HostedPages pages(f);
        QTreeWidget* inputs = pages.AddAllAndShow(pages.input);
        ClickRow(inputs, 0);
        Click(pages.input, "unmap");
        // An unplaced row alone: nothing to move by hand, and a double click opens nothing.
        QVERIFY(!pages.input->findChild<QPushButton*>(QStringLiteral("advanced"))->isEnabled());
        QTest::mouseDClick(inputs->viewport(), Qt::LeftButton, {}, inputs->visualItemRect(inputs->topLevelItem(0)).center());
        QVERIFY(f.prompts.dialogTitles.isEmpty());
        ClickRow(inputs, 0);
        ClickRow(inputs, 2, Qt::ControlModifier);
        QVERIFY(WaitForRefresh(pages.input));
        QVERIFY(pages.input->findChild<QPushButton*>(QStringLiteral("map"))->isEnabled());
        QVERIFY(!pages.input->findChild<QPushButton*>(QStringLiteral("advanced"))->isEnabled());
        Click(pages.input, "unmap");
        QCOMPARE(Column(inputs, 3), QStringList({"No", "MI:1.1.0", "No", "MI:1.7.0", "MI:1.7.1"}));
        const IoConnection& cos = f.working[7]->connections[kCosInput];
        QCOMPARE(cos.start, 0);
        QCOMPARE(cos.table, uint8_t(0));
        QCOMPARE(cos.bitOffset, 0);
    }

    void mapRefusesAStartOutOfRange()
    {
        MappingFixture f(kThreeSlaves);
        HostedPages pages(f);
        QTreeWidget* inputs = pages.AddAllAndShow(pages.input);
        ClickRow(inputs, 0);
        Click(pages.input, "unmap");
        inputs->clearSelection();
        TypeStart(pages.input, QStringLiteral("3x"));
        ClickRow(inputs, 0);
        Click(pages.input, "map");
        QCOMPARE(f.prompts.texts(), QStringList({"Please enter an integer between 0 and 244."}));
        QCOMPARE(inputs->topLevelItem(0)->text(3), QStringLiteral("No"));
        // A number beyond the range typed while a row is selected becomes that row's place, in
        // the field's 2-byte units.
        ClickRow(inputs, 2);
        TypeStart(pages.input, QStringLiteral("250"));
        QCOMPARE(pages.input->findChild<QLineEdit*>(QStringLiteral("start"))->text(), QStringLiteral("5"));
    }

    void mapFallsBackToTheOtherTable()
    {
        MappingFixture f(kThreeSlaves);
        HostedPages pages(f);
        QTreeWidget* inputs = pages.AddAllAndShow(pages.input);
        // Fill the whole M File table with a stand-in entry.
        tagSCANNODEINFO filler{};
        filler.macId = 40;
        filler.pollAllowed = 1;
        filler.connections[kPollInput] = IoConnection{1, {}, 0, 0, 512, 1, {}, 0, 0, {}};
        f.working[40] = &filler;
        ClickRow(inputs, 1);  // 8 bytes
        Click(pages.input, "unmap");
        TypeStart(pages.input, QStringLiteral("0"));
        Click(pages.input, "map");
        // Discrete from byte 0: behind the two reserved bytes; the combo and display follow.
        QCOMPARE(inputs->topLevelItem(1)->text(3), QStringLiteral("I:1.1.0"));
        QCOMPARE(pages.input->findChild<QComboBox*>(QStringLiteral("bufferMemory"))->currentIndex(), 0);
        QCOMPARE(pages.input->Display()->Table(), 0);
        f.working[40] = nullptr;
    }

    void advancedPlacesByHand()
    {
        MappingFixture f(kThreeSlaves);
        f.master->inputAlignment = kAlignWord;
        HostedPages pages(f);
        QTreeWidget* inputs = pages.AddAllAndShow(pages.input);
        IoConnection& cos = f.working[7]->connections[kCosInput];
        ClickRow(inputs, 2);

        // A start that is taken: the question, and No keeps the old place.
        f.prompts.dialogHandlers.push_back([](QDialog& d) {
            d.findChild<QSpinBox*>(QStringLiteral("memoryByte"))->setValue(0);
            return PressOk(d) ? int(plat::IDOK) : int(plat::IDCANCEL);
        });
        f.prompts.messageAnswers.push_back(plat::IDNO);
        const int before = cos.start;
        Click(pages.input, "advanced");
        QCOMPARE(f.prompts.texts(),
                 QStringList({"The mapping failed, the starting position has been assigned to other sites' I/O.\n "
                              "Whether to reset the parameters and map!"}));
        QCOMPARE(f.prompts.messages[0].caption, QStringLiteral("Warning"));
        QCOMPARE(cos.mapped, uint8_t(1));
        QCOMPARE(cos.start, before);

        // Past the end, Yes, then a free word in the Discrete table with two-byte exchange.
        f.prompts.messages.clear();
        f.prompts.dialogHandlers.push_back([](QDialog& d) {
            d.findChild<QSpinBox*>(QStringLiteral("memoryByte"))->setValue(255);
            return PressOk(d) ? int(plat::IDOK) : int(plat::IDCANCEL);
        });
        f.prompts.dialogHandlers.push_back([](QDialog& d) {
            // Word alignment counts the start in words.
            if (d.findChild<QLabel*>(QStringLiteral("unit"))->text() != QStringLiteral("Word:"))
                return int(plat::IDCANCEL);
            d.findChild<QComboBox*>(QStringLiteral("memory"))->setCurrentIndex(0);
            d.findChild<QSpinBox*>(QStringLiteral("memoryByte"))->setValue(4);
            d.findChild<QComboBox*>(QStringLiteral("byteSwap"))->setCurrentIndex(1);
            return PressOk(d) ? int(plat::IDOK) : int(plat::IDCANCEL);
        });
        f.prompts.messageAnswers.push_back(plat::IDYES);
        Click(pages.input, "advanced");
        QCOMPARE(f.prompts.texts(), QStringList({"The mapping failed, the buffer space is insufficient.\n Whether to "
                                                 "reset the parameters and map!"}));
        QCOMPARE(cos.table, uint8_t(0));
        QCOMPARE(cos.start, 8);
        QCOMPARE(cos.byteExchange, 1);
        QCOMPARE(inputs->topLevelItem(2)->text(3), QStringLiteral("I:1.4.0"));
        QCOMPARE(pages.input->Display()->Table(), 0);
        screens::keep(&pages.tabs, "mapping_input_discrete");
    }

    void optionUpdatesTheAutomaticPlacement()
    {
        MappingFixture f(kThreeSlaves);
        f.AddNode(f.Register("Odd Block", 0x105, false, 6, EdsText("Odd Block", 0x3, 1, 0, 1, 2, 0, 0)), 30);
        HostedPages pages(f, HostedPages::kOutputTab);  // the Scan List page not shown yet
        QString offered;
        f.prompts.dialogHandlers.push_back([&offered](QDialog& d) {
            for (int i = 0; i < 4; ++i) {
                auto* radio = d.findChild<QRadioButton*>(QStringLiteral("align%1").arg(i));
                offered += radio->isEnabled() ? (radio->isChecked() ? u'*' : u'+') : u'-';
            }
            d.findChild<QRadioButton*>(QStringLiteral("align2"))->click();
            return PressOk(d) ? int(plat::IDOK) : int(plat::IDCANCEL);
        });
        Click(pages.output, "option");
        // Only byte and word alignment can be chosen; byte is the master's.
        QCOMPARE(offered, QStringLiteral("-*+-"));
        QCOMPARE(pages.output->alignment, int(kAlignWord));
        QCOMPARE(pages.scanList->outputAlignment, int(kAlignWord));
        QCOMPARE(pages.scanList->inputAlignment, int(kAlignByte));
        // The master takes it when the window applies.
        QCOMPARE(f.master->outputAlignment, 1);
        pages.output->StoreTableSettings();
        pages.input->StoreTableSettings();
        QCOMPARE(f.master->outputAlignment, int(kAlignWord));
        QCOMPARE(f.master->inputAlignment, int(kAlignByte));
        // The scan list page places new slaves' outputs on words now: inputs at bytes 0 and 1, the
        // output searched from byte 1 lands on byte 2.
        pages.tabs.setCurrentWidget(pages.scanList);
        Click(pages.scanList, "removeAll");
        QTreeWidget* available = List(pages.scanList, "availableList");
        ClickRow(available, available->topLevelItemCount() - 1);
        QCOMPARE(available->currentItem()->text(0), QStringLiteral("30"));
        Click(pages.scanList, "addOne");
        QCOMPARE(f.working[30]->connections[kPollInput].start, 1);
        QCOMPARE(f.working[30]->connections[kPollOutput].start, 2);
    }

    // The strobe output is listed only when the strobe uses the output bit.
    void strobeOutputListedWithTheOutputBit()
    {
        MappingFixture f(kThreeSlaves);
        f.AddNode(f.Register("Strobe Block", 0x104, false, 5, EdsText("Strobe Block", 0x2, 1, 1, 0, 0, 0, 0)), 20);
        HostedPages pages(f);
        ClickRow(List(pages.scanList, "availableList"), 3);
        Click(pages.scanList, "addOne");
        pages.tabs.setCurrentWidget(pages.output);
        QCOMPARE(List(pages.output, "connectionList")->topLevelItemCount(), 0);
        pages.tabs.setCurrentWidget(pages.input);
        QCOMPARE(Column(List(pages.input, "connectionList"), 1), QStringList({"Strobed"}));
        f.working[20]->strobeUsesOutputBit = 1;
        pages.tabs.setCurrentWidget(pages.output);
        QCOMPARE(Column(List(pages.output, "connectionList"), 1), QStringList({"Strobed"}));
    }

    void selectAllFromTheContextMenu()
    {
        MappingFixture f(kThreeSlaves);
        HostedPages pages(f);
        QTreeWidget* inputs = pages.AddAllAndShow(pages.input);
        pages.input->OnSelectAll();
        QCOMPARE(inputs->selectedItems().size(), 5);
        QVERIFY(WaitForRefresh(pages.input));
        QVERIFY(!pages.input->findChild<QPushButton*>(QStringLiteral("advanced"))->isEnabled());
        QVERIFY(pages.input->findChild<QPushButton*>(QStringLiteral("unmap"))->isEnabled());
        QVERIFY(!pages.input->findChild<QPushButton*>(QStringLiteral("map"))->isEnabled());
    }
};

QTEST_MAIN(MappingPagesTest)
#include "test_mapping_pages.moc"
