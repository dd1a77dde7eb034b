// A form view on screen (offscreen) with the helpers its tests drive it by: select a tree item,
// click a grid cell, type into the in-place edit, pick from the in-place list.
#pragma once

#include "support/scripted_prompts.h"

#include "halvex/config/config_document.h"
#include "halvex/ui/modbus_config_view.h"
#include "support/hang_guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <functional>

enum class Leave { Enter, Tab, Click };

inline void ClickCell(plat::FlexGrid* grid, int row, int col)
{
    grid->scrollTo(grid->model()->index(row, col));
    const QRect r = grid->visualRect(grid->model()->index(row, col));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

inline void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// A double-click as the window system delivers it: press, release, double-click, release.
inline void DoubleClick(QWidget* w, QPoint at)
{
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// A right-click as the window system delivers it: the press, then the context-menu request.
inline void RightClick(QWidget* w, QPoint at)
{
    QTest::mousePress(w, Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &menu);
    QTest::mouseRelease(w, Qt::RightButton, {}, at);
}

// Types into the open in-place edit (its text is selected, so typing replaces it) and leaves it.
inline void TypeAndLeave(CModbusConfigView& view, const QString& text, Leave leave)
{
    QLineEdit* edit = view.inPlaceEdit();
    QVERIFY(edit->isVisible());
    QVERIFY(edit->hasFocus());
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Delete);
    } else {
        for (const QChar ch : text) {
            // A key beyond plain ASCII sends its character as the event's text.
            if (ch.unicode() > 0x7E)
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            else
                QTest::keyClick(edit, ch.toLatin1());
        }
    }
    switch (leave) {
    case Leave::Enter: QTest::keyClick(edit, Qt::Key_Return); break;
    case Leave::Tab: QTest::keyClick(edit, Qt::Key_Tab); break;
    case Leave::Click: ClickCell(view.grid(), view.clickedRow(), 0); break;
    }
    QVERIFY(!edit->isVisible());
}

// Picks an entry of the open in-place list as a user does with the keys: move to it, Enter.
inline void PickWithKeys(CModbusConfigView& view, const QString& entry)
{
    QComboBox* combo = view.inPlaceCombo();
    QVERIFY(combo->isVisible());
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kHangGuardMs);
    const int row = combo->findText(entry);
    QVERIFY2(row >= 0, qPrintable(entry));
    list->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!combo->isVisible(), kHangGuardMs);
}

// A view as the main window holds it, on a new configuration of a document of the model (1: the
// 100-series model), which fill, when given, then fills; the tree shows what is filled.
class ViewHarness {
public:
    explicit ViewHarness(int32_t model = 0, const std::function<void(CONFIG&)>& fill = {})
    {
        LoadHalvexTexts();
        doc.setDeviceModel(model);
        view.resize(1000, 700);
        view.show();
        view.OnInitialUpdate();
        if (fill) {
            fill(config());
            view.RebuildTree();
        }
        view.activateWindow();
        ok = QTest::qWaitForWindowActive(&view);
    }

    CONFIG& config() { return view.config(); }
    QTreeWidgetItem* node(int i) { return view.deviceNetRoot()->child(i); }

    ScriptedPrompts prompts;
    ConfigDocument doc;
    CModbusConfigView view{doc};
    bool ok = false;
};
