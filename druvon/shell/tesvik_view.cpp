#include "tesvik_view.h"

#include "caption_prompt.h"
#include "command_table.h"
#include "commands.h"
#include "halvex_launcher.h"
#include "main_frame.h"
#include "model_stub/network_model.h"
#include "tesvik_app.h"
#include "platform/prompt.h"
#include "platform/texts.h"

#include <QContextMenuEvent>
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

namespace {

constexpr char kSavedText[] = "Successfully saved!";

// The nodes per row of a diagram this wide, at least one.
int nodesPerRow(int width)
{
    return std::max(1, (width - 60) / 100);
}

int macOf(const CConfigNode* node)
{
    return node ? node->macId : -1;
}

}  // namespace

CTesvikView::CTesvikView(CTesvikApp& app, CMainFrame& frame) : m_app(app), m_frame(frame)
{
    setObjectName(QStringLiteral("networkView"));
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(&document(), &CTesvikDoc::redrawRequested, this, &CTesvikView::Redraw);
}

CTesvikView::~CTesvikView() = default;

CTesvikDoc& CTesvikView::document() const
{
    return *m_app.document();
}

double CTesvikView::ScaleFactorFor(int dpiX, int dpiY)
{
    const int average = (dpiX + dpiY) / 2;
    const double factor = 1.0 + 0.25 * ((average - 96) / 24);
    return factor < 1.0 ? 1.0 : factor;
}

void CTesvikView::DiagramLayout(const QRect& client, double scale, QRect* rect, int* runs)
{
    const int left = client.left();
    const int top = client.top();
    int right = int((client.left() + client.width()) / scale);
    const int bottom = int((client.top() + client.height()) / scale);
    const int perRow = nodesPerRow(right - left);
    const int rows = (64 + perRow - 1) / perRow;
    *runs = rows / 2 + 1;
    if (right - left < 141)
        right = left + 141;
    *rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QPoint CTesvikView::documentPoint(const QPoint& client) const
{
    return client + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QRect CTesvikView::bandOnScreen() const
{
    if (!m_buttonDown || m_pressedMac >= 0)
        return {};
    return QRect(m_screenBandStart, m_screenBandEnd).normalized();
}

void CTesvikView::drawDiagram(QPainter& painter, const QRect& client, int dpiX, int dpiY)
{
    m_scale = ScaleFactorFor(dpiX, dpiY);
    QRect rect;
    int runs = 0;
    DiagramLayout(client, m_scale, &rect, &runs);
    // Drawing coordinates are pixels at 96 dpi.
    painter.scale(dpiX / 96.0, dpiY / 96.0);
    document().network.Draw(painter, rect, runs, m_app.images(), m_scale);
}

void CTesvikView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.save();
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    drawDiagram(painter, viewport()->rect(), logicalDpiX(), logicalDpiY());
    painter.restore();
    const QRect band = bandOnScreen();
    if (!band.isNull()) {
        QStyleOptionFocusRect option;
        option.initFrom(viewport());
        option.rect = band;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, viewport());
        painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
}

void CTesvikView::updateScrollBars()
{
    const int perRow = nodesPerRow(viewport()->width());
    const int height = (64 + perRow - 1) / perRow * 180;
    const int width = 100;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(height / 100 > 0 ? height / 100 : 1);
}

void CTesvikView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void CTesvikView::invalidate(const QRect& rect)
{
    if (rect.isNull())
        viewport()->update();
    else
        viewport()->update(rect);
}

void CTesvikView::mousePressEvent(QMouseEvent* event)
{
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const auto inv = [this](const QRect& r) { invalidate(r); };
    if (event->button() == Qt::LeftButton) {
        m_buttonDown = true;
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        m_bandStart = m_bandEnd = documentPoint(event->position().toPoint());
        m_screenBandStart = m_screenBandEnd = event->position().toPoint();
        m_pressedMac = macOf(document().network.HitTestDown(m_bandStart, shift, m_scale, scroll, inv));
        viewport()->update();
    } else if (event->button() == Qt::RightButton) {
        m_pressedMac = macOf(document().network.HitTestRight(documentPoint(event->position().toPoint()), m_scale, scroll, inv));
    }
    m_commands->update();
}

void CTesvikView::mouseMoveEvent(QMouseEvent* event)
{
    m_bandEnd = documentPoint(event->position().toPoint());
    if (m_buttonDown && m_pressedMac < 0) {
        const QRect old = bandOnScreen();
        m_screenBandEnd = event->position().toPoint();
        viewport()->update(old.united(bandOnScreen()).adjusted(-2, -2, 2, 2));
    }
}

void CTesvikView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (m_pressedMac >= 0)
            m_currentNodeMac = m_pressedMac;
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_drag.active && m_drag.device) {
        const LibraryDevice* device = m_drag.device;
        m_drag.Reset();
        unsetCursor();
        m_buttonDown = false;
        document().AddLibraryDevice(*device);
        return;
    }
    if (m_buttonDown && m_pressedMac < 0) {
        const QRect band = QRect(m_bandStart, m_bandEnd).normalized();
        m_buttonDown = false;
        viewport()->update();
        const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
        document().network.SelectInRect(band, event->modifiers() & Qt::ShiftModifier, m_scale, scroll,
                                         [this](const QRect& r) { invalidate(r); });
    }
    m_buttonDown = false;
    m_commands->update();
}

