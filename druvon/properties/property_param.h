// The "Parameter" page of a slave node: the parameters the device's EDS file declares with their
// current values, the two value editors, and reading values from the live device (Upload, one
// parameter or all of them) and writing one to it (DownLoad). Values live only in the parser's
// parameter records while the property window is open.
//
// The property window hosts it: SetNode with the node and the window's parser (holding the node's
// EDS text, already tokenized) and SetLink before the page is first shown; the page reads the
// parameters when it first shows.
#pragma once

#include <QWidget>

class CConfigNode;
class CEDSPraser;
class DeviceLink;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct EdsParam;

class CPropertyParam : public QWidget {
    Q_OBJECT
public:
    // Pause after each read of an "All" upload, which paces the requests to the gateway.
    static constexpr int kUploadPauseMs = 600;

    explicit CPropertyParam(QWidget* parent = nullptr);
    ~CPropertyParam() override;

    void SetNode(CConfigNode* node, CEDSPraser* parser)
    {
        m_node = node;
        m_parser = parser;
    }
    void SetLink(DeviceLink* link) { m_link = link; }

    void OnInitDialog();
    bool IsInitialised() const { return m_initialised; }

    void FillList();
    void OnUpload();
    void OnDownLoad();
    void OnModeChange();
    void OnReset();
    void EditSelected();
    void UpdateRowValue(int row, const EdsParam& param);
    // Enables Upload, DownLoad and Reset by the mode, the selected row and the online state.
    void UpdateButtons();

    QTreeWidget* List() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    EdsParam* RowParam(const QTreeWidgetItem* item) const;
    EdsParam* SelectedParam(int* row = nullptr) const;
    bool AllMode() const;
    bool Online() const;
    // Why an upload stopped: the parameter, the read's result, and the length of its reply.
    struct UploadFailure {
        EdsParam* param = nullptr;
        int result = 0;
        int replyLength = 0;
    };
    void ShowUploadFailure(const UploadFailure& failure);

    CConfigNode* m_node = nullptr;
    CEDSPraser* m_parser = nullptr;
    DeviceLink* m_link = nullptr;
    bool m_initialised = false;
    bool m_busy = false;

    QPushButton* m_reset = nullptr;
    QComboBox* m_mode = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_upload = nullptr;
    QPushButton* m_download = nullptr;
    QLabel* m_status = nullptr;
};
