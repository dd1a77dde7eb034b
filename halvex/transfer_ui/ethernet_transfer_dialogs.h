// The "Download" and "Upload" dialogs: a start button, a Close button, five status lines and three
// check-mark places, over the transfer sequences of configuration_download.h and
// configuration_upload.h. The DCP and UDP steps come from the DeviceSteps handed in.
#pragma once

#include "halvex/transfer/configuration_download.h"
#include "halvex/transfer/configuration_upload.h"

#include <QDialog>

#include <map>
#include <memory>
#include <vector>

class ConfigDocument;
class QLabel;
class QPushButton;

// What the two dialogs share: their controls and the screen the transfers report to.
class CEthernetTransferDialog : public QDialog, public gw::TransferScreen {
    Q_OBJECT
public:
    ~CEthernetTransferDialog() override;

    // The status line or check-mark place with this control id.
    QLabel* line(int id) const;
    QLabel* checkPlace(int id) const;
    QPushButton* startButton() const { return m_start; }
    QPushButton* closeButton() const { return m_close; }

    // TransferScreen.
    void SetLine(int line, const QString& text) override;
    void ShowCheck(int place, bool shown) override;
    void EnableStartButton(bool enabled) override;
    int Message(int textId, const QString& literal, plat::Buttons buttons) override;

    // The Close button, Esc and the close box: restores the gateway when a transfer was started
    // and closes the dialog as cancelled; ignored while a transfer runs.
    void OnClose();
    void reject() override;

protected:
    // lineTexts: every text each status line can show, so that the lines are made wide enough.
    CEthernetTransferDialog(const QString& caption, const QString& startText, int promptTextId,
                            const std::map<int, std::vector<int>>& lineTexts, std::unique_ptr<gw::DeviceSteps> device,
                            QWidget* parent);
    virtual gw::TransferSession& session() = 0;
    gw::DeviceSteps& device() { return *m_device; }

private:
    void OnInitDialog(int promptTextId, const std::map<int, std::vector<int>>& lineTexts, const QString& startText);

    std::unique_ptr<gw::DeviceSteps> m_device;
    std::map<int, QLabel*> m_lines;
    std::map<int, QLabel*> m_checks;
    QPushButton* m_start = nullptr;
    QPushButton* m_close = nullptr;
};

class CEthernetDownload : public CEthernetTransferDialog {
    Q_OBJECT
public:
    // Downloads the document's configuration (with its block table and model flag).
    CEthernetDownload(ConfigDocument& document, std::unique_ptr<gw::DeviceSteps> device, gw::TransferTarget target,
                      gw::TransferOptions options = {}, QWidget* parent = nullptr);

    void OnDownload();
    gw::DownloadOutcome lastOutcome() const { return m_outcome; }
    gw::ConfigurationDownload& transfer() { return m_transfer; }

protected:
    gw::TransferSession& session() override { return m_transfer; }

private:
    gw::ConfigurationDownload m_transfer;
    gw::DownloadOutcome m_outcome = gw::DownloadOutcome::Declined;
};

class CEthernetUpload : public CEthernetTransferDialog {
    Q_OBJECT
public:
    // Replaces the document's configuration (and its block table and model flag) with the gateway's.
    CEthernetUpload(ConfigDocument& document, std::unique_ptr<gw::DeviceSteps> device, gw::TransferTarget target,
                    gw::TransferOptions options = gw::ConfigurationUpload::uploadOptions(), QWidget* parent = nullptr);

    void OnUpload();
    gw::UploadOutcome lastOutcome() const { return m_outcome; }
    gw::ConfigurationUpload& transfer() { return m_transfer; }

    static int FindOrAddNodeAddress(std::vector<int>& addresses, int address);

protected:
    gw::TransferSession& session() override { return m_transfer; }

private:
    gw::ConfigurationUpload m_transfer;
    gw::UploadOutcome m_outcome = gw::UploadOutcome::Declined;
};