void CTesvikView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_pressedMac >= 0)
        m_currentNodeMac = m_pressedMac;
    if (document().network.selection.size() == 1)
        OpenNodeProperties();
}

void CTesvikView::contextMenuEvent(QContextMenuEvent* event)
{
    m_commands->update();
    QMenu* menu = document().network.selection.isEmpty() ? m_frame.networkMenu() : m_frame.modelEditMenu();
    menu->exec(event->globalPos());
}

void CTesvikView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        m_commands->run(cmd::EditDelete);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CTesvikView::Redraw()
{
    viewport()->update();
    if (m_commands)
        m_commands->update();
    m_frame.updateTitle();
}

QString CTesvikView::DocumentTitle() const
{
    const QString path = document().GetPathName();
    return path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName();
}

void CTesvikView::OnInitialUpdate()
{
    CTesvikDoc& doc = document();
    doc.online = 0;
    doc.network.ClearOnlineMarks();
    doc.pathRadio = 0;
    doc.network.displayOrder = 0;
    doc.interfaceRow = 1;
    doc.pathChosen = 0;
    // A link left open by the previous network is closed when another one takes its place.
    if (++m_initialUpdates > 1)
        m_app.gatewayLink().CloseLink(m_app.linkSelection(), false);
    m_pressedMac = -1;
    verticalScrollBar()->setValue(0);
    Redraw();
}

void CTesvikView::InstallCommands(CommandTable& c)
{
    m_commands = &c;
    const auto one = [this] { return document().network.selection.size() == 1; };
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
    // The tool bar's Property: the node's properties, else the network's property dialog, which
    // stays unavailable as its menu entry does.
    c.setHandler(cmd::PropertyTool, [this] { OpenNodeProperties(); }, hasProperties);
    CTesvikDoc& doc = document();
    c.setHandler(cmd::EditDelete, [&doc] { doc.OnEditDelete(); }, [&doc] { return !doc.network.selection.isEmpty(); });
    // The online commands and the network property dialog: see setOnlineCommands.
}

void CTesvikView::setOnlineCommands(std::unique_ptr<OnlineCommands> commands)
{
    m_online = std::move(commands);
    if (!m_commands || !m_online)
        return;
    CommandTable& c = *m_commands;
    OnlineCommands* online = m_online.get();
    const auto isOnline = [this] { return document().online != 0; };
    const auto gateway = [online, isOnline] { return online->GatewayCondition() && !isOnline(); };
    c.setHandler(cmd::Network, [online] { online->Network(); }, [isOnline] { return !isOnline(); });
    c.setHandler(cmd::Disconnect, [online] { online->Disconnect(); }, isOnline);
    c.setHandler(cmd::UploadModbus, [online] { online->Upload(); }, [isOnline] { return !isOnline(); });
    c.setHandler(cmd::UploadNode, [online] { online->Upload(); }, gateway);
    c.setHandler(cmd::Download, [online] { online->Download(); }, gateway);
    c.setHandler(cmd::SendExplicitMessage, [online] { online->SendExplicitMessage(); },
                 [this, isOnline] { return isOnline() && document().network.selection.size() == 1; });
}

void CTesvikView::setPropertyWindow(PropertyWindow window)
{
    m_propertyWindow = std::move(window);
    if (m_commands)
        m_commands->update();
}

