// What a user sees, checked on widgets grabbed offscreen: pictures kept when HALVEX_SCREENSHOT_DIR
// is set, and checks that labels, buttons, line edits and grid cells show their whole text.
// A failed check returns from its helper only; the test goes on and is marked failed.
#pragma once

#include "platform/ui/flex_grid.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QString>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

namespace screens {

// Grabs the widget; the picture is kept as <name>.png in HALVEX_SCREENSHOT_DIR when it is set.
inline void keep(QWidget* w, const QString& name)
{
    const QImage image = w->grab().toImage();
    QVERIFY(!image.isNull());
    const QByteArray dir = qgetenv("HALVEX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY2(image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png"))),
                 qPrintable(name));
}

inline void keep(QWidget* w, const char* name)
{
    keep(w, QString::fromLatin1(name));
}

// A button's text as drawn: a lone '&' marks the shortcut letter and is not drawn, "&&" draws one '&'.
inline QString drawnText(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'&')
            text.remove(i, 1);
    return text;
}

// The label shows its text whole: on one line wide enough and high enough, or, for a label that
// wraps its words, high enough for the lines its width makes.
inline void labelFits(const QLabel* l)
{
    if (l->wordWrap()) {
        QVERIFY2(l->height() >= l->heightForWidth(l->width()), qPrintable(QStringLiteral("label cut: ") + l->text()));
        return;
    }
    QVERIFY2(l->width() >= l->fontMetrics().horizontalAdvance(l->text()),
             qPrintable(QStringLiteral("label cut: ") + l->text()));
    QVERIFY2(l->height() >= l->fontMetrics().height(), qPrintable(QStringLiteral("label too low: ") + l->text()));
}

inline void buttonFits(const QAbstractButton* b)
{
    const QString t = drawnText(b->text());
    QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(t), qPrintable(QStringLiteral("button cut: ") + t));
}

// The edit shows its whole value, with room for its frame.
inline void editFits(const QLineEdit* e)
{
    QVERIFY2(e->width() >= e->fontMetrics().horizontalAdvance(e->text()) + 8,
             qPrintable(QStringLiteral("value cut: ") + e->text()));
}

// Every visible label, button and line edit with a text shows it whole.
inline void textsFit(QWidget* top)
{
    for (QLabel* l : top->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty())
            labelFits(l);
    for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty())
            buttonFits(b);
    for (QLineEdit* e : top->findChildren<QLineEdit*>())
        if (e->isVisible() && !e->text().isEmpty())
            editFits(e);
}

// Every text of the grid fits its cell, with the cell's margins, and every row is a line high.
inline void cellsFit(const plat::FlexGrid* grid)
{
    const QFontMetrics fm = grid->fontMetrics();
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QString t = grid->textMatrix(r, c);
            if (t.isEmpty())
                continue;
            QVERIFY2(fm.horizontalAdvance(t) + 6 <= grid->columnWidth(c), qPrintable(QStringLiteral("cell cut: ") + t));
            QVERIFY2(fm.height() <= grid->rowHeight(r), qPrintable(QStringLiteral("row too low: ") + t));
        }
}

// Every heading and cell of the table fits its column, and no column hides behind a scroll bar.
inline void columnsFit(const QTableWidget* table)
{
    const QFontMetrics cells = table->fontMetrics();
    const QFontMetrics heads = table->horizontalHeader()->fontMetrics();
    int total = 0;
    for (int c = 0; c < table->columnCount(); ++c) {
        const int width = table->columnWidth(c);
        total += width;
        const QString heading = table->horizontalHeaderItem(c)->text();
        QVERIFY2(width >= heads.horizontalAdvance(heading) + 8, qPrintable(QStringLiteral("heading cut: ") + heading));
        for (int r = 0; r < table->rowCount(); ++r) {
            const QString t = table->item(r, c) ? table->item(r, c)->text() : QString();
            QVERIFY2(width >= cells.horizontalAdvance(t) + 8, qPrintable(QStringLiteral("cell cut: ") + t));
        }
    }
    QVERIFY(table->viewport()->width() >= total);
}

}  // namespace screens
