// A message box shown for real on a screen of 1024 by 768, as a new user's laptop or a panel PC
// shows it: a text longer than the screen is cut in its list, keeping what the box says and what
// to do on its face, and the box stays on the screen with its details shown.
#include "platform/ui/prompt.h"
#include "support/screens.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace {

// How a box's face holds its text (the rows' column "cut").
constexpr int kWhole = 0, kLines = 1, kBeginning = 2;

struct Shown {
    QString face;
    QString details;
    QRect frame;         // the box as it opened
    QRect frameDetailed; // the box with its details shown
    QRect room;          // the screen's room for windows
    bool labelWhole = false;
};

bool labelWhole(const QMessageBox* box)
{
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    return label && label->width() >= label->minimumSizeHint().width() &&
           label->height() >= label->heightForWidth(label->width());
}

// Shows the text in a message box, with details of its own where given, and looks at it as it
// opened and with its details shown.
Shown show(const QString& text, const QString& picture, const std::optional<QString>& details = std::nullopt)
{
    Shown shown;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !QTest::qWaitForWindowExposed(box))
            return;
        hand.stop();
        QTest::qWait(50);
        shown.face = box->text();
        shown.details = box->detailedText();
        shown.frame = box->frameGeometry();
        shown.room = box->screen()->availableGeometry();
        shown.labelWhole = labelWhole(box);
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            if (box->buttonRole(b) == QMessageBox::ActionRole || b->text().startsWith(QStringLiteral("Show Details"))) {
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
        }
        QTest::qWait(50);
        shown.frameDetailed = box->frameGeometry();
        screens::keep(box, picture);
        box->accept();
    });
    hand.start(10);
    if (details)
        plat::MessageBoxDetailed(text, *details, plat::Buttons::Ok, plat::Icon::Warning);
    else
        plat::MessageBox(text, plat::Buttons::Ok, plat::Icon::Warning);
    return shown;
}

QString within(const QRect& r, const QRect& room)
{
    return room.contains(r) ? QString()
                            : QStringLiteral("%1x%2 at %3,%4 is not within %5x%6")
                                  .arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y())
                                  .arg(room.width()).arg(room.height());
}

// A count as a box says it, its digits grouped ("16,777,533"), and back.
QString grouped(qsizetype n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

int count(const QString& said)
{
    return QString(said).remove(u',').toInt();
}

// The details of a box for a text of megabytes, far longer than any message: they hold only a
// beginning of the text, far less than the whole, and then say how many more characters there
// were. Empty when they do so (*held is the number of the text's characters they hold), else what
// is wrong.
QString cutDetails(const QString& text, const QString& details, qsizetype* held)
{
    static const QRegularExpression note(
        QStringLiteral("\n\u2026 \\(the rest of this text, ([\\d,]+) more characters, is not shown\\)$"));
    const QRegularExpressionMatch m = note.match(details);
    if (!m.hasMatch())
        return QStringLiteral("the details do not say they are cut: ") + details.right(200);
    *held = m.capturedStart();
    if (!text.startsWith(details.left(*held)))
        return QStringLiteral("the details are not the text's beginning");
    if (*held > 0 && details.at(*held - 1).isHighSurrogate())
        return QStringLiteral("the details end inside a character of two code units");
    if (*held < 10000 || details.size() > 200000)
        return QStringLiteral("the details hold %1 characters").arg(*held);
    if (count(m.captured(1)) != text.size() - *held)
        return QStringLiteral("the details say %1 more characters, not %2").arg(m.captured(1)).arg(text.size() - *held);
    return {};
}

// How the face of a cut box holds the text: its lines up to the note of the lines under the
// details, the note, then its last lines; the number the note gives and the lines it stands for
// (those that are not blank). -1 for either number where the face holds no such note or is not
// made of the text's own lines around it. Where the details hold only the text's beginning, the
// note says so, and how many characters of how many they hold.
struct CutLines {
    int said = -1;
    int hidden = -1;
    int held = -1;
    int whole = -1;
};

CutLines cutLines(const QString& text, const QString& face)
{
    static const QRegularExpression note(QStringLiteral(
        "^\u2026 ([\\d,]+) more lines?(?: (?:are|is) under Show Details\\.|; Show Details holds the beginning of the "
        "text, ([\\d,]+) of its ([\\d,]+) characters\\.)$"));
    const QStringList lines = text.split(u'\n');
    const QStringList shown = face.split(u'\n');
    CutLines cut;
    for (qsizetype at = 0; at < shown.size(); ++at) {
        const QRegularExpressionMatch m = note.match(shown[at]);
        if (!m.hasMatch())
            continue;
        cut.said = count(m.captured(1));
        if (m.hasCaptured(2)) {
            cut.held = count(m.captured(2));
            cut.whole = count(m.captured(3));
        }
        const QStringList before = shown.mid(0, at), after = shown.mid(at + 1);
        if (before.size() + after.size() > lines.size() || lines.mid(0, before.size()) != before ||
            lines.mid(lines.size() - after.size()) != after)
            return cut;
        cut.hidden = 0;
        for (const QString& line : lines.mid(before.size(), lines.size() - before.size() - after.size()))
            cut.hidden += line.isEmpty() ? 0 : 1;
        return cut;
    }
    return cut;
}

// A notice of the program's: what is wrong, a list of notes, and what follows.
const QString kHead = QStringLiteral("The device library is damaged, and its file vendtype.ind cannot be mended:");
const QString kNote = QStringLiteral(
    "device \"Valve Terminal\" is not shown: its device type is not in vendtype.ind, and its EDS file "
    "cannot name it (aaxxxxxxxxxxxxxxxxxxxxxxxxx...xxxxxxxxxxxxxxxxxxxxxxxxx.eds: the file cannot be read)");
const QString kOutcome = QStringLiteral(
    "The library is shown without these devices, the index files are left as they are, and the library "
    "cannot be changed until Druvon starts with vendtype.ind in order or with the devices' EDS files back "
    "in /home/user/.local/share/Druvon/System/EDS/.");

QString listed(int count, const QString& note)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("\n- %1 %2.").arg(note).arg(i);
    return text;
}

}  // namespace

class PromptBoxTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->size(), QSize(1024, 768));
        plat::SetPromptCaption(QStringLiteral("Druvon"));
    }

    void aLongBoxStaysOnTheScreenAndSaysWhatToDo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // How the face holds the text: whole; its first and last paragraphs with as many lines
        // between as fit, and how many more are under the details; or, for one paragraph, as much
        // of its beginning as fits.
        QTest::addColumn<int>("cut");
        // Whether the details hold only the text's beginning (a text of megabytes).
        QTest::addColumn<bool>("detailsCut");

        const QString head = kHead, outcome = kOutcome, note = kNote;
        QTest::newRow("a short list") << head + listed(3, note) + u'\n' + outcome << head << outcome << kWhole << false;
        const QString longList = head + listed(40, note) + u'\n' + outcome;
        QTest::newRow("a list longer than the screen") << longList << head << outcome << kLines << false;
        QTest::newRow("a list and a blank line") << head + listed(40, note) + QStringLiteral("\n\n") + outcome
                                                 << head << outcome << kLines << false;
        QTest::newRow("short lines") << head + listed(200, QStringLiteral("line")) + u'\n' + outcome << head
                                     << outcome << kLines << false;
        QTest::newRow("blank lines between") << head + listed(40, note).replace(u'\n', QStringLiteral("\n\n")) +
                                                    QStringLiteral("\n\n") + outcome
                                             << head << outcome << kLines << false;
        QTest::newRow("runs of blank lines") << head + listed(40, note).replace(u'\n', QStringLiteral("\n\n\n")) +
                                                    QStringLiteral("\n\n") + outcome
                                             << head << outcome << kLines << false;
        // A single paragraph taller than the screen keeps as much of its beginning as fits.
        QString words;
        for (int i = 0; i < 2000; ++i)
            words += QStringLiteral("word%1 ").arg(i);
        QTest::newRow("one paragraph") << words.trimmed() << QStringLiteral("word0 word1 word2") << QString()
                                       << kBeginning << false;
        // Megabytes, as a notice quoting a line of a junk file: the box shows at once, and its
        // face says how much of the text its details hold.
        for (int i = 2000; i < 500000; ++i)
            words += QStringLiteral("word%1 ").arg(i);
        QTest::newRow("one paragraph of megabytes") << words.trimmed() << QStringLiteral("word0 word1 word2")
                                                    << QString() << kBeginning << true;
        QTest::newRow("short lines of megabytes") << head + listed(300000, QStringLiteral("line")) + u'\n' + outcome
                                                  << head << outcome << kLines << true;
    }

    void aLongBoxStaysOnTheScreenAndSaysWhatToDo()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, cut);
        QFETCH(bool, detailsCut);
        const Shown shown = show(text, QStringLiteral("long_box_") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        QVERIFY2(within(shown.frame, shown.room).isEmpty(), qPrintable(within(shown.frame, shown.room)));
        QVERIFY2(shown.labelWhole, qPrintable(shown.face));
        QVERIFY2(shown.face.startsWith(first), qPrintable(shown.face.left(200)));
        if (!last.isEmpty())
            QVERIFY2(shown.face.endsWith(last), qPrintable(shown.face.right(300)));
        if (cut == kWhole) {
            QCOMPARE(shown.face, text);
            QVERIFY(shown.details.isEmpty());
            return;
        }
        qsizetype held = text.size();
        if (detailsCut) {
            const QString wrong = cutDetails(text, shown.details, &held);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        } else {
            QCOMPARE(shown.details, text);
        }
        QVERIFY2(shown.face.size() > 200, qPrintable(shown.face));
        if (cut == kLines) {
            // The number the face gives is that of the lines only the details hold; where they
            // hold only the text's beginning, the face says how much of it.
            const CutLines lines = cutLines(text, shown.face);
            QVERIFY2(lines.said > 0, qPrintable(shown.face));
            QCOMPARE(lines.said, lines.hidden);
            QCOMPARE(lines.held, detailsCut ? int(held) : -1);
            QCOMPARE(lines.whole, detailsCut ? int(text.size()) : -1);
        } else {
            const QString says = detailsCut ? QStringLiteral("Show Details holds the beginning of the text, %1 of its %2 "
                                                             "characters.").arg(grouped(held), grouped(text.size()))
                                            : QStringLiteral("The whole text is under Show Details.");
            QVERIFY2(shown.face.endsWith(QStringLiteral("\u2026\n") + says), qPrintable(shown.face.right(200)));
        }
        QVERIFY2(within(shown.frameDetailed, shown.room).isEmpty(), qPrintable(within(shown.frameDetailed, shown.room)));
        QVERIFY2(shown.frameDetailed.height() > shown.frame.height(), "the details did not open");
    }

    // A box whose face says a short notice and whose details name every item it counts: the face
    // is fitted as any box's, and the details hold the box's own, after the whole face where the
    // face is cut.
    void aBoxWithDetailsOfItsOwnShowsThemBelowItsFace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("details");
        QTest::addColumn<bool>("faceCut");
        // Whether the details hold only their beginning (details of megabytes).
        QTest::addColumn<bool>("detailsCut");

        const QString notice = QStringLiteral(
            "The EDS folder of the device library holds 33 files that no device names: file1.eds, file2.eds, "
            "file3.eds, file4.eds, file5.eds and 28 more. Show Details names each, with why.");
        QStringList files;
        for (int i = 1; i <= 33; ++i)
            files.append(QStringLiteral("file%1.eds: the file cannot be read (Permission denied)").arg(i));
        QTest::newRow("a short notice") << notice << files.join(u'\n') << false << false;
        QTest::newRow("a notice taller than the screen") << kHead + listed(40, kNote) + u'\n' + kOutcome
                                                         << files.join(u'\n') << true << false;
        while (files.size() < 100000)
            files += QStringList(files);
        QTest::newRow("details of megabytes") << notice << files.join(u'\n') << false << true;
        // The character at the bound takes two code units: held whole or not at all.
        QTest::newRow("a character of two units at the bound")
            << notice << QString(99999, u'x') + QString::fromUcs4(U"\U0001F50C") + QString(40, u'y') << false << true;
    }

    void aBoxWithDetailsOfItsOwnShowsThemBelowItsFace()
    {
        QFETCH(QString, text);
        QFETCH(QString, details);
        QFETCH(bool, faceCut);
        QFETCH(bool, detailsCut);
        const Shown shown = show(text, QStringLiteral("detailed_box_") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'),
                                 details);
        QVERIFY2(within(shown.frame, shown.room).isEmpty(), qPrintable(within(shown.frame, shown.room)));
        QVERIFY2(within(shown.frameDetailed, shown.room).isEmpty(), qPrintable(within(shown.frameDetailed, shown.room)));
        QVERIFY2(shown.frameDetailed.height() > shown.frame.height(), "the details did not open");
        QVERIFY2(shown.labelWhole, qPrintable(shown.face));
        if (faceCut) {
            const CutLines lines = cutLines(text, shown.face);
            QVERIFY2(lines.said > 0, qPrintable(shown.face));
            QCOMPARE(lines.said, lines.hidden);
        } else {
            QCOMPARE(shown.face, text);
        }
        const QString held = faceCut ? text + QStringLiteral("\n\n") + details : details;
        if (detailsCut) {
            qsizetype heldChars = 0;
            const QString wrong = cutDetails(held, shown.details, &heldChars);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        } else {
            QCOMPARE(shown.details, held);
        }
    }

    // A script that stands in for the user sees a box's details of its own; a box without has none.
    void aScriptSeesTheDetails()
    {
        ScriptedPrompts prompts;
        prompts.messageAnswers = {plat::IDNO, plat::IDOK};
        const QString notice = QStringLiteral("2 files name no device: a.eds and b.eds. Remove them?");
        const QString details = QStringLiteral("a.eds: the file is empty\nb.eds: the file has no [Device] section");
        QCOMPARE(plat::MessageBoxDetailed(notice, details, plat::Buttons::YesNo, plat::Icon::Question), plat::IDNO);
        QCOMPARE(plat::MessageBox(QStringLiteral("The library is set up.")), plat::IDOK);
        QCOMPARE(prompts.messages.size(), 2);
        QCOMPARE(prompts.messages[0].text, notice);
        QCOMPARE(prompts.messages[0].details, details);
        QCOMPARE(prompts.messages[0].buttons, plat::Buttons::YesNo);
        QCOMPARE(prompts.messages[1].details, QString());
    }
};

QTEST_MAIN(PromptBoxTest)
#include "test_prompt_box.moc"
