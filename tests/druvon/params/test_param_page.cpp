// The Parameter page hosted alone on a slave node, driven by clicks: the list of parameters, the
// buttons by mode, selection and online state, Upload (one or all) and DownLoad through the link,
// Reset, and the two value editors.
#include "params_fixture.h"

#include "druvon/properties/param_editors.h"
#include "druvon/texts.h"
#include "platform/core/pause.h"
#include "platform/core/texts.h"
#include "support/screens.h"
#include "support/scripted_prompts.h"
#include "support/wait_watch.h"
#include "support/hang_guard.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// A handler for the next editor: types into its value field and presses OK.
std::function<int(QDialog&)> TypeAndOk(const QString& text)
{
    // The handler keeps its own copy of the text, so it stays valid after the caller's string is
    // gone. It returns the dialog's result code, so a script can tell whether OK closed the editor
    // or a check kept it open.
    return [text](QDialog& d) {
        auto* field = d.findChild<QLineEdit*>(QStringLiteral("valueField"));
        // Selecting all first makes the typed text replace the shown value instead of being added
        // to it: a shown "25" followed by typed "30" would otherwise read "2530".
        field->selectAll();
        QTest::keyClicks(field, text);
        PressOk(d);
        return d.result();
    };
}

// Clicks at the centre of the row's rectangle. The plain left click selects the row before the
// double click. Both events go to the viewport, because a tree widget's items take their mouse
// events there and not on the widget itself.
void DoubleClickRow(QTreeWidget* list, int row)
{
    const QRect r = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// The drive's first three parameters.
const char kThreeParamsEds[] =
    "[File]\n"
    "DescText = \"Drive\";\n"
    "[Params]\n"
    "Param1 = 0, 6, \"20 0F 24 01 30 01\", 0x0004, 0xC7, 2, \"Ramp time\", \"s\", \"\", 0, 30000, 250, 1, 10, 1, 0,\n"
    "         0, 0, 0, 0, 0;\n"
    "Param2 = 0, 6, \"20 0F 24 02 30 01\", 0x0002, 0xC6, 1, \"Speed step\", \"\", \"\", 1, 3, 2;\n"
    "Param3 = 0, 6, \"20 0F 24 03 30 01\", 0x0010, 0xC4, 4, \"Run counter\", \"\", \"\", 0, 100000000, 1000000;\n"
    "[EnumPar]\n"
    "Param2 = \"Slow\", \"Medium\", \"Fast\";\n";

}  // namespace

class ParamPageTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test. The string table lets plat::Text resolve the message texts
    // compared below. A pause scale of 0.01 shortens the page's pauses so the upload tests run
    // quickly. uploadAllWaitsAfterEveryRead sets whole pauses again for its own run only.
    void initTestCase()
    {
        plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS));
        plat::SetPauseScale(0.01);
    }

    // The default fixture holds six parameters, and each value row shows its value with two spaces
    // before the unit, as "250  s".
    void listShowsEveryParameter()
    {
        ParamsFixture f;
        QTreeWidget* list = f.List();
        QCOMPARE(list->topLevelItemCount(), 6);
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("parameter name"));
        QCOMPARE(list->headerItem()->text(2), QStringLiteral("current value"));
        QCOMPARE(list->topLevelItem(kRampRow)->text(0), QStringLiteral("1"));
        QCOMPARE(list->topLevelItem(kRampRow)->text(1), QStringLiteral("Ramp time"));
        QCOMPARE(f.RowValue(kRampRow), QStringLiteral("250  s"));
        QCOMPARE(f.RowValue(kStepRow), QStringLiteral("Medium"));
        QCOMPARE(f.RowValue(kCounterRow), QStringLiteral("1000000"));
        QCOMPARE(f.RowValue(kGainRow), QStringLiteral("2.500000"));
        // Read-only and writable parameters carry different pictures.
        const auto picture = [&](int row) { return list->topLevelItem(row)->icon(0).pixmap(16).toImage(); };
        // The counter is the read-only row and the ramp a writable one. The gain row must look
        // like the ramp row, so it counts as writable.
        QVERIFY(picture(kCounterRow) != picture(kRampRow));
        QCOMPARE(picture(kGainRow), picture(kRampRow));
        QVERIFY(!f.page->findChild<QLabel*>(QStringLiteral("uploadStatus"))->isVisible());
        // These three buttons are on the page but stay disabled.
        for (const char* unused : {"byGroupButton", "helpButton", "surveillanceButton"})
            QVERIFY2(!f.Button(unused)->isEnabled(), unused);
        screens::keep(&f.window, "params_page");
        screens::textsFit(&f.window);
    }

    // An entry with a single field is not a usable parameter. The page must still open, with no
    // rows.
    void brokenParamsLeaveTheListEmpty()
    {
        ParamsFixture f("[Params]\nParam0 = 0;\n");
        QCOMPARE(f.List()->topLevelItemCount(), 0);
    }

    // The rules in the table are these. Reset is on in single mode whatever the online state or
    // selection, and off in All. Upload needs the link online and either a selected row or All
    // mode. DownLoad needs online, single mode and a selected writable row.
    void buttonStates_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("mode");  // 0 single, 1 All
        QTest::addColumn<int>("row");   // -1 none
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("reset");
        QTest::newRow("offline, nothing selected") << false << 0 << -1 << false << false << true;
        QTest::newRow("offline, a row") << false << 0 << int(kRampRow) << false << false << true;
        QTest::newRow("online, nothing selected") << true << 0 << -1 << false << false << true;
        QTest::newRow("online, a row") << true << 0 << int(kRampRow) << true << true << true;
        QTest::newRow("online, a read-only row") << true << 0 << int(kCounterRow) << true << false << true;
        QTest::newRow("online, All") << true << 1 << int(kRampRow) << true << false << false;
        QTest::newRow("offline, All") << false << 1 << -1 << false << false << false;
    }

    void buttonStates()
    {
        QFETCH(bool, online);
        QFETCH(int, mode);
        QFETCH(int, row);
        // The second argument builds the fixture online or offline, so the online state is fixed
        // before any click.
        ParamsFixture f(kDriveEds, online);
        if (row >= 0)
            f.SelectRow(row);  // the selection alone sets the buttons, before any mode change
        // The mode is set even when it is 0, so the single-mode rows also pass through the mode
        // change.
        f.SetMode(mode);
        QFETCH(bool, upload);
        QFETCH(bool, download);
        QFETCH(bool, reset);
        QCOMPARE(f.Button("uploadButton")->isEnabled(), upload);
        QCOMPARE(f.Button("downloadButton")->isEnabled(), download);
        QCOMPARE(f.Button("resetButton")->isEnabled(), reset);
    }

    void buttonsFollowTheSelectionAndTheMode()
    {
        ParamsFixture f;
        QVERIFY(!f.Button("uploadButton")->isEnabled());  // nothing selected when the page opens
        f.SelectRow(kRampRow);
        QVERIFY(f.Button("downloadButton")->isEnabled());
        f.SelectRow(kCounterRow);
        QVERIFY(!f.Button("downloadButton")->isEnabled());
        // A round trip through All and back must bring back the single-mode rule for the row still
        // selected, not leave All's button states behind.
        f.SetMode(1);
        f.SetMode(0);
        QVERIFY(!f.Button("downloadButton")->isEnabled());  // still the read-only row
        QVERIFY(f.Button("uploadButton")->isEnabled());
    }

    void uploadReadsTheSelectedParameter()
    {
        ParamsFixture f;
        ScriptedPrompts prompts;
        // The fake link answers a read of key {15, 1, 1} with these bytes. The key's second number
        // follows the parameter number: parameter 2 reads {15, 2, 1}, parameter 3 reads {15, 3,
        // 1}.
        f.link.attributes[{15, 1, 1}] = {0x2C, 0x01};  // 300
        f.SelectRow(kRampRow);
        f.Click("uploadButton");
        // A read that succeeds is not followed by any further call.
        QCOMPARE(f.link.calls.size(), size_t(1));
        QCOMPARE(f.link.calls[0].what, std::string("read"));
        // The path sent is the attribute key with a leading 9.
        QCOMPARE(f.link.calls[0].path, (AttributePath{9, 15, 1, 1}));
        QCOMPARE(f.RowValue(kRampRow), QStringLiteral("300  s"));
        QVERIFY(prompts.messages.isEmpty());
    }

    // Each number in results is used by one call, in order. -1 means no answer, 0 success, and
    // other values are failures. A message id of -1 means no message is expected, and id 0 marks a
    // message whose text is checked for the detail. On every failure the ramp keeps its default of
    // 250.
    void uploadFailures_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("reads");
        QTest::addColumn<int>("messageId");
        QTest::addColumn<QString>("messageHas");
        QTest::addColumn<QString>("value");
        const QByteArray two("\x2C\x01", 2);
        // Over Ethernet a read that got no answer is sent once more, and the second answer counts.
        QTest::newRow("Ethernet: one silence is read again")
            << false << QList<int>{-1, 0} << two << 2 << -1 << QString() << QStringLiteral("300  s");
        QTest::newRow("Ethernet: silent twice") << false << QList<int>{-1, -1} << two << 2 << druvon::texts::kMasterNotRespondingParams << QString()
                                                << QStringLiteral("250  s");
        // Over the serial link a silent read is not repeated.
        QTest::newRow("serial: silent once") << true << QList<int>{-1} << two << 1 << druvon::texts::kMasterNotRespondingParams << QString()
                                             << QStringLiteral("250  s");
        // A failed send is not repeated even over Ethernet.
        QTest::newRow("send failed") << false << QList<int>{20} << two << 1 << druvon::texts::kMasterNotRespondingParams << QString()
                                     << QStringLiteral("250  s");
        QTest::newRow("the device refuses") << false << QList<int>{0x0008FF} << two << 1 << 0
                                            << QStringLiteral("general status 0x08") << QStringLiteral("250  s");
        // A one-byte reply for a two-byte parameter must be refused, and the message names the
        // size received.
        QTest::newRow("a short answer") << false << QList<int>{0} << QByteArray("\x2C", 1) << 1 << 0
                                        << QStringLiteral("answered with 1 bytes") << QStringLiteral("250  s");
    }

    void uploadFailures()
    {
        QFETCH(bool, serial);
        QFETCH(QList<int>, results);
        QFETCH(QByteArray, reply);
        QFETCH(int, messageId);
        QFETCH(QString, messageHas);
        QFETCH(int, reads);
        QFETCH(QString, value);
        ParamsFixture f;
        ScriptedPrompts prompts;
        f.link.SetSerial(serial);
        // Results are used from the front of the list, one per call.
        f.link.results.assign(results.begin(), results.end());
        f.link.attributes[{15, 1, 1}] = std::vector<uint8_t>(reply.begin(), reply.end());
        f.SelectRow(kRampRow);
        f.Click("uploadButton");
        QCOMPARE(int(f.link.Calls("read").size()), reads);
        QCOMPARE(f.RowValue(kRampRow), value);
        // A negative id marks the success case, in which no message may appear.
        if (messageId < 0) {
            QVERIFY(prompts.messages.isEmpty());
            return;
        }
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].id, messageId);
        // The whole message is printed if the expected detail is missing.
        QVERIFY2(prompts.messages[0].text.contains(messageHas), qPrintable(prompts.messages[0].text));
    }

    void uploadAllStopsAtTheFirstSilence()
    {
        ParamsFixture f;
        ScriptedPrompts prompts;
        f.link.attributes[{15, 1, 1}] = {0x2C, 0x01};
        f.link.attributes[{15, 3, 1}] = {0x01, 0x00, 0x00, 0x00};
        // The first read succeeds. The second parameter's read and its one repeat both go
        // unanswered, so the run ends there.
        f.link.results = {0, -1, -1};  // the device stops answering at the second parameter
        f.SelectRow(kRampRow);
        // A row is selected before switching to All, so the run starts from the same page state a
        // user would leave.
        f.SetMode(1);
        f.Click("uploadButton");
        QCOMPARE(f.RowValue(kRampRow), QStringLiteral("300  s"));
        // The step row keeps its default because its reads failed.
        QCOMPARE(f.RowValue(kStepRow), QStringLiteral("Medium"));
        QCOMPARE(f.RowValue(kCounterRow), QStringLiteral("1000000"));  // never read
        // Only one message appears. It is the not-responding one, never the "uploaded" one.
        QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kMasterNotRespondingParams});
        // After stopping early the status line is hidden again and Upload can be pressed again.
        QVERIFY(!f.page->findChild<QLabel*>(QStringLiteral("uploadStatus"))->isVisible());
        QVERIFY(f.Button("uploadButton")->isEnabled());
    }

    void uploadAllReadsEveryParameterWithAnAttribute()
    {
        ParamsFixture f;
        ScriptedPrompts prompts;
        f.link.attributes[{15, 1, 1}] = {0x2C, 0x01};
        // Enumerated values start at 1 in these tests: 1 shows "Slow", 2 "Medium" and 3 "Fast".
        // The 0x03 here is why the step row reads "Fast" below.
        f.link.attributes[{15, 2, 1}] = {0x03};
        f.link.attributes[{15, 3, 1}] = {0x40, 0x42, 0x0F, 0x00};
        f.link.attributes[{15, 4, 1}] = {0x00, 0x00, 0x20, 0xC0};  // -2.5
        f.link.attributes[{15, 5, 1}] = {0x07, 0x00};
        // The status line shows while the reads go on.
        bool statusShown = false;
        // A timer with a zero interval fires on each pass of the event loop. Since Click returns
        // only after the reads, the status label is seen only if the reads let events run while
        // they wait.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Only the first sighting counts, so the picture is taken once.
            if (statusShown || !f.page->findChild<QLabel*>(QStringLiteral("uploadStatus"))->isVisible())
                return;
            statusShown = true;
            screens::keep(&f.window, "params_page_uploading");
            screens::textsFit(&f.window);
        });
        watch.start(0);
        f.SetMode(1);
        f.Click("uploadButton");
        QVERIFY(statusShown);
        QCOMPARE(int(f.link.Calls("read").size()), 5);  // the local parameter has no attribute
        QCOMPARE(f.RowValue(kStepRow), QStringLiteral("Fast"));
        QCOMPARE(f.RowValue(kCounterRow), QStringLiteral("1000000"));
        QCOMPARE(f.RowValue(kGainRow), QStringLiteral("-2.500000"));
        QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kParamsUploaded});
    }

    // "All" paces the gateway: each read is followed by 600 ms before the next request, also
    // before the one repeat of a read that got no answer. Only the least gap is checked: a pause
    // never ends early, and a busy machine may make it longer.
    void uploadAllWaitsAfterEveryRead()
    {
        // Full-length pauses are needed to measure the real gaps. The destructor puts the earlier
        // scale back even when a failed QCOMPARE returns from the test early.
        struct WholePauses {
            double scale = plat::PauseScale();
            WholePauses() { plat::SetPauseScale(1.0); }
            ~WholePauses() { plat::SetPauseScale(scale); }
        } whole;
        // Only three parameters, so the real pauses keep the run short.
        ParamsFixture f(kThreeParamsEds);
        ScriptedPrompts prompts;
        f.link.attributes[{15, 1, 1}] = {0x2C, 0x01};
        f.link.attributes[{15, 2, 1}] = {0x03};
        f.link.attributes[{15, 3, 1}] = {0x40, 0x42, 0x0F, 0x00};
        // Calls beyond this list succeed, as the later reads show.
        f.link.results = {0, -1};  // the second parameter's first read gets no answer
        f.SetMode(1);
        f.Click("uploadButton");
        // Polls with events running until the finished message appears, bounded by kHangGuardMs so
        // a stuck upload fails the test instead of hanging it.
        QTRY_COMPARE_WITH_TIMEOUT(prompts.ids(), QList<int>{druvon::texts::kParamsUploaded}, kHangGuardMs);
        const std::vector<LinkCall> reads = f.link.Calls("read");
        QCOMPARE(int(reads.size()), 4);
        // The reads go in parameter order: the silent read and its repeat both go to instance 2,
        // and then instance 3.
        QCOMPARE(reads[1].path.instance, 2);
        QCOMPARE(reads[2].path.instance, 2);  // the repeat
        QCOMPARE(reads[3].path.instance, 3);
        using std::chrono::milliseconds;
        const auto& at = f.link.callTimes;
        // The first gap runs from the read that succeeded to the silent one. The second runs from
        // the silent read to its repeat, so the repeat is paced as well.
        QVERIFY(at[1] - at[0] >= milliseconds(CPropertyParam::kUploadPauseMs));
        QVERIFY(at[2] - at[1] >= milliseconds(CPropertyParam::kUploadPauseMs));
        QCOMPARE(f.RowValue(kCounterRow), QStringLiteral("1000000"));
        QCOMPARE(f.RowValue(kStepRow), QStringLiteral("Fast"));
    }

    // A device that stops answering: while a read or the write waits, the property window keeps
    // painting and the wait's window shows over it; Cancel gives the request up at once, with no
    // repeat of the read, and the page ends as after a read or write that failed.
    void uploadAndDownloadWaitForASilentDevice_data()
    {
        // silentFrom is the index of the first call that never gets an answer, and calls is the
        // number of requests expected in all.
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("download");
        QTest::addColumn<int>("silentFrom");
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("message");
        QTest::addColumn<QString>("ramp");
        QTest::newRow("Upload single") << false << false << 0 << 1 << druvon::texts::kMasterNotRespondingParams << QStringLiteral("250  s");
        // The first read answers 300 and the second stays silent, so the ramp shows 300. Two calls
        // in all, because Cancel stops the repeat.
        QTest::newRow("Upload All, silent at the second")
            << true << false << 1 << 2 << druvon::texts::kMasterNotRespondingParams << QStringLiteral("300  s");
        // A silent write gives the failed-download message, and the ramp keeps its value.
        QTest::newRow("DownLoad") << false << true << 0 << 1 << druvon::texts::kDownloadFailed << QStringLiteral("250  s");
    }
    void uploadAndDownloadWaitForASilentDevice()
    {
        QFETCH(bool, all);
        QFETCH(bool, download);
        QFETCH(int, silentFrom);
        QFETCH(int, calls);
        QFETCH(int, message);
        QFETCH(QString, ramp);
        ParamsFixture f;
        ScriptedPrompts prompts;
        f.link.attributes[{15, 1, 1}] = {0x2C, 0x01};  // 300
        f.link.silentFrom = size_t(silentFrom);
        f.SelectRow(kRampRow);
        if (all)
            f.SetMode(1);
        // The watch is created before the click so it sees the whole wait. The test reads back
        // whether the wait window was shown and whether the property window painted and was
        // grabbed meanwhile.
        WaitWatch watch(&f.window);
        f.Click(download ? "downloadButton" : "uploadButton");
        QVERIFY(watch.shown && watch.painted && watch.grabbed);
        // Given up by the user, and the request ended by that, not by its own wait.
        QVERIFY(watch.SinceGivenUp() >= 0);
        // No timeout and exactly one give-up: the request ended through Cancel, not through its
        // own time limit.
        QCOMPARE(f.link.script.timedOut.load(), 0);
        QCOMPARE(f.link.script.givenUp.load(), 1);
        // CallCount covers reads and writes alike, so it also proves that no repeat was sent after
        // Cancel.
        QCOMPARE(int(f.link.CallCount()), calls);
        QCOMPARE(prompts.ids(), QList<int>{message});
        QCOMPARE(f.RowValue(kRampRow), ramp);
        QCOMPARE(f.RowValue(kStepRow), QStringLiteral("Medium"));
        QVERIFY(!f.page->findChild<QLabel*>(QStringLiteral("uploadStatus"))->isVisible());
        // Upload is enabled again after the give-up, just as after any other failure.
        QVERIFY(f.Button("uploadButton")->isEnabled());
    }

    void downloadWritesTheCurrentValue()
    {
        ParamsFixture f;
        ScriptedPrompts prompts;
        f.SelectRow(kGainRow);  // four bytes first: nothing of them may follow the next download
        f.Click("downloadButton");
        f.SelectRow(kRampRow);
        f.Click("downloadButton");
        const auto writes = f.link.Calls("write");
        QCOMPARE(writes.size(), size_t(2));
        // The gain is written as four bytes.
        QCOMPARE(writes[0].data, (std::vector<uint8_t>{0x00, 0x00, 0x20, 0x40}));  // 2.5
        // The write goes to the same path that a read of the ramp uses.
        QCOMPARE(writes[1].path, (AttributePath{9, 15, 1, 1}));
        // The ramp's size decides the length. Leftover bytes from the earlier four-byte write must
        // not follow it.
        QCOMPARE(writes[1].data, (std::vector<uint8_t>{0xFA, 0x00}));  // 250, two bytes only
        // Each download shows its own success message.
        QCOMPARE(prompts.ids(), (QList<int>{druvon::texts::kDownloadSucceeded, druvon::texts::kDownloadSucceeded}));
    }

    void downloadFailures_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QString>("detail");
        // A write with no answer is not sent again, so there is one write.
        QTest::newRow("no answer") << int(kRampRow) << -1 << 1 << QString();
        // The expected text carries both the general status and the additional code taken from the
        // result.
        QTest::newRow("the device refuses") << int(kRampRow) << 0x0109FF << 1
                                            << QStringLiteral("general status 0x09, additional code 0x01");
        QTest::newRow("send failed") << int(kRampRow) << 20 << 1 << QString();
        // The label parameter is larger than a value can hold. It is refused before anything is
        // sent, and the message names its 12 bytes.
        QTest::newRow("wider than a value") << int(kLabelRow) << 0 << 0 << QStringLiteral("data size of 12 bytes");
    }

    void downloadFailures()
    {
        QFETCH(int, row);
        QFETCH(QString, detail);
        QFETCH(int, result);
        QFETCH(int, writes);
        ParamsFixture f;
        ScriptedPrompts prompts;
        f.link.results = {result};
        f.SelectRow(row);
        f.Click("downloadButton");
        QCOMPARE(int(f.link.Calls("write").size()), writes);
        QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kDownloadFailed});  // never "Download successfully!"
        // Rows with an empty detail check only the id, since every string contains the empty
        // string.
        QVERIFY2(prompts.messages[0].text.contains(detail), qPrintable(prompts.messages[0].text));
    }

    // A parameter without an attribute is skipped without a word: no call to the link and no
    // message, for DownLoad or for Upload.
    void aParameterWithoutAttributeIsNotWritten()
    {
        ParamsFixture f;
        ScriptedPrompts prompts;
        f.SelectRow(kLocalRow);
        f.Click("downloadButton");
        f.Click("uploadButton");
        QVERIFY(f.link.calls.empty());
        QVERIFY(prompts.messages.isEmpty());
    }

    void enumeratedDownloadFollowsTheValue()
    {
        ParamsFixture f;
        ScriptedPrompts prompts;
        // Each check looks at the data of the latest write only.
        const auto sent = [&] { return f.link.Calls("write").back().data; };
        // Chosen in the editor: "Fast".
        prompts.dialogHandlers.push_back([](QDialog& d) {
            auto* list = d.findChild<QComboBox*>(QStringLiteral("valueList"));
            // If the editor opens on anything other than "Medium" with three entries, it is
            // rejected. The row then stays "Medium" and the next check fails.
            if (list->currentText() != QStringLiteral("Medium") || list->count() != 3)
                return int(QDialog::Rejected);
            // Index 2 is "Fast", and it is sent as 0x03: the value is the entry's index plus one.
            list->setCurrentIndex(2);
            PressOk(d);
            return d.result();
        });
        DoubleClickRow(f.List(), kStepRow);
        QCOMPARE(f.RowValue(kStepRow), QStringLiteral("Fast"));
        f.Click("downloadButton");
        QCOMPARE(sent(), std::vector<uint8_t>{0x03});
        // Read from the device: "Slow" is what goes back.
        f.link.attributes[{15, 2, 1}] = {0x01};
        f.Click("uploadButton");
        QCOMPARE(f.RowValue(kStepRow), QStringLiteral("Slow"));
        f.Click("downloadButton");
        QCOMPARE(sent(), std::vector<uint8_t>{0x01});
        // Reset: the default again.
        f.Click("resetButton");
        QCOMPARE(f.RowValue(kStepRow), QStringLiteral("Medium"));
        f.Click("downloadButton");
        QCOMPARE(sent(), std::vector<uint8_t>{0x02});
    }

    void numericEditorScalesAndChecks()
    {
        ParamsFixture f;
        ScriptedPrompts prompts;
        QMap<QString, QString> shown;
        bool stayedOpen = false;
        // Every line edit's text is recorded by object name before anything is typed, so the
        // checks below see the editor as it opened.
        prompts.dialogHandlers.push_back([&](QDialog& d) -> int {
            for (auto* field : d.findChildren<QLineEdit*>())
                shown[field->objectName()] = field->text();
            shown[QStringLiteral("title")] = d.windowTitle();
            shown[QStringLiteral("description")] =
                d.findChild<QPlainTextEdit*>(QStringLiteral("descriptionField"))->toPlainText();
            // The dialog is shown so that its picture and text fit can be checked while it is
            // open.
            d.show();
            screens::keep(&d, "params_numeric_editor");
            screens::textsFit(&d);
            // Above the maximum, then no number: the message, and the editor stays open.
            TypeAndOk(QStringLiteral("3001"))(d);
            // The editor must still be visible and not accepted.
            stayedOpen = d.isVisible() && d.result() != QDialog::Accepted;
            TypeAndOk(QStringLiteral("ten"))(d);
            stayedOpen = stayedOpen && d.isVisible();
            // 30 scales to a stored 300, which the checks below compare.
            return TypeAndOk(QStringLiteral("30"))(d);
        });
        DoubleClickRow(f.List(), kRampRow);
        QCOMPARE(f.RowValue(kRampRow), QStringLiteral("30  s"));  // the display value after an edit
        // Checks the stored value itself, scaled back by ten, and not only the text the row shows.
        QCOMPARE(f.Param(1).currentValue.As<uint16_t>(), uint16_t(300));
        QCOMPARE(shown[QStringLiteral("title")], QStringLiteral("Parameter Settings"));
        QCOMPARE(shown[QStringLiteral("nameField")], QStringLiteral("Ramp time"));
        QCOMPARE(shown[QStringLiteral("description")], QStringLiteral("Time to full speed"));
        QCOMPARE(shown[QStringLiteral("defaultField")], QStringLiteral("250"));
        QCOMPARE(shown[QStringLiteral("unitField")], QStringLiteral("s"));
        QCOMPARE(shown[QStringLiteral("upperField")], QStringLiteral("30000"));
        QCOMPARE(shown[QStringLiteral("lowerField")], QStringLiteral("0"));
        // The value field shows the stored 250 divided by ten.
        QCOMPARE(shown[QStringLiteral("valueField")], QStringLiteral("25"));  // 250 scaled by 1/10
        QVERIFY(stayedOpen);
        // Exactly one message for each bad entry and none for the good one. The first has id 0 and
        // the caption "Warning".
        QCOMPARE(prompts.messages.size(), 2);
        QCOMPARE(prompts.messages[0].id, 0);
        QCOMPARE(prompts.messages[0].text, plat::Text(druvon::texts::kParamAboveMaximum));
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("Warning"));
        QCOMPARE(prompts.messages[1].text, QStringLiteral("Please enter a number."));
    }

    // Covers the four-byte counter, with seven digits and with a round million, and the float gain
    // with a negative fraction. The row must show each one exactly as it was typed.
    void numericEditorKeepsWholeNumbersAndFractions_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("seven digits") << int(kCounterRow) << QStringLiteral("1234567") << QStringLiteral("1234567");
        QTest::newRow("a million") << int(kCounterRow) << QStringLiteral("1000000") << QStringLiteral("1000000");
        QTest::newRow("a float's fraction") << int(kGainRow) << QStringLiteral("-1.25") << QStringLiteral("-1.25");
    }

    void numericEditorKeepsWholeNumbersAndFractions()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        ParamsFixture f;
        ScriptedPrompts prompts;
        prompts.dialogHandlers.push_back(TypeAndOk(typed));
        DoubleClickRow(f.List(), row);
        QCOMPARE(f.RowValue(row), shown);
        QVERIFY(prompts.messages.isEmpty());
        // The editor opened again shows the same number.
        QString reopened;
        // Rejecting makes the second opening change nothing, so only the text it shows is
        // compared.
        prompts.dialogHandlers.push_back([&](QDialog& d) {
            reopened = d.findChild<QLineEdit*>(QStringLiteral("valueField"))->text();
            return int(QDialog::Rejected);
        });
        DoubleClickRow(f.List(), row);
        // The editor, opened again, must show the same text that the row now shows.
        QCOMPARE(reopened, f.RowValue(row));
    }

    void enumeratedEditorShowsTheEntries()
    {
        ParamsFixture f;
        ScriptedPrompts prompts;
        // An enumerated value with no matching entry must still open the editor.
        f.Param(2).currentValue.payload[0] = 9;  // matches no entry: the first is shown
        int shownIndex = -1;
        QString shownDefault;
        prompts.dialogHandlers.push_back([&](QDialog& d) {
            shownIndex = d.findChild<QComboBox*>(QStringLiteral("valueList"))->currentIndex();
            // The default field shows the entry's name, not its number.
            shownDefault = d.findChild<QLineEdit*>(QStringLiteral("defaultField"))->text();
            d.show();
            screens::keep(&d, "params_enumerated_editor");
            screens::textsFit(&d);
            // Rejecting is the Cancel case checked below.
            return int(QDialog::Rejected);
        });
        DoubleClickRow(f.List(), kStepRow);
        QCOMPARE(shownIndex, 0);
        QCOMPARE(shownDefault, QStringLiteral("Medium"));
        QCOMPARE(f.Param(2).currentValue.payload[0], uint8_t(9));  // Cancel changes nothing
    }
};

// Creates the application and runs every private slot as a test; the moc include below is needed
// because a Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ParamPageTest)
#include "test_param_page.moc"
