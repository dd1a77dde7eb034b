// A message box shown for real on a screen of 1024 by 768, as a new user's laptop or a panel PC
// shows it: a text longer than the screen is cut in its list, keeping what the box says and what
// to do on its face, and the box stays on the screen with its details shown.
#include "platform/ui/prompt.h"
#include "support/screens.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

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

// Shows the text in a message box and looks at it as it opened and with its details shown.
Shown show(const QString& text, const QString& picture)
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

// How the face of a cut box holds the text: its lines up to the note of the lines under the
// details, the note, then its last lines; the number the note gives and the lines it stands for
// (those that are not blank). -1 for either number where the face holds no such note or is not
// made of the text's own lines around it.
struct CutLines {
    int said = -1;
    int hidden = -1;
};

CutLines cutLines(const QString& text, const QString& face)
{
    static const QRegularExpression note(QStringLiteral("^\u2026 (\\d+) more lines? (are|is) under Show Details\\.$"));
    const QStringList lines = text.split(u'\n');
    const QStringList shown = face.split(u'\n');
    CutLines cut;
    for (qsizetype at = 0; at < shown.size(); ++at) {
        const QRegularExpressionMatch m = note.match(shown[at]);
        if (!m.hasMatch())
            continue;
        cut.said = m.captured(1).toInt();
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

        const QString head = QStringLiteral("The device library is damaged, and its file vendtype.ind cannot be mended:");
        const QString outcome = QStringLiteral(
            "The library is shown without these devices, the index files are left as they are, and the library "
            "cannot be changed until Druvon starts with vendtype.ind in order or with the devices' EDS files back "
            "in /home/user/.local/share/Druvon/System/EDS/.");
        const QString note = QStringLiteral(
            "device \"Valve Terminal\" is not shown: its device type is not in vendtype.ind, and its EDS file "
            "cannot name it (aaxxxxxxxxxxxxxxxxxxxxxxxxx...xxxxxxxxxxxxxxxxxxxxxxxxx.eds: the file cannot be read)");
        QTest::newRow("a short list") << head + listed(3, note) + u'\n' + outcome << head << outcome << kWhole;
        const QString longList = head + listed(40, note) + u'\n' + outcome;
        QTest::newRow("a list longer than the screen") << longList << head << outcome << kLines;
        QTest::newRow("a list and a blank line") << head + listed(40, note) + QStringLiteral("\n\n") + outcome
                                                 << head << outcome << kLines;
        QTest::newRow("short lines") << head + listed(200, QStringLiteral("line")) + u'\n' + outcome << head
                                     << outcome << kLines;
        QTest::newRow("blank lines between") << head + listed(40, note).replace(u'\n', QStringLiteral("\n\n")) +
                                                    QStringLiteral("\n\n") + outcome
                                             << head << outcome << kLines;
        // A single paragraph taller than the screen keeps as much of its beginning as fits.
        QString words;
        for (int i = 0; i < 2000; ++i)
            words += QStringLiteral("word%1 ").arg(i);
        QTest::newRow("one paragraph") << words.trimmed() << QStringLiteral("word0 word1 word2") << QString()
                                       << kBeginning;
    }

    void aLongBoxStaysOnTheScreenAndSaysWhatToDo()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, cut);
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
        QCOMPARE(shown.details, text);
        QVERIFY2(shown.face.size() > 200, qPrintable(shown.face));
        if (cut == kLines) {
            // The number the face gives is that of the lines only the details hold.
            const CutLines lines = cutLines(text, shown.face);
            QVERIFY2(lines.said > 0, qPrintable(shown.face));
            QCOMPARE(lines.said, lines.hidden);
        } else {
            QVERIFY2(shown.face.endsWith(QStringLiteral("\u2026\nThe whole text is under Show Details.")),
                     qPrintable(shown.face.right(200)));
        }
        QVERIFY2(within(shown.frameDetailed, shown.room).isEmpty(), qPrintable(within(shown.frameDetailed, shown.room)));
        QVERIFY2(shown.frameDetailed.height() > shown.frame.height(), "the details did not open");
    }
};

QTEST_MAIN(PromptBoxTest)
#include "test_prompt_box.moc"
