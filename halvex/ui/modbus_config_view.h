// The form view of Halvex: the device tree on the left, the property grid on the right and the
// help pane below it, over the document's configuration.
#pragma once

#include "halvex/config/config_document.h"
#include "platform/ui/flex_grid.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The message that refuses a typed text holding characters the file's code page cannot hold.
QString CharactersNotHeldText(const QString& typed);

// The screen scale factor: the initial update computes it, the transfer dialogs place controls by it.
double ComputeDpiScale();
// The scale factor for a screen of the given logical dots per inch.
double DpiScaleFor(int dpiX, int dpiY);

class CModbusConfigView : public QWidget {
    Q_OBJECT
public:
    enum PageKind { PageEthernet = 1, PageDeviceNet = 2, PageNode = 3, PageCommand = 4 };

    // The view shows and edits the document's configuration and rebuilds its tree when the
    // document asks its views to show it again.
    explicit CModbusConfigView(ConfigDocument& document, QWidget* parent = nullptr);
    ~CModbusConfigView() override;

    ConfigDocument& document() const { return m_doc; }
    // The document's live configuration.
    CONFIG& config() { return m_live.config; }
    FIELDBUS& fieldbus() { return m_live.fieldbus; }
    LiveConfiguration& live() { return m_live; }

    // Run after every new configuration and every file opened.
    void OnInitialUpdate();
    // The form's size: 506 by 345 dialog units of the view's font.
    QSize formSize() const;
    // Shrinks the main window so that the view is no larger than the form, side by side; never
    // grows it, and leaves a maximised window alone.
    void ShrinkFrameToForm();

    void InitTree();
    void RebuildTree();
    void FillDeviceNetPage();
    void LayoutPanes();

    // The change-of-state check and the spreadsheet report (view_mapping.cpp).
    int CheckCosOnlyNodes();
    bool OnUpdateRecalculate() const;
    void OnDocumentOutput();

    // Command-enable flags of the page shown.
    bool canAddNode() const { return m_bCanAddNode; }
    bool canDeleteNode() const { return m_bCanDeleteNode; }
    bool canIncreaseMapping() const { return m_bCanIncreaseMapping; }
    bool canDeleteMapping() const { return m_bCanDeleteMapping; }

    // Widgets, for the main frame and for tests.
    QTreeWidget* tree() const { return m_tree; }
    plat::FlexGrid* grid() const { return m_grid; }
    QLabel* helpPane() const { return m_help; }
    QLabel* deviceLabel() const { return m_labelDevice; }
    QPushButton* configurationButton() const { return m_btnConfiguration; }
    QComboBox* inPlaceCombo() const { return m_combo; }
    QLineEdit* inPlaceEdit() const { return m_edit; }
    QLabel* configurationLabel() const { return m_labelConfiguration; }
    QTreeWidgetItem* ethernetRoot() const { return m_hEthernetRoot; }
    QTreeWidgetItem* deviceNetRoot() const { return m_hDeviceNetRoot; }
    // The item whose page the grid shows, and the item the tree's context menu was asked for.
    QTreeWidgetItem* currentItem() const { return m_hCurrentItem; }
    QTreeWidgetItem* contextItem() const { return m_hContextItem; }
    // The grid cell clicked last, and the command whose page is shown (1-based).
    int clickedRow() const { return m_nClickedRow; }
    int clickedCol() const { return m_nClickedCol; }
    int selectedCommand() const { return m_nSelectedCommand; }
    // A value is being typed into the in-place edit.
    bool editOpen() const { return m_bEditOpen; }

    // The page a tree item shows, by its place in the tree; 0 for none.
    int PageKindOf(const QTreeWidgetItem* item) const;

    // In-place editing of the grid's cells (view_editing.cpp).
    void OnClickGrid(int row, int col);
    void OnEditKillFocus();
    void OnComboSelChange();
    void OnComboKillFocus();
    // Commits a value being typed as leaving the cell would; an open list closes unchanged.
    void FinishInPlaceEditing();
    // Takes the in-place editors away without storing anything.
    void CloseInPlaceEditors();

    // Node and command editing (view_nodes.cpp).
    void OnTreeRightClick(const QPoint& pos);
    void OnAddNode();
    void OnAddNodeContext();
    int AddNodeCore();
    void OnDeleteNode();
    void DeleteNodeCore();
    void OnDeleteMapping();
    void DeleteMappingCore();
    void AddMapping(int kind);
    void OnCopyNode();
    void OnPasteNode();
    bool OnUpdateCopyNode() const;
    bool OnUpdatePasteNode() const;

signals:
    // The command-enable flags may have changed.
    void commandStateChanged();
    // A right-click on a tree item asks for the tree's context menu at this screen position.
    void treeContextMenuRequested(const QPoint& globalPos);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private slots:
    void OnTreeSelChanged();

private:
    // Empties the tree down to its two roots; the items it deletes are forgotten.
    void resetToRoots();
    void setUpGrid();
    void showEthernetPage();
    void showNodePage(QTreeWidgetItem* item);
    void showCommandPage(QTreeWidgetItem* item, QTreeWidgetItem* parent);
    void placeConfigurationButton(int widthReduction);
    void setRow(int row, const QString& label, const QString& value);
    void setFlags(bool addNode, bool increaseMapping, bool deleteNode, bool deleteMapping);
    void setUpEditing();
    void setUpNodeEditing();
    QRect editorRect(int row, int col) const;
    void placeEditors();
    void closeCombo();
    bool isScannerRole() const;
    bool pageItemSelected() const;
    bool treeHolds(const QTreeWidgetItem* item) const;

    ConfigDocument& m_doc;
    LiveConfiguration& m_live;  // the document's
    // The label rectangle of the device caption, measured at the view's first layout.
    QRect m_rcDeviceLabel;
    bool m_bDeviceLabelMeasured = false;
    QLineEdit* m_edit = nullptr;
    QComboBox* m_combo = nullptr;
    QTreeWidget* m_tree = nullptr;
    plat::FlexGrid* m_grid = nullptr;
    QString m_strEdit;
    QTreeWidgetItem* m_hContextItem = nullptr;
    int m_nCopiedNode = -1;
    bool m_bNodeCopied = false;
    QTreeWidgetItem* m_hEthernetRoot = nullptr;
    QTreeWidgetItem* m_hDeviceNetRoot = nullptr;
    QTreeWidgetItem* m_hCurrentItem = nullptr;
    QString m_strDeviceNetText;
    QString m_strEthernetText;
    QString m_strPollInputText = QStringLiteral("DNET POLL INPUT");
    QString m_strPollOutputText = QStringLiteral("DNET POLL OUTPUT");
    int m_nInitialUpdates = 0;
    int m_nSelectedCommand = 0;
    int m_nSelectedNode = 0;
    int m_nClickedCol = 0;
    int m_nClickedRow = 0;
    bool m_bCanDeleteMapping = false;
    bool m_bCanDeleteNode = false;
    bool m_bCanAddNode = false;
    bool m_bCanIncreaseMapping = false;
    int m_nPageKind = PageEthernet;
    QLabel* m_help = nullptr;
    QLabel* m_labelDevice = nullptr;
    QLabel* m_labelConfiguration = nullptr;
    QPushButton* m_btnConfiguration = nullptr;
    // The in-place editor in use, and the list entry the list opened on.
    bool m_bEditOpen = false;
    bool m_bComboOpen = false;
    int m_nComboStartIndex = -1;
};

// The tree text of a command type ("DNET POLL INPUT" ...), empty for an unknown type.
QString CommandTypeText(const Text& type);
