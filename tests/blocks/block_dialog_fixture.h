// What the dialog tests share: a target to bind the dialogs to in either flavour, a stand-in for
// the user at message boxes that also notes each box's caption, and the user's gestures.
#pragma once

#include "support/scripted_prompts.h"

#include "blocks/profibus_record.h"
#include "blocks_ui/tree_drag.h"
#include "druvon/model/node_records.h"
#include "platform/ui/flex_grid.h"
#include "platform/core/texts.h"
#include "support/hang_guard.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

#include <memory>

// Druvon's string table, as the Druvon program has it; the tests run as Halvex, whose table is the
// program's.
inline const plat::StringTable& DruvonTexts()
{
    static const plat::StringTable table = [] {
        plat::StringTable t;
        t.Load(QStringLiteral(DRUVON_STRINGS));
        return t;
    }();
    return table;
}

// Halvex binds the dialog to its one table and the FIELDBUS totals, Druvon to a node's record;
// the tests use a loose table with two texts for the first and a record for the second.
struct BlockTarget {
    explicit BlockTarget(bool druvonFlavour) : druvon(druvonFlavour) {}
    bool druvon;
    // The property page's first show prepares the record.
    tagPROFIBUS record = [] {
        tagPROFIBUS r;
        PrepareProfinetRecord(r);
        return r;
    }();
    // The property page keeps the record bound while its dialog runs.
    ProfibusRecordBinding recordBinding{record};
    ProfinetBlockTable halvexTable;
    QByteArray halvexInput = "0";
    QByteArray halvexOutput = "0";

    ProfinetBlockBinding binding()
    {
        return druvon ? recordBinding.binding() : ProfinetBlockBinding{&halvexTable, &halvexInput, &halvexOutput};
    }
    ProfinetBlockTable& table() { return *binding().table; }
    QByteArray& inputTotal() { return *binding().inputTotal; }
    QByteArray& outputTotal() { return *binding().outputTotal; }
    BlockDialogFlavour flavour(uint32_t variant = 0) const
    {
        return druvon ? DruvonBlockFlavour(DruvonTexts()) : HalvexBlockFlavour(plat::ProgramTexts(), variant);
    }
    // Blocks already in the table before the dialog opens.
    void add(int kind, int size) { AddBlock(table(), kind, size, inputTotal(), outputTotal()); }
};

class CaptionedPrompts : public ScriptedPrompts {
public:
    QStringList captions;
    int message(int textId, const QString& text, plat::Buttons buttons, plat::Icon icon) override
    {
        captions.append(plat::PromptCaption());
        return ScriptedPrompts::message(textId, text, buttons, icon);
    }
};

inline bool showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    // A dialog over its owner counts as active before the activation has arrived: wait for the
    // application to name it.
    return QTest::qWaitFor([&w] { return QApplication::activeWindow() == &w; }, kHangGuardMs);
}

// A double-click as a user makes it: press, release, double-click, release.
inline void doubleClick(QWidget* target, QPoint at)
{
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

inline QPoint itemPoint(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    return tree->visualItemRect(item).center();
}

// Opens a root as a user would: click it and press the right arrow key.
inline void expandRoot(QTreeWidget* tree, QTreeWidgetItem* root)
{
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, itemPoint(tree, root));
    QTest::keyClick(tree, Qt::Key_Right);
}

inline QPoint cellPoint(plat::FlexGrid* grid, int row, int col)
{
    const QModelIndex index = grid->model()->index(row, col);
    grid->scrollTo(index);
    return grid->visualRect(index).center();
}

inline void clickCell(plat::FlexGrid* grid, int row, int col = 1)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellPoint(grid, row, col));
}

inline void doubleClickCell(plat::FlexGrid* grid, int row, int col = 1)
{
    doubleClick(grid->viewport(), cellPoint(grid, row, col));
}

inline QStringList gridRow(plat::FlexGrid* grid, int row)
{
    QStringList out;
    for (int c = 0; c < 4; ++c)
        out.append(grid->textMatrix(row, c));
    return out;
}