bool CTesvikView::saveTo(const QString& path)
{
    if (!document().OnSaveDocument(path))
        return false;
    plat::MessageBox(QString::fromLatin1(kSavedText));
    return true;
}

bool CTesvikView::OnFileSave()
{
    const QString path = document().GetPathName();
    if (path.isEmpty())
        return OnFileSaveAs();
    return saveTo(path);
}

bool CTesvikView::OnFileSaveAs()
{
    const QString path = plat::AskSaveFile(QStringLiteral("Druvon Files (*.qvn);;All Files (*.*)"),
                                           QStringLiteral("qvn"), QStringLiteral("*.qvn"), this);
    if (path.isEmpty())
        return false;
    if (!document().OnSaveDocument(path))
        return false;
    document().SetPathName(path);
    m_app.AddToRecentFileList(path);
    Redraw();
    plat::MessageBox(QString::fromLatin1(kSavedText));
    return true;
}

void CTesvikView::printTo(QPrinter& printer)
{
    QPainter painter(&printer);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    drawDiagram(painter, QRect(QPoint(0, 0), page.size()), printer.logicalDpiX(), printer.logicalDpiY());
}

void CTesvikView::OnFilePrint(bool direct)
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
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
    if (doc.network.selection.isEmpty() || !m_propertyWindow)
        return;
    CConfigNode* node = doc.network.selection.first();
    std::array<int, 64> macTable{};
    for (const CConfigNode* n : doc.network.nodes)
        if (n->macId >= 0 && n->macId < 64)
            macTable[n->macId] = 1;
    if (doc.online) {
        const QString warning = plat::Text(65024);
        if (!node->seenOnline) {
            MessageBoxWithCaption(
                warning,
                QStringLiteral("The node with the address %1 is not connected yet, and it cannot be edited online!")
                    .arg(node->macId),
                plat::Buttons::Ok, plat::Icon::Warning);
            return;
        }
        if (!node->identityMatches) {
            // The node-mismatch dialog joins with the online commands; the command ends here
            // whatever it decides.
            return;
        }
        if (!node->libraryDevice) {
            MessageBoxWithCaption(warning,
                                  QStringLiteral("The device is not yet registered and cannot be edited online!"),
                                  plat::Buttons::Ok, plat::Icon::Warning);
            return;
        }
    }
    if (node->name == "No Product Name") {
        plat::MessageBox(QStringLiteral("If you want to view or modify the information of this node, please click "
                                        "the master scan list."));
        return;
    }
    m_app.linkSelection().isOnline = doc.online;
    if (!m_propertyWindow(*node, macTable))
        return;
    doc.network.RebuildAddressIndex();
    doc.SetModifiedFlag(true);
    Redraw();
}

void CTesvikView::OnConfigure()
{
    LinkSelection& link = m_app.linkSelection();
    CTesvikDoc& doc = document();
    const QString caption = QString::fromLatin1(kAppName);
    if (link.oneClickSaveDone == 0 && link.linkMedium != 1) {
        const int answer = MessageBoxWithCaption(
            caption,
            QStringLiteral("You did not perform a one-click save after rescanning, and the uploaded configuration "
                           "information may be inconsistent with the device information you are currently "
                           "scanning. Whether to perform one-key save?"),
            plat::Buttons::YesNoCancel);
        if (answer == plat::IDYES) {
            link.oneClickSaveDone = 1;
            m_app.gatewayLink().SaveScanList(link);
        }
    }
    if (doc.online) {
        const int answer = MessageBoxWithCaption(
            caption,
            QStringLiteral("Performing an upload or download configuration will disconnect the network. Do you want to "
                           "continue?"),
            plat::Buttons::YesNoCancel);
        if (answer != plat::IDYES)
            return;
        doc.online = 0;
        doc.network.ClearOnlineMarks();
        m_app.gatewayLink().CloseLink(link, true);
        Redraw();
    }
    MessageBoxWithCaption(caption,
                          QStringLiteral("After entering the configuration mode, the main interface of Druvon is in "
                                         "standby mode, please do not operate it!"),
                          plat::Buttons::Ok);
    const QString program = HalvexProgramPath(m_app.programDirectory());
    const HalvexRun run = RunHalvexAndWait(program);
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
