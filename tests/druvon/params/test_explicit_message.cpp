// The explicit message dialog as a user fills it in: what leaving each field does to what it
// shows and to the value the request uses, Send with Get and Set, the messages of a bad value and
// the reply shown.
#include "fake_device_link.h"

#include "druvon/properties/explicit_message_dlg.h"
#include "druvon/texts.h"
#include "platform/core/texts.h"
#include "support/screens.h"
#include "support/scripted_prompts.h"
#include "support/wait_watch.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Opens the dialog over a fake link; the link is declared first, so it is built before the dialog
// that holds it and outlives it.
struct Dialog {
    FakeDeviceLink link;
    // 12 is the node of every request: it comes back as the first field of each call's path.
    CSendExplicitMessage dialog{link, 12};

    Dialog()
    {
        dialog.show();
        // The dialog must be the active window before any field can take the focus and the typed
        // keys.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }
    QLineEdit* Field(const char* name) { return dialog.findChild<QLineEdit*>(QLatin1String(name)); }
    QComboBox* List(const char* name) { return dialog.findChild<QComboBox*>(QLatin1String(name)); }
    QString Reply() { return dialog.findChild<QPlainTextEdit*>(QStringLiteral("replyField"))->toPlainText(); }
    // Types into a field as a user does: the field takes the focus, its text is replaced, and the
    // Tab key leaves it.
    void Type(const char* name, const QString& text)
    {
        QLineEdit* field = Field(name);
        field->setFocus();
        field->selectAll();
        // With the whole text selected, Delete empties the field, so the typed text replaces any
        // value it showed.
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
    }
    void Choose(const char* list, int index)
    {
        QComboBox* box = List(list);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the signal is emitted by hand.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    void Send() { QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("sendButton")), Qt::LeftButton); }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data gives the rows of the slot
// of the same name.
class ExplicitMessageTest : public QObject {
    Q_OBJECT
private slots:
    // Loads the string table once before every test, so that titles and texts such as kAbnormal
    // resolve from their ids.
    void initTestCase() { plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS)); }

    void opensOnAReadOfTheFirstClass()
    {
        Dialog d;
        QCOMPARE(d.dialog.windowTitle(), QStringLiteral("Send Message"));
        QCOMPARE(d.Field("serviceField")->text(), QStringLiteral("0E"));
        QCOMPARE(d.Field("classField")->text(), QStringLiteral("01"));
        QCOMPARE(d.List("classList")->count(), 39);
        QCOMPARE(d.List("classList")->itemText(4), QStringLiteral("Connection Object"));
        QVERIFY(!d.Field("valueField")->isEnabled());
        // Instance 0 and attribute 0 are the dialog's opening values, so this is the attribute its
        // first read asks for.
        d.link.attributes[{1, 0, 0}] = {0x3C, 0x0A};
        d.Send();
        QCOMPARE(d.link.calls.size(), size_t(1));
        QCOMPARE(d.link.calls[0].what, std::string("read"));
        QCOMPARE(d.link.calls[0].path, (AttributePath{12, 1, 0, 0}));
        // Each reply byte is shown as a lower-case pair with a space after it, the last one too.
        QCOMPARE(d.Reply(), QStringLiteral("3c 0a "));
        d.dialog.resize(d.dialog.sizeHint());
        screens::keep(&d.dialog, "params_explicit_message");
        screens::textsFit(&d.dialog);
    }

    // A device that does not answer: while the request waits the dialog keeps painting and the
    // wait's window shows over it; Cancel, Escape or its close box give the request up at once, and
    // the reply shows "Abnormal" as for any failure. The dialog stays for another request.
    void sendWaitsForASilentDevice_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("giveUp");
        // The give-up kind is kept as an int, the column's type, and cast back to
        // WaitWatch::GiveUp below.
        QTest::newRow("Get, Cancel") << false << int(WaitWatch::GiveUp::Cancel);
        QTest::newRow("Set, Escape") << true << int(WaitWatch::GiveUp::Escape);
        QTest::newRow("Get, close box") << false << int(WaitWatch::GiveUp::CloseBox);
    }
    void sendWaitsForASilentDevice()
    {
        QFETCH(bool, write);
        QFETCH(int, giveUp);
        Dialog d;
        if (write) {
            // Item 1 of the service list is Set, which enables the value field.
            d.Choose("serviceList", 1);
            d.Type("valueField", QStringLiteral("01 02"));
        }
        d.link.SetSilent(true);
        // The watch is made before Send, since Send returns only once the wait is given up; its
        // flags are read after that.
        WaitWatch watch(&d.dialog, WaitWatch::GiveUp(giveUp));
        d.Send();
        QVERIFY(watch.shown && watch.painted && watch.grabbed);
        // Given up by the user, and the request ended by that, not by its own wait.
        QVERIFY(watch.SinceGivenUp() >= 0);
        QCOMPARE(d.link.script.timedOut.load(), 0);
        QCOMPARE(d.link.script.givenUp.load(), 1);
        // One call only: giving up does not repeat the request.
        QCOMPARE(d.link.CallCount(), size_t(1));
        QCOMPARE(d.link.calls[0].what, std::string(write ? "write" : "read"));
        QCOMPARE(d.Reply(), plat::Text(druvon::texts::kAbnormal));
        QVERIFY(d.dialog.isVisible());
        // The next request goes out as ever.
        d.link.SetSilent(false);
        d.link.attributes[{1, 0, 0}] = {0x3C};
        // Both the attribute and the write's answer are scripted, so the Get and Set rows expect
        // the same reply.
        d.link.writeAnswer = std::vector<uint8_t>{0x3C};
        d.Send();
        QCOMPARE(d.Reply(), QStringLiteral("3c "));
    }

    void classListAddressesItsClass()
    {
        Dialog d;
        // Item 4 is class 05, just as item 0 is class 01.
        d.Choose("classList", 4);
        QCOMPARE(d.Field("classField")->text(), QStringLiteral("05"));
        d.Send();
        QCOMPARE(d.link.calls[0].path.cls, 5);
    }

    // What a typed id becomes when the field is left: the text it then shows and the value sent.
    void idFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("sent");
        // The values before: class 0x20, instance 3, attribute 7.
        QTest::newRow("class, two pairs") << "classField" << "01 02" << "01 02" << 0x0102;
        QTest::newRow("class ff") << "classField" << "ff" << "ff" << 255;
        QTest::newRow("class 0g: kept") << "classField" << "0g" << "00" << 0x20;
        QTest::newRow("class 00: the list's class") << "classField" << "00" << "01" << 1;
        QTest::newRow("class, a space in a pair: kept") << "classField" << " 1" << "00" << 0x20;
        QTest::newRow("class, four digits: kept") << "classField" << "0102" << "00" << 0x20;
        QTest::newRow("instance 1f") << "instanceField" << "1f" << "1f" << 31;
        QTest::newRow("instance 00") << "instanceField" << "00" << "00" << 0;
        QTest::newRow("instance, half a byte: kept") << "instanceField" << "1" << "00" << 3;
        QTest::newRow("attribute 0a") << "attributeField" << "0a" << "0a" << 10;
        QTest::newRow("attribute, one character: kept") << "attributeField" << "7" << "00" << 7;
        QTest::newRow("attribute, a space in a pair: kept") << "attributeField" << "1 " << "00" << 7;
    }

    void idFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, sent);
        Dialog d;
        // Known values are typed first, so that a refused text can be shown to keep them.
        d.Type("classField", QStringLiteral("20"));
        d.Type("instanceField", QStringLiteral("03"));
        d.Type("attributeField", QStringLiteral("07"));
        // The field's name is a QString column, while the helpers take a const char*.
        d.Type(field.toLatin1().constData(), typed);
        QCOMPARE(d.Field(field.toLatin1().constData())->text(), shown);
        d.Send();
        // The path of the last call is read because Send makes one call for each request.
        const AttributePath path = d.link.calls.back().path;
        const int value = field == QLatin1String("classField")      ? path.cls
                          : field == QLatin1String("instanceField") ? path.instance
                                                                    : path.attribute;
        QCOMPARE(value, sent);
    }

    void enterSendsWhatWasTyped()
    {
        Dialog d;
        QLineEdit* cls = d.Field("classField");
        cls->setFocus();
        cls->selectAll();
        QTest::keyClicks(cls, QStringLiteral("0f"));
        QTest::keyClick(cls, Qt::Key_Return);  // Send is the default button
        QCOMPARE(d.link.calls.size(), size_t(1));
        // The typed "0f" is sent as class 15, which shows that leaving by Return takes the text as
        // leaving by Tab does.
        QCOMPARE(d.link.calls[0].path.cls, 15);
    }

    void serviceFollowsTheList()
    {
        Dialog d;
        // Unlike Choose, nothing emits activated here: the field and the value field follow the
        // index alone.
        d.List("serviceList")->setCurrentIndex(1);
        QCOMPARE(d.Field("serviceField")->text(), QStringLiteral("10"));
        QVERIFY(d.Field("valueField")->isEnabled());
        // Tabbing through the service field keeps Set.
        d.Type("serviceField", QStringLiteral("0E"));
        // The service field still shows 10 after "0E" is typed into it: the typed text does not
        // replace the list's service.
        QCOMPARE(d.Field("serviceField")->text(), QStringLiteral("10"));
        QVERIFY(d.Field("valueField")->isEnabled());
        d.List("serviceList")->setCurrentIndex(0);
        QCOMPARE(d.Field("serviceField")->text(), QStringLiteral("0E"));
        QVERIFY(!d.Field("valueField")->isEnabled());
    }

    void setValues_data()
    {
        QTest::addColumn<QString>("typed");
        // A row with a message id expects that message and no write; id 0 expects the bytes to be
        // written.
        QTest::addColumn<int>("messageId");  // 0: written
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("three bytes") << "01 02 03" << 0 << QByteArray("\x01\x02\x03", 3);
        QTest::newRow("upper case") << "AB CD" << 0 << QByteArray("\xAB\xCD", 2);
        // Nine pairs are one byte more than the eight that a value takes.
        QTest::newRow("nine pairs") << "01 02 03 04 05 06 07 08 09" << druvon::texts::kHexTooManyBytes << QByteArray();
        QTest::newRow("a hyphen") << "01-02" << druvon::texts::kHexIllegalCharacter << QByteArray();
        QTest::newRow("four digits") << "0102" << druvon::texts::kHexBadFormat << QByteArray();
        QTest::newRow("half a byte") << "01 02 0" << druvon::texts::kHexBadFormat << QByteArray();
        QTest::newRow("a space in a pair") << "0 " << druvon::texts::kHexBadFormat << QByteArray();
    }

    void setValues()
    {
        QFETCH(QString, typed);
        QFETCH(int, messageId);
        QFETCH(QByteArray, written);
        Dialog d;
        // Records the messages the dialog shows, by id, for the checks below.
        ScriptedPrompts prompts;
        // The answer differs from every value written, so the shown reply can only come from the
        // answer.
        d.link.writeAnswer = std::vector<uint8_t>{0x05};
        d.List("serviceList")->setCurrentIndex(1);
        d.Type("valueField", typed);
        d.Send();
        if (messageId != 0) {
            // A refused value gives exactly one message, and no call is made.
            QCOMPARE(prompts.ids(), QList<int>{messageId});
            QVERIFY(d.link.calls.empty());
            return;
        }
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(d.link.calls.size(), size_t(1));
        QCOMPARE(d.link.calls[0].what, std::string("write"));
        QCOMPARE(d.link.calls[0].data, std::vector<uint8_t>(written.begin(), written.end()));
        // "05 " is the scripted answer, not the bytes written.
        QCOMPARE(d.Reply(), QStringLiteral("05 "));  // the data of the device's answer
    }

    void failuresShowAbnormal_data()
    {
        // Each result is queued as the one result of the Send's call; with none queued the call
        // would find 0 instead.
        QTest::addColumn<int>("result");
        QTest::newRow("no answer") << -1;
        QTest::newRow("the device refuses") << 0x0014FF;
        QTest::newRow("send failed") << 20;
    }

    void failuresShowAbnormal()
    {
        QFETCH(int, result);
        Dialog d;
        d.link.results = {result};
        d.Send();
        QCOMPARE(d.Reply(), QStringLiteral("Abnormal"));
        // The failure leaves the dialog open, just as a success does.
        QVERIFY(d.dialog.isVisible());  // open for another request
    }
};

// QTEST_MAIN builds main around the class, and the moc file is included because a class with
// Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(ExplicitMessageTest)
#include "test_explicit_message.moc"
