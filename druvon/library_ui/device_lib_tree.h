// The device library tree: a view of the library's records (see library_tree_model.h) that shows
// every registered device twice, under its device type and under its manufacturer's device type,
// with its revisions below it. Every rebuild lets all rows go. A device is dragged out of the tree
// onto the network view as data of our own MIME type, which names the device by its identity.
#pragma once

#include "library_images.h"
#include "library_tree_model.h"

#include <QTreeView>

class CEDSLibManager;
class QMimeData;

// The MIME type of a library device being dragged, and its data: the five identity numbers.
inline constexpr char kLibraryDeviceMimeType[] = "application/x-druvon-library-device";
QMimeData* LibraryDeviceMimeData(const LibraryDevice& device);
// The library's record for dragged data (a device or a revision); null when the data are not a
// library device or the library no longer holds it.
const LibraryDevice* LibraryDeviceFromMimeData(const QMimeData* data, const CEDSLibManager& library);

class CDeviceLibTree : public QTreeView {
    Q_OBJECT
public:
    explicit CDeviceLibTree(QWidget* parent = nullptr);

    void setLibrary(CEDSLibManager* library, const LibraryImages* images);
    CLibraryTreeModel* libraryModel() const { return m_model; }

    // Shows the library's lists as they are now, with the root and both groups open.
    void Fill();

    QModelIndex deviceNetIndex() const;
    QModelIndex typeGroupIndex() const;
    QModelIndex vendorGroupIndex() const;

    // The selected row (single selection); invalid when none.
    QModelIndex selectedIndex() const;
    // The selected row's device record when it shows a device; null otherwise.
    LibraryDevice* selectedDevice() const;

    void ExpandAll();
    void ContractAll();

    // The width the tree needs to show the rows it shows now whole, with room for its scroll bar.
    int contentWidth() const;

signals:
    // Every row was let go: whoever keeps rows of the tree lets them go.
    void rebuilt();
    // The user asks for a context menu at this screen position: the device menu when the
    // selected row shows a device.
    void contextMenuWanted(const QPoint& globalPos, bool onDevice);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    CLibraryTreeModel* m_model;
    const LibraryImages* m_images = nullptr;
};
