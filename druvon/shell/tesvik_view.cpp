/*
 * Shows the document's network diagram in a scroll area and turns mouse, key and drag input into
 * calls on the document's network. Hit tests use document coordinates (the client point plus the
 * scroll offsets) and a ViewMapping that carries the scale of the last drawing. A left press on
 * empty space starts a rubber band, drawn in client coordinates and turned into a rectangle
 * selection on release. InstallCommands binds the file, edit, view and property handlers to a
 * CommandTable, and setOnlineCommands adds the gateway commands only once that table is known. The
 * property window, explicit message window and online commands are installed from outside; until
 * then the commands that need them are unavailable or unbound.
 */
#include "tesvik_view.h"

#include "command_table.h"
#include "commands.h"
#include "druvon/texts.h"
#include "halvex_launcher.h"
#include "main_frame.h"
#include "druvon/library_ui/device_lib_tree.h"
#include "druvon/properties/network_dialogs.h"
#include "online_sequences.h"
#include "druvon/document/tesvik_doc.h"
#include "tesvik_app.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include <cmath>

using druvon::CMainFrame;

namespace {

// Maps "no node hit" to -1, the value m_pressedMac uses for a press on empty space.
int macOf(const CConfigNode* node)
{
    return node ? node->macId : -1;
}

}  // namespace

// Drops are accepted on both the viewport and the widget, so a library drag is seen wherever it
// enters. With mouse tracking off, Qt sends move events only while a button is held. A move event
// therefore always belongs to a press.
CTesvikView::CTesvikView(CTesvikApp& app, CMainFrame& frame) : m_app(app), m_frame(frame)
{
    setObjectName(QStringLiteral("networkView"));
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setMouseTracking(false);
    viewport()->setAcceptDrops(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(&document(), &CTesvikDoc::redrawRequested, this, &CTesvikView::Redraw);
}

CTesvikView::~CTesvikView() = default;

// Dereferences the application's document without a check, so a document must exist for any call
// that reaches it.
CTesvikDoc& CTesvikView::document() const
{
    return *m_app.document();
}

// Example: client (10, 20) with the scroll bars at (0, 180) gives document point (10, 200).
QPoint CTesvikView::documentPoint(const QPoint& client) const
{
    return client + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Empty when no left button is down, or when the press hit a node (m_pressedMac >= 0). A press on
// a node never draws a band.
QRect CTesvikView::bandOnScreen() const
{
    if (!m_buttonDown || m_pressedMac >= 0)
        return {};
    return QRect(m_screenBandStart, m_screenBandEnd).normalized();
}

// Stores the scale for mapping() and scaleFactor(), so later hit tests use the scale of the most
// recent drawing, whether that was the screen or a printer. The painter is scaled by dpi/96: at
// 144 dpi, one drawing pixel becomes 1.5 device pixels.
void CTesvikView::drawDiagram(QPainter& painter, const QSize& client, int dpiX, int dpiY)
{
    m_scale = DisplayScaleFactor(dpiX, dpiY);
    const DiagramDrawArea area = ViewDrawArea(client.width(), client.height(), m_scale);
    // Drawing coordinates are pixels at 96 dpi.
    painter.scale(dpiX / 96.0, dpiY / 96.0);
    document().Network().Draw(painter, area.rect, area.busRuns, m_app.diagramImages());
}

// Hit tests need both the current scale and the scroll offsets to turn a document point into a
// diagram element.
ViewMapping CTesvikView::mapping() const
{
    return {m_scale, QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value())};
}

void CTesvikView::repaintAreas(const std::vector<QRect>& areas)
{
    for (const QRect& r : areas)
        viewport()->update(r);
}

// The diagram is drawn translated by the scroll offsets inside save/restore. The band, drawn
// afterwards, stays in client coordinates and lies on top.
void CTesvikView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.save();
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    drawDiagram(painter, viewport()->size(), logicalDpiX(), logicalDpiY());
    painter.restore();
    const QRect band = bandOnScreen();
    if (!band.isNull()) {
        QStyleOptionFocusRect option;
        option.initFrom(viewport());
        option.rect = band;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, viewport());
        painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // Shrinking by one pixel keeps the 1-pixel outline inside the band rectangle, which
        // mouseMoveEvent repaints with a 2-pixel margin.
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
}

