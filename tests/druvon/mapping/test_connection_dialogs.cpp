// The I/O connection settings dialogs as a user fills them in (typed values, OK, the messages
// and where the focus goes), and the I/O Data page of a slave.
#include "druvon/eds/eds_parser.h"
#include "druvon/model/node_records.h"
#include "druvon/properties/io_map_dialogs.h"
#include "druvon/properties/io_param_setting.h"
#include "druvon/mapping/mapping_rules.h"
#include "druvon/properties/property_io.h"
#include "mapping_fixture.h"
#include "scan_list_fixture.h"
#include "platform/core/texts.h"
#include "support/screens.h"
#include "support/scripted_prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

using drive::PressOk;

namespace {


QSpinBox* Field(QDialog& d, const char* name)
{
    // findChild returns null when no spin box carries that object name, and callers dereference
    // the result at once, so every name used in these tests must match the dialog's own object
    // names.
    return d.findChild<QSpinBox*>(QLatin1String(name));
}

// Types a value into a spin field as a user would: select what is there, type, leave the field.
void Type(QSpinBox* field, const QString& text)
{
    // Focus comes first so the key clicks reach this field. Select-all makes the typed text
    // replace the current value rather than add to it. The Tab moves focus away, which makes the
    // spin box take the typed text as its value before OK is pressed.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

}  // namespace

// Qt Test runs each private slot as a test case. paramSettingChecks_data feeds its rows to
// paramSettingChecks, one run per row.
class ConnectionDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any test, so every window title, label and message compared below comes
    // from the loaded string table.
    void initTestCase() { plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS)); }

    void paramSettingShowsTheEntry()
    {
        // changeOfState 0 makes the entry cyclic. So the rate field must show sendRate 1000, not
        // heartbeatRate 250, and the cyclic radio button must be the checked one.
        tagSCANNODEINFO e = ParamEntry(0);
        e.pollingCycle = 1;
        // The second argument supplies the EDS version of the entry. The later tests show the
        // dialog calls it for Restore and for the size question asked on OK.
        CIOParamSetting d(e, [] { return ParamEntry(); });
        QCOMPARE(d.windowTitle(), QStringLiteral("I/O parameter settings"));
        QCOMPARE(Field(d, "pollInput")->value(), 4);
        QCOMPARE(Field(d, "cosInput")->value(), 2);
        QCOMPARE(Field(d, "rate")->value(), 1000);  // the send rate of a cyclic entry
        QVERIFY(d.findChild<QRadioButton*>(QStringLiteral("cyclicChoice"))->isChecked());
        // A pollingCycle of 1 is shown as the text "Backstage".
        QCOMPARE(d.findChild<QComboBox*>(QStringLiteral("pollingCycle"))->currentText(), QStringLiteral("Backstage"));
        // What the device fixes cannot be changed.
        for (const char* fixed : {"strobeAllowed", "pollingCycle", "cosChoice", "cyclicChoice", "cosOutput", "rate",
                                  "advanced"})
            QVERIFY2(!d.findChild<QWidget*>(QLatin1String(fixed))->isEnabled(), fixed);
        // Restore stays enabled even though so much else is fixed.
        QVERIFY(d.findChild<QPushButton*>(QStringLiteral("restore"))->isEnabled());
        // Switching poll off closes its sizes.
        QTest::mouseClick(d.findChild<QCheckBox*>(QStringLiteral("pollAllowed")), Qt::LeftButton);
        QVERIFY(!Field(d, "pollInput")->isEnabled());
        QVERIFY(!Field(d, "pollOutput")->isEnabled());
        // Sizing to the size hint before showing makes the kept picture and the text-fit check use
        // the dialog's natural layout.
        d.resize(d.sizeHint());
        d.show();
        screens::keep(&d, "mapping_io_parameters");
        screens::textsFit(&d);
    }

    // Columns: the field typed into and its text; which connection gets a byte-exchange setting
    // (-1 for none) and the value; the entry's changeOfState; and the expected refusal message and
    // focused field. An empty message means OK must succeed.
    void paramSettingChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("exchangeIndex");
        QTest::addColumn<int>("exchange");
        QTest::addColumn<uint8_t>("changeOfState");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // 128 is the top of the polled input range and passes; 129 on the next row is refused.
        QTest::newRow("poll input 128") << "pollInput" << "128" << -1 << 0 << uint8_t(1) << QString() << QString();
        QTest::newRow("poll input 129") << "pollInput" << "129" << -1 << 0 << uint8_t(1)
                                        << "The polled input size should be between 0 and 128!" << "pollInput";
        QTest::newRow("poll output 113") << "pollOutput" << "113" << -1 << 0 << uint8_t(1)
                                         << "The polled output size should be between 0 and 112!" << "pollOutput";
        QTest::newRow("change of state 15") << "cosInput" << "15" << -1 << 0 << uint8_t(1)
                                            << "The input size of the status change should be between 0 and 14!"
                                            << "cosInput";
        // The 0..14 limit applies only when changeOfState is 1, so a cyclic entry accepts 15.
        QTest::newRow("cyclic 15") << "cosInput" << "15" << -1 << 0 << uint8_t(0) << QString() << QString();
        // Exchange 1 needs an even byte count: 5 is refused, while 6 on the next row passes.
        QTest::newRow("two-byte poll output 5")
            << "pollOutput" << "5" << int(kPollOutput) << 1 << uint8_t(1)
            << "Poll output: When the byte is exchanged for two-byte exchange, the number of bytes must be an integer "
               "multiple of 2!"
            << "pollOutput";
        QTest::newRow("two-byte poll output 6") << "pollOutput" << "6" << int(kPollOutput) << 1 << uint8_t(1)
                                                << QString() << QString();
        // Exchange 2 needs a multiple of 4, so 6 is refused here even though it would pass with
        // exchange 1.
        QTest::newRow("four-byte poll input 6")
            << "pollInput" << "6" << int(kPollInput) << 2 << uint8_t(1)
            << "Poll input: When the byte is exchanged for four-byte exchange, the number of bytes must be an integer "
               "multiple of 4!"
            << "pollInput";
    }

    void paramSettingChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, exchangeIndex);
        QFETCH(int, exchange);
        QFETCH(uint8_t, changeOfState);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        tagSCANNODEINFO e = ParamEntry(changeOfState);
        // Set on the entry before construction, so the dialog opens with this exchange already
        // chosen.
        if (exchangeIndex >= 0)
            e.connections[exchangeIndex].byteExchange = exchange;
        ScriptedPrompts prompts;
        // The EDS supplier returns this same entry. Every accepted row therefore differs from the
        // EDS only by the typed size (for example poll input 4 against 128), and exactly one
        // question is expected.
        CIOParamSetting d(e, [&e] { return e; });
        d.show();
        // The window must be exposed before Type sets focus and sends keys, otherwise the clicks
        // may not land in the field.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        Type(Field(d, qPrintable(field)), typed);
        const bool accepted = PressOk(d);
        if (message.isEmpty()) {
            // The size differs from the EDS file's: the question comes, and Yes takes it.
            QVERIFY(accepted);
            QCOMPARE(prompts.messages.size(), 1);
            QCOMPARE(prompts.messages[0].caption, QStringLiteral("Warning"));
            QCOMPARE(prompts.messages[0].buttons, plat::Buttons::YesNo);
            // The pointer to member picks the value that matches the field. For the row "cyclic
            // 15" it compares cosInputSize with 15.
            QCOMPARE(d.values.*(field == "pollInput"    ? &IoParamValues::pollInputSize
                                : field == "pollOutput" ? &IoParamValues::pollOutputSize
                                                        : &IoParamValues::cosInputSize),
                     typed.toInt());
        } else {
            // A refusal keeps the dialog open, shows only the expected message, and moves focus to
            // the field at fault.
            QVERIFY(!accepted);
            QCOMPARE(prompts.texts(), QStringList({message}));
            QCOMPARE(QApplication::focusWidget(), Field(d, qPrintable(focus)));
        }
    }

    void paramSettingEdsQuestionNoKeepsItOpen()
    {
        const tagSCANNODEINFO e = ParamEntry();
        ScriptedPrompts prompts;
        // The queued IDNO answers the first prompt, which is the size question.
        prompts.messageAnswers.push_back(plat::IDNO);
        CIOParamSetting d(e, [&e] { return e; });
        // Only "Use output bit" changed: the question still comes.
        d.findChild<QCheckBox*>(QStringLiteral("useOutputBit"))->setChecked(true);
        QVERIFY(!PressOk(d));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.texts()[0].startsWith(
            QStringLiteral("The I/O connection size you entered is different from the specified size")));
        // Without a change nothing is asked, and the rate goes back where it came from.
        d.findChild<QCheckBox*>(QStringLiteral("useOutputBit"))->setChecked(false);
        // With no difference from the EDS entry, OK asks nothing, so the count stays at the single
        // earlier message.
        QVERIFY(PressOk(d));
        QCOMPARE(prompts.messages.size(), 1);
        // The values hold what ParamEntry gave: change of state 1 and heartbeat 250.
        QCOMPARE(d.values.changeOfState, uint8_t(1));
        QCOMPARE(d.values.heartbeatRate, 250);
    }

    void paramSettingRestoreTakesTheEdsSizes()
    {
        // The entry says 20 bytes of poll input; the EDS copy is cyclic with send rate 700.
        tagSCANNODEINFO e = ParamEntry();
        e.connections[kPollInput].length = 20;
        tagSCANNODEINFO eds = ParamEntry(0);
        eds.sendRate = 700;
        CIOParamSetting d(e, [&eds] { return eds; });
        QCOMPARE(Field(d, "pollInput")->value(), 20);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("restore")), Qt::LeftButton);
        // Restore copies from the EDS supplier, not from the entry. Poll input drops from 20 to 4,
        // the rate becomes 700, and the cyclic choice is selected.
        QCOMPARE(Field(d, "pollInput")->value(), 4);
        QCOMPARE(Field(d, "rate")->value(), 700);
        QVERIFY(d.findChild<QRadioButton*>(QStringLiteral("cyclicChoice"))->isChecked());
        // The entry itself is not touched.
        QCOMPARE(e.connections[kPollInput].length, 20);
    }

    void advancedShowsAlignmentUnits()
    {
        IoConnection c{};
        c.mapped = 1;
        c.table = 1;
        c.start = 7;
        c.length = 6;
        c.bitOffset = 3;
        // The first two arguments are the slave and the master, shown as "mac  name". kAlignWord
        // makes the memory fields count in words.
        CIOMapAdvanced d({5, QStringLiteral("Valve Block"), {}}, {0, QStringLiteral("Test Gateway"), {}}, c, kAlignWord,
                         kKindPoll);
        QCOMPARE(d.windowTitle(), QStringLiteral("Advanced I/O Mapping Settings"));
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("unit"))->text(), QStringLiteral("Word:"));
        // Stored byte 7 is shown as word 4, and after OK it is written back as byte 8 (4 × 2). Bit
        // 3 is kept, with a word's range of 0..15.
        QCOMPARE(Field(d, "memoryByte")->value(), 4);
        QCOMPARE(Field(d, "memoryBit")->value(), 3);
        QCOMPARE(Field(d, "memoryBit")->maximum(), 15);
        QVERIFY(!Field(d, "memoryBit")->isEnabled());
        QCOMPARE(d.findChild<QComboBox*>(QStringLiteral("message"))->currentText(), QStringLiteral("Polled"));
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("slaveName"))->text(), QStringLiteral("5  Valve Block"));
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("masterName"))->text(), QStringLiteral("0  Test Gateway"));
        d.show();
        screens::keep(&d, "mapping_advanced");
        screens::textsFit(&d);

        // Four-byte exchange of six bytes is refused; two-byte exchange passes.
        ScriptedPrompts prompts;
        // Index 2 asks for four-byte exchange. The connection has 6 bytes, which is not a multiple
        // of 4, so OK is refused. Index 1, two-byte exchange, accepts 6.
        d.findChild<QComboBox*>(QStringLiteral("byteSwap"))->setCurrentIndex(2);
        QVERIFY(!PressOk(d));
        QCOMPARE(prompts.texts(), QStringList({"When the byte is exchanged for four-byte exchange, the number of bytes "
                                               "must be an integer multiple of 4!"}));
        d.findChild<QComboBox*>(QStringLiteral("byteSwap"))->setCurrentIndex(1);
        QVERIFY(PressOk(d));
        QCOMPARE(d.startByte, 8);
        QCOMPARE(d.bitOffset, 3);
        QCOMPARE(d.table, 1);
        QCOMPARE(d.byteExchange, 1);
    }

    // Opening the dialog on an unplaced connection changes nothing of it, even on Cancel.
    void advancedLeavesAnUnplacedConnectionAlone()
    {
        IoConnection c{};
        c.start = 9;
        c.bitOffset = 2;
        c.byteExchange = 1;
        c.length = 2;
        // The byte-wise memcmp at the end catches a write to any field of the connection, not only
        // the four set here.
        const IoConnection before = c;
        {
            CIOMapAdvanced d({1, {}, {}}, {0, {}, {}}, c, kAlignByte, kKindCos);
            QVERIFY(!Field(d, "memoryByte")->isEnabled());
            QVERIFY(!d.findChild<QComboBox*>(QStringLiteral("memory"))->isEnabled());
            // An unplaced connection shows byte 0, not its stored start of 9.
            QCOMPARE(Field(d, "memoryByte")->value(), 0);
            d.reject();
        }
        QCOMPARE(std::memcmp(&c, &before, sizeof c), 0);
    }

    void optionDialog()
    {
        // kAlignWord appears as the align2 button checked.
        CIOMapOpinion d(kAlignWord, 0);
        QCOMPARE(d.windowTitle(), QStringLiteral("I/O Mapping Options"));
        QVERIFY(d.findChild<QRadioButton*>(QStringLiteral("align2"))->isChecked());
        QVERIFY(!d.findChild<QCheckBox*>(QStringLiteral("skipUseless"))->isEnabled());
        d.show();
        screens::keep(&d, "mapping_options");
        screens::textsFit(&d);
        // Choosing align1 and pressing OK turns the result into kAlignByte.
        QTest::mouseClick(d.findChild<QRadioButton*>(QStringLiteral("align1")), Qt::LeftButton);
        QVERIFY(PressOk(d));
        QCOMPARE(d.alignment, int(kAlignByte));
    }

    void ioDataPageListsTheEdsConnections()
    {
        CEDSPraser parser;
        // Two kinds are declared. Each Input/Output line lands under the kind row the expected
        // list below shows: Input1 and Output1 under Polled, Output2 under Cyclic.
        parser.SetText(MakeEdsText("[IO_Info]\n"
                                   "Default = 0x0009;\n"
                                   "PollInfo = 0x0001, 1, 1;\n"
                                   "CyclicInfo = 0x0008, 0, 2;\n"
                                   "Input1 = 4, 0, 0x0001, \"Status word\", 0, \"\", \"\";\n"
                                   "Output1 = 2, 0, 0x0001, \"Command word\", 0, \"\", \"\";\n"
                                   "Output2 = 6, 0, 0x0008, \"Setpoints\", 0, \"\", \"\";\n"));
        QVERIFY(parser.Tokenize());
        CConfigNode node;
        node.macId = 9;
        CPropertyIO page;
        page.SetNode(&node, &parser);
        QList<QPair<int, QString>> opened;
        // The callbacks stand in for opening live data windows and record the node's macId with
        // the kind each button passes.
        page.openLiveInput = [&opened](int mac, const char* kind) { opened.append({mac, QLatin1String(kind)}); };
        page.openLiveOutput = [&opened](int mac) { opened.append({mac, QStringLiteral("output")}); };
        page.resize(460, 300);
        page.show();
        QTreeWidget* list = page.List();
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Message Type"));
        QStringList rows;
        // Each row is flattened to "col0|col1|col2" so that the whole tree compares as one list.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1) + "|" +
                        list->topLevelItem(i)->text(2);
        // A kind with only an output gets its own kind row before "--Output".
        QCOMPARE(rows, QStringList({"Polled||", "--Input|4-Bytes|Status word", "--Output|2-Bytes|Command word",
                                    "Cyclic||", "--Output|6-Bytes|Setpoints"}));
        screens::keep(&page, "mapping_io_data");
        screens::textsFit(&page);
        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("polledInput")), Qt::LeftButton);
        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("cosInput")), Qt::LeftButton);
        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("polledOutput")), Qt::LeftButton);
        // Every button reports the node's macId 9. The cosInput button passes "Cos", and the
        // output button passes no kind.
        QCOMPARE(opened, (QList<QPair<int, QString>>{{9, "Polled"}, {9, "Cos"}, {9, "output"}}));
    }

    void ioDataPageStaysEmptyOnABadEds()
    {
        CEDSPraser parser;
        // Default has no value. The test does not check whether Tokenize succeeds: either way the
        // page must show no rows and still count as initialised.
        parser.SetText(MakeEdsText("[IO_Info]\nDefault = ;\n"));
        parser.Tokenize();
        CConfigNode node;
        CPropertyIO page;
        page.SetNode(&node, &parser);
        page.show();
        QCOMPARE(page.List()->topLevelItemCount(), 0);
        QVERIFY(page.IsInitialised());
    }
};

QTEST_MAIN(ConnectionDialogsTest)
#include "test_connection_dialogs.moc"
