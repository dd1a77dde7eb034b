// The network view: draws the document's network diagram, turns mouse actions into selection,
// rubber-band selection and the drop of a device dragged out of the library, shows the context menus, and runs the
// commands on the network as a whole or on the selected node: Save, Save as, Print, Refresh, node
// properties, Configure (starting Halvex), and the online commands once they are installed.
#pragma once

#include "druvon/model/diagram_layout.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>

#include <array>
#include <functional>
#include <memory>

class CConfigNode;
namespace druvon {
class CMainFrame;
}  // namespace druvon
class CommandTable;
class CTesvikApp;
class CTesvikDoc;
struct LibraryDevice;
class QPainter;
class QPrinter;

// The commands that talk to the gateway (Network, Disconnect, Upload, Download) and the
// node-mismatch dialog of online properties. Until they are installed their menu entries and
// buttons stay disabled.
class OnlineCommands {
public:
    virtual ~OnlineCommands() = default;
    virtual void Network() = 0;
    virtual void Disconnect() = 0;
    virtual void Upload() = 0;
    virtual void Download() = 0;
    // The first selected node is the Modbus TCP gateway (the condition of Upload from the node's
    // menu and of Download).
    virtual bool GatewayCondition() const = 0;
    // The properties of an online node whose device is not the one configured were asked for:
    // offers to keep the node or to replace it by the reported device.
    virtual void ResolveNodeMismatch(CConfigNode& node) {}
};

// The node's property window: runs it on the node with the table of used MAC ids; true when it
// ended with OK. It comes with the property pages; until it is installed the node-properties
// commands stay disabled.
using PropertyWindow = std::function<bool(CConfigNode& node, const std::array<int, 64>& macTable)>;

// The explicit message dialog: runs it on the node with this MAC id. Send Explicit Message, enabled
// while online with one node selected, runs it on the selected node once it is installed.
using ExplicitMessageWindow = std::function<void(int mac)>;

class CTesvikView : public QAbstractScrollArea {
    Q_OBJECT
public:
    CTesvikView(CTesvikApp& app, druvon::CMainFrame& frame);
    ~CTesvikView() override;

    CTesvikDoc& document() const;
    // Binds the view's commands to the frame's command table.
    void InstallCommands(CommandTable& commands);
    void setOnlineCommands(std::unique_ptr<OnlineCommands> commands);
    void setPropertyWindow(PropertyWindow window);
    void setExplicitMessageWindow(ExplicitMessageWindow window);

    // After a new document or a load.
    void OnInitialUpdate();

    bool OnFileSave();
    bool OnFileSaveAs();
    void OnConfigure();
    // Starts Halvex from the program folder, waits for its end (the window only repaints), then
    // brings the main window to the front; a Halvex that is missing or does not start is named.
    void RunHalvex();
    void OpenNodeProperties();
    // The network's property dialog: the document's path radio, interface row and path-chosen
    // flag go in; OK stores the path radio and the interface row back.
    void OnNetworkProperty();
    void Redraw();

    // The MAC id of the node last pointed at by a right-button release or a double click.
    int currentNodeMac() const { return m_currentNodeMac; }
    // The display scale factor used by the last drawing: 1.0 at 96 dpi, 0.25 more per full 24 dpi.
    double scaleFactor() const { return m_scale; }
    // The point in document coordinates: the client point plus the scroll positions.
    QPoint documentPoint(const QPoint& client) const;
    // The rubber band on screen while the left button is down over empty space; empty otherwise.
    QRect bandOnScreen() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A device dragged out of the library tree is added to the network where it is dropped.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void drawDiagram(QPainter& painter, const QSize& client, int dpiX, int dpiY);
    ViewMapping mapping() const;
    // Repaints the areas whose selection a mouse action changed.
    void repaintAreas(const std::vector<QRect>& areas);
    void updateScrollBars();
    void printTo(QPrinter& printer);
    void OnFilePrint(bool direct);
    void OnFilePrintPreview();
    void OnFilePrintSetup();

    CTesvikApp& m_app;
    druvon::CMainFrame& m_frame;
    CommandTable* m_commands = nullptr;
    std::unique_ptr<OnlineCommands> m_online;
    PropertyWindow m_propertyWindow;
    ExplicitMessageWindow m_explicitMessage;
    std::unique_ptr<QPrinter> m_printer;

    bool m_buttonDown = false;
    QPoint m_bandStart;        // document coordinates
    QPoint m_bandEnd;
    QPoint m_screenBandStart;  // client coordinates
    QPoint m_screenBandEnd;
    int m_pressedMac = -1;      // MAC id of the node hit by the last press; -1 none
    int m_currentNodeMac = 0;
    double m_scale = 1.0;
    int m_initialUpdates = 0;
};