// The content height is the number of diagram rows times 180, and the vertical range is whatever
// exceeds the viewport. Example: 3 rows give 540; with a viewport 400 high, the range is 0..140,
// the page step 400 and the single step 5.
void CTesvikView::updateScrollBars()
{
    const int perRow = NodesPerRow({0, 0, viewport()->width(), viewport()->height()});
    const int height = DiagramRows(perRow) * 180;
    const int width = 100;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    // The single step is never below 1, even for a diagram under 100 pixels high.
    verticalScrollBar()->setSingleStep(height / 100 > 0 ? height / 100 : 1);
}

void CTesvikView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The number of nodes per row depends on the viewport size, so the row count and the scroll
    // ranges are recomputed after each resize.
    updateScrollBars();
}

// HitTestDown and HitTestRight fill `changed` with the areas whose look changed, and only those
// are repainted. The command table is refreshed because the enabled states depend on the
// selection.
void CTesvikView::mousePressEvent(QMouseEvent* event)
{
    std::vector<QRect> changed;
    if (event->button() == Qt::LeftButton) {
        m_buttonDown = true;
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        // The band start is kept twice: in document coordinates for the selection, and in client
        // coordinates for drawing it.
        m_bandStart = m_bandEnd = documentPoint(event->position().toPoint());
        m_screenBandStart = m_screenBandEnd = event->position().toPoint();
        m_pressedMac = macOf(document().Network().HitTestDown(m_bandStart, shift, mapping(), &changed));
    } else if (event->button() == Qt::RightButton) {
        // A right press records the hit node but leaves m_buttonDown unset, so it never starts a
        // band.
        m_pressedMac =
            macOf(document().Network().HitTestRight(documentPoint(event->position().toPoint()), mapping(), &changed));
    }
    repaintAreas(changed);
    m_commands->update();
}

void CTesvikView::mouseMoveEvent(QMouseEvent* event)
{
    // m_bandEnd is updated even when a node was pressed; it only matters when the release ends a
    // band.
    m_bandEnd = documentPoint(event->position().toPoint());
    if (m_buttonDown && m_pressedMac < 0) {
        const QRect old = bandOnScreen();
        m_screenBandEnd = event->position().toPoint();
        // The old and new band rectangles are repainted together, with a 2-pixel margin, so the
        // previous dotted outline is erased.
        viewport()->update(old.united(bandOnScreen()).adjusted(-2, -2, 2, 2));
    }
}

void CTesvikView::mouseReleaseEvent(QMouseEvent* event)
{
    // The right-button release only makes the pressed node current; the context menu is handled
    // separately in contextMenuEvent.
    if (event->button() == Qt::RightButton) {
        if (m_pressedMac >= 0)
            m_currentNodeMac = m_pressedMac;
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_buttonDown && m_pressedMac < 0) {
        // QRect::right() and bottom() are inclusive, so 1 is added to give SelectInRect exclusive
        // edges. Dragging from (30, 40) back to (10, 20) normalizes to left 10, top 20, right 30,
        // bottom 40, which is passed as {10, 20, 31, 41}.
        const QRect band = QRect(m_bandStart, m_bandEnd).normalized();
        // The flag is cleared before the repaint so that bandOnScreen() is empty and the band
        // outline disappears.
        m_buttonDown = false;
        viewport()->update();
        std::vector<QRect> changed;
        document().Network().SelectInRect({band.left(), band.top(), band.right() + 1, band.bottom() + 1},
                                          event->modifiers() & Qt::ShiftModifier, mapping(), &changed);
        repaintAreas(changed);
    }
    m_buttonDown = false;
    m_commands->update();
}

void CTesvikView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // m_pressedMac still holds the node from the press that came just before the double click.
    if (m_pressedMac >= 0)
        m_currentNodeMac = m_pressedMac;
    if (document().Network().Selection().size() == 1)
        OpenNodeProperties();
}

void CTesvikView::contextMenuEvent(QContextMenuEvent* event)
{
    m_commands->update();
    // The menu is chosen from the selection as the right press left it: the network menu when
    // nothing is selected, otherwise the model-edit menu.
    QMenu* menu = document().Network().Selection().empty() ? m_frame.networkMenu() : m_frame.modelEditMenu();
    menu->exec(event->globalPos());
}

