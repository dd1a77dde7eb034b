// The Edit menu's node and command commands, their twins on the device tree's context menu, and
// the rules that enable them.
#include "command_install.h"

#include "commands.h"
#include "main_frame.h"
#include "halvex/ui/mapping_type_dialog.h"
#include "halvex/ui/modbus_config_view.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>

using halvex::CMainFrame;

namespace {

// A value being typed into the grid belongs to the configuration before any command of the
// window acts on it. Clicks elsewhere and the keyboard move the focus and so end the edit; a tool
// bar button takes no focus, a menu opens as a popup that the edit outlives, and closing the
// window moves no focus, so these three are watched here.
class TypedValueGuard : public QObject {
public:
    TypedValueGuard(CModbusConfigView* view, QObject* parent) : QObject(parent), m_view(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Close) {
            m_view->FinishInPlaceEditing();
        } else if (e->type() == QEvent::MouseButtonPress
                   && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && m_view->editOpen()) {
            m_view->FinishInPlaceEditing();
            // A refused value was reported in a message box, which took the button's release:
            // the press then ends there and the user clicks again.
            if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
                return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    CModbusConfigView* m_view;
};

// The context menu of the device tree at a screen position. It offers the frame's commands with
// their current enabling; the chosen one runs once the menu is gone.
void ShowTreeContextMenu(CMainFrame& frame, const QPoint& at)
{
    frame.updateCommandUi();
    QMenu menu(&frame);
    menu.setObjectName(QStringLiteral("treeContextMenu"));
    for (int id : {cmd::AddNodeContext, cmd::DeleteNodeContext, cmd::IncreaseMappingContext, cmd::DeleteMappingContext,
                   cmd::CopyNode, cmd::PasteNode}) {
        const QAction* command = frame.action(id);
        if (!command)
            continue;
        QAction* entry = menu.addAction(command->text());
        entry->setData(id);
        entry->setEnabled(command->isEnabled());
    }
    if (const QAction* chosen = menu.exec(at))
        frame.runCommand(chosen->data().toInt());
}

}  // namespace

void InstallEditCommands(CMainFrame& frame)
{
    CModbusConfigView* view = frame.view();
    // A value still being typed into the grid is taken before a command changes the lists.
    const auto handler = [view](void (CModbusConfigView::*run)()) {
        return [view, run] {
            view->FinishInPlaceEditing();
            (view->*run)();
        };
    };
    const auto increaseMapping = [view, &frame] {
        view->FinishInPlaceEditing();
        RunMappingTypeDialog(*view, &frame);
    };
    const auto canAddNode = [view] { return view->canAddNode(); };
    const auto canDeleteNode = [view] { return view->canDeleteNode(); };
    const auto canIncreaseMapping = [view] { return view->canIncreaseMapping(); };
    const auto canDeleteMapping = [view] { return view->canDeleteMapping(); };

    frame.setCommandHandler(cmd::AddNode, handler(&CModbusConfigView::OnAddNode), canAddNode);
    frame.setCommandHandler(cmd::AddNodeContext, handler(&CModbusConfigView::OnAddNodeContext), canAddNode);
    frame.setCommandHandler(cmd::DeleteNode, handler(&CModbusConfigView::OnDeleteNode), canDeleteNode);
    frame.setCommandHandler(cmd::DeleteNodeContext, handler(&CModbusConfigView::OnDeleteNode), canDeleteNode);
    frame.setCommandHandler(cmd::IncreaseMapping, increaseMapping, canIncreaseMapping);
    frame.setCommandHandler(cmd::IncreaseMappingContext, increaseMapping, canIncreaseMapping);
    frame.setCommandHandler(cmd::DeleteMapping, handler(&CModbusConfigView::OnDeleteMapping), canDeleteMapping);
    frame.setCommandHandler(cmd::DeleteMappingContext, handler(&CModbusConfigView::OnDeleteMapping), canDeleteMapping);
    frame.setCommandHandler(cmd::CopyNode, handler(&CModbusConfigView::OnCopyNode),
                            [view] { return view->OnUpdateCopyNode(); });
    frame.setCommandHandler(cmd::PasteNode, handler(&CModbusConfigView::OnPasteNode),
                            [view] { return view->OnUpdatePasteNode(); });

    auto* guard = new TypedValueGuard(view, &frame);
    frame.installEventFilter(guard);
    if (QToolBar* bar = frame.toolBar())
        for (QAction* a : bar->actions())
            if (QWidget* button = bar->widgetForAction(a))
                button->installEventFilter(guard);
    // The menus: before one opens, as a message about a refused value must not meet an open menu.
    for (QAction* a : frame.menuBar()->actions())
        if (QMenu* menu = a->menu())
            QObject::connect(menu, &QMenu::aboutToShow, view, [view] { view->FinishInPlaceEditing(); });

    QObject::connect(view, &CModbusConfigView::treeContextMenuRequested, &frame,
                     [&frame](const QPoint& at) { ShowTreeContextMenu(frame, at); });
}