void CTesvikView::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Delete goes through the command table. Every other key, including the arrows
    // that scroll, goes to the base class.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        m_commands->run(cmd::EditDelete);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CTesvikView::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering is treated like moving, so the same library-device test accepts or refuses the drag
    // from its first event.
    dragMoveEvent(event);
}

void CTesvikView::dragMoveEvent(QDragMoveEvent* event)
{
    if (LibraryDeviceFromMimeData(event->mimeData(), m_app.library()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CTesvikView::dropEvent(QDropEvent* event)
{
    const LibraryDevice* device = LibraryDeviceFromMimeData(event->mimeData(), m_app.library());
    if (!device) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Only the device is passed on; the drop position is not.
    m_app.AddLibraryDeviceToActiveDoc(*device);
}

void CTesvikView::Redraw()
{
    viewport()->update();
    // Redraw can be signalled by the document before InstallCommands has set the table, so the
    // pointer is checked.
    if (m_commands)
        m_commands->update();
    // The title is refreshed because a redraw can follow a change of the modified state or of the
    // path.
    m_frame.updateTitle();
}

void CTesvikView::OnInitialUpdate()
{
    // The first call, at the first document, closes nothing. Each later call means a network
    // replaced the previous one.
    document().ResetViewState();
    // A link left open by the previous network is closed when another one takes its place.
    if (++m_initialUpdates > 1)
        m_app.shellLink().CloseLink(m_app.linkSelection());
    // The pressed node and the scroll position are reset so that nothing from the previous network
    // lingers.
    m_pressedMac = -1;
    verticalScrollBar()->setValue(0);
    Redraw();
}

void CTesvikView::InstallCommands(CommandTable& c)
{
    m_commands = &c;
    // `one` is shared by several enable conditions: exactly one node selected.
    const auto one = [this] { return document().Network().Selection().size() == 1; };
    const auto hasProperties = [this, one] { return one() && bool(m_propertyWindow); };
    c.setHandler(cmd::FileSave, [this] { OnFileSave(); });
    c.setHandler(cmd::FileSaveAs, [this] { OnFileSaveAs(); });
    c.setHandler(cmd::FilePrint, [this] { OnFilePrint(false); });
    c.setHandler(cmd::FilePrintDirect, [this] { OnFilePrint(true); });
    c.setHandler(cmd::FilePrintPreview, [this] { OnFilePrintPreview(); });
    c.setHandler(cmd::FilePrintSetup, [this] { OnFilePrintSetup(); });
    c.setHandler(cmd::Refresh, [this] { Redraw(); });
    c.setHandler(cmd::Configure, [this] { OnConfigure(); });
    c.setHandler(cmd::NodeProperty, [this] { OpenNodeProperties(); }, hasProperties);
    // The tool bar's Property: the node's properties with one node selected, else the network's
    // property dialog (whose own menu entry stays unavailable).
    c.setHandler(cmd::PropertyTool, [this, one] {
        if (one())
            OpenNodeProperties();
        else
            OnNetworkProperty();
    });
    // The document's Edit and display-order commands.
    CTesvikDoc& doc = document();
    // These handlers capture the document object current at installation. They keep acting on that
    // object, not on whatever document() returns later.
    c.setHandler(cmd::EditCopy, [&doc] { doc.OnEditCopy(); }, [&doc] { return doc.CanCopy(); });
    c.setHandler(cmd::EditCut, [&doc] { doc.OnEditCut(); }, [&doc] { return doc.CanCut(); });
    c.setHandler(cmd::EditPaste, [&doc] { doc.OnEditPaste(); }, [] { return CTesvikDoc::CanPaste(); });
    c.setHandler(cmd::EditDelete, [&doc] { doc.OnEditDelete(); }, [&doc] { return doc.CanDelete(); });
    c.setHandler(cmd::SelectAll, [&doc] { doc.OnEditSelectAll(); });
    c.setHandler(cmd::ByTime, [&doc] { doc.OnViewByTime(); });
    // The two display-order commands are checked as a pair: order 0 checks By Time, order 1 checks
    // By Address.
    c.setChecked(cmd::ByTime, [&doc] { return doc.DisplayOrder() == 0; });
    c.setHandler(cmd::ByAddress, [&doc] { doc.OnViewByAddress(); });
    c.setChecked(cmd::ByAddress, [&doc] { return doc.DisplayOrder() == 1; });
    c.setHandler(cmd::RegisterAgain, [&doc] { doc.OnRegisterAgain(); }, [&doc] { return doc.CanRegisterAgain(); });
    // The explicit message dialog goes to the selected node.
    c.setHandler(cmd::SendExplicitMessage,
                 [this] {
                     const auto& selection = document().Network().Selection();
                     // The handler checks the selection and the window again, because it can be
                     // run without its enable condition having been checked.
                     if (selection.size() == 1 && m_explicitMessage)
                         m_explicitMessage(selection.front()->macId);
                 },
                 [this, one] { return document().online != 0 && one() && bool(m_explicitMessage); });
    // The online commands and the network property dialog: see setOnlineCommands.
}

// Ownership is taken even when nothing is bound. The handlers are registered only if
// InstallCommands ran before, so that call must come first.
void CTesvikView::setOnlineCommands(std::unique_ptr<OnlineCommands> commands)
{
    m_online = std::move(commands);
    if (!m_commands || !m_online)
        return;
    CommandTable& c = *m_commands;
    // The lambdas hold a raw pointer that stays valid as long as m_online owns the object.
    OnlineCommands* online = m_online.get();
    const auto isOnline = [this] { return document().online != 0; };
    const auto gateway = [online, isOnline] { return online->GatewayCondition() && !isOnline(); };
    // Network and the Modbus upload are available only offline, and Disconnect only online. The
    // node upload and Download also need the gateway condition.
    c.setHandler(cmd::Network, [online] { online->Network(); }, [isOnline] { return !isOnline(); });
    c.setHandler(cmd::Disconnect, [online] { online->Disconnect(); }, isOnline);
    c.setHandler(cmd::UploadModbus, [online] { online->Upload(); }, [isOnline] { return !isOnline(); });
    c.setHandler(cmd::UploadNode, [online] { online->Upload(); }, gateway);
    c.setHandler(cmd::Download, [online] { online->Download(); }, gateway);
}

void CTesvikView::setPropertyWindow(PropertyWindow window)
{
    m_propertyWindow = std::move(window);
    // The table is refreshed so that Node Property, whose enable condition depends on the window,
    // changes state at once.
    if (m_commands)
        m_commands->update();
}

void CTesvikView::setExplicitMessageWindow(ExplicitMessageWindow window)
{
    m_explicitMessage = std::move(window);
    if (m_commands)
        m_commands->update();
}

bool CTesvikView::OnFileSave()
{
    const QString path = document().PathName();
    // A document that has never been saved has no path, so Save behaves like Save As.
    if (path.isEmpty())
        return OnFileSaveAs();
    // The document says "Successfully saved!" once every byte is written, or why not.
    return document().OnSaveDocument(path);
}

bool CTesvikView::OnFileSaveAs()
{
    const QString path = plat::AskSaveFile(QStringLiteral("Druvon Files (*.qvn);;All Files (*.*)"),
                                           QStringLiteral("qvn"), QStringLiteral("*.qvn"), this);
    // An empty path means the dialog was cancelled: nothing is saved and false is returned.
    if (path.isEmpty())
        return false;
    if (!document().SaveAs(path))
        return false;
    // The new path goes to the recent-file list only after a successful save. Redraw then
    // refreshes the title with the new name.
    m_app.AddToRecentFileList(path);
    Redraw();
    return true;
}

void CTesvikView::printTo(QPrinter& printer)
{
    QPainter painter(&printer);
    // The page's paintable rectangle in printer pixels serves as the client size, so the layout
    // fits the printed page.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    drawDiagram(painter, page.size(), printer.logicalDpiX(), printer.logicalDpiY());
}

void CTesvikView::OnFilePrint(bool direct)
{
    // The printer is created once and kept, so choices made in Page Setup or the print dialog
    // carry over to later prints and previews.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    // A direct print skips the dialog and uses the kept printer as it stands.
    if (!direct) {
        QPrintDialog dialog(m_printer.get(), this);
        if (plat::ExecDialog(dialog) != QDialog::Accepted)
            return;
    }
    printTo(*m_printer);
}

void CTesvikView::OnFilePrintPreview()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    QPrintPreviewDialog preview(m_printer.get(), this);
    // The preview asks for pages through paintRequested, and each request is drawn by the same
    // printTo as real printing.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { printTo(*printer); });
    plat::ExecDialog(preview);
}

void CTesvikView::OnFilePrintSetup()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    QPageSetupDialog dialog(m_printer.get(), this);
    plat::ExecDialog(dialog);
}

void CTesvikView::OpenNodeProperties()
{
    CTesvikDoc& doc = document();
    if (doc.Network().Selection().empty() || !m_propertyWindow)
        return;
    CConfigNode* node = doc.Network().Selection().front();
    // Each MAC id from 0 to 63 that some node of the network uses is marked 1. Ids outside that
    // range are left out.
    std::array<int, 64> macTable{};
    for (const auto& n : doc.Network().Nodes())
        if (n->macId >= 0 && n->macId < 64)
            macTable[n->macId] = 1;
    // Online, the node must have been seen, must match its configured identity, and must have a
    // library device, checked in that order. Offline, none of these checks apply.
    if (doc.online) {
        const QString warning = plat::Text(druvon::texts::kWarningCaption);
        if (!node->seenOnline) {
            plat::MessageBoxCaptioned(
                warning,
                QStringLiteral("The node with the address %1 is not connected yet, and it cannot be edited online!")
                    .arg(node->macId),
                plat::Buttons::Ok, plat::Icon::Warning);
            return;
        }
        if (!node->identityMatches) {
            // Whatever the user decides there (the node may be replaced), the window does not open.
            if (m_online)
                m_online->ResolveNodeMismatch(*node);
            return;
        }
        if (!node->libraryDevice) {
            plat::MessageBoxCaptioned(warning,
                                      QStringLiteral("The device is not yet registered and cannot be edited online!"),
                                      plat::Buttons::Ok, plat::Icon::Warning);
            return;
        }
    }
    // A node with this placeholder name is not opened; the user is sent to the master scan list
    // instead.
    if (node->name == "No Product Name") {
        plat::MessageBox(QStringLiteral("If you want to view or modify the information of this node, please click "
                                        "the master scan list."));
        return;
    }
    m_app.linkSelection().isOnline = doc.online;
    // A false result means the window was not ended with OK, so the document stays unmodified.
    if (!m_propertyWindow(*node, macTable))
        return;
    // The index is rebuilt because the window may have changed the node's MAC id.
    doc.Network().RebuildAddressIndex();
    doc.SetModifiedFlag(true);
    Redraw();
}

void CTesvikView::OnNetworkProperty()
{
    CTesvikDoc& doc = document();
    CDeviceNetPro dialog(window());
    // A cancelled dialog leaves the document unchanged.
    if (plat::ExecDialog(dialog) != QDialog::Accepted)
        return;
    // The interface row is the access-path dialog's: this dialog leaves it as it is.
    doc.pathRadio = dialog.pathIndex;
}

void CTesvikView::OnConfigure()
{
    // Configure is given the view's redraw and the Halvex launch as callbacks.
    ConfigureCommand(document(), m_app.linkSelection(), m_app.shellLink(), [this] { Redraw(); },
                     [this] { RunHalvex(); });
}

void CTesvikView::RunHalvex()
{
    const QString program = HalvexProgramPath(m_app.programDirectory());
    const HalvexRun run = RunHalvexAndWait(program);
    // A missing program and one that would not start each get a warning and end the call. Any
    // other result brings the main window to the front.
    if (run.result == HalvexRun::Missing) {
        plat::MessageBox(QStringLiteral("The configuration program Halvex was not found. It belongs beside Druvon:\n%1")
                             .arg(program),
                         plat::Buttons::Ok, plat::Icon::Warning);
        return;
    }
    if (run.result == HalvexRun::NotStarted) {
        plat::MessageBox(QStringLiteral("The configuration program Halvex could not be started:\n%1\n%2")
                             .arg(program, run.error),
                         plat::Buttons::Ok, plat::Icon::Warning);
        return;
    }
    QWidget* top = window();
    top->raise();
    top->activateWindow();
}
