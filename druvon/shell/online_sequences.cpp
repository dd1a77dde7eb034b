#include "online_sequences.h"

#include "druvon/document/tesvik_doc.h"
#include "druvon/property_rules/apply_download.h"
#include "druvon/properties/mapping_sheet.h"
#include "platform/ui/prompt.h"
#include "platform/core/text_format.h"
#include "platform/core/texts.h"

#include <vector>

namespace {

constexpr char kCaption[] = "Druvon";

// The question before a command that goes on with the network as it is, or replaces it. False:
// the command ends (Cancel, or the save the user asked for did not happen). No leaves the
// document's modified flag as it is, so that a later close still offers to save the edits.
bool SaveQuestion(OnlineContext& c)
{
    if (!c.document.IsModified())
        return true;
    switch (plat::MessageBox(QStringLiteral("Do you want to save the current document?"), plat::Buttons::YesNoCancel,
                             plat::Icon::Warning)) {
    case plat::IDYES: return c.host.SaveDocument();
    case plat::IDNO: return true;
    default: return false;
    }
}

// configure: Configure's close, which says goodbye to every Ethernet gateway in the first
// dialect, the Modbus TCP gateway included.
void LeaveOnline(CTesvikDoc& document, LinkSelection& selection, ShellLink& browseLink, bool configure = false)
{
    document.online = 0;
    document.Network().ClearOnlineMarks();
    if (configure)
        browseLink.CloseLinkForConfigure(selection);
    else
        browseLink.CloseLink(selection);
}

// The download's questions and results as the program's message boxes; the first OK to the
// download question lets the command take the stale entries out of the scan list.
class DownloadMessages : public ApplyMessages {
public:
    std::function<void()> confirmed;

    int Show(int textId, plat::Buttons buttons) override
    {
        const int answer = plat::MessageBoxId(textId, buttons);
        if ((textId == kTextDownloadQuestion || textId == kTextDefaultIpQuestion) && answer == plat::IDOK &&
            confirmed) {
            confirmed();
            confirmed = nullptr;
        }
        return answer;
    }
};

}  // namespace

QString ScanLostText(int nodes)
{
    return QStringLiteral("The connection was lost during the scan; %1 devices are on the current network.").arg(nodes);
}

QString TextWithNumber(int textId, int number)
{
    return plat::FormatTextId(textId, {QString::number(number)});
}

bool ModbusGatewaySelected(const CTesvikDoc& document)
{
    const auto& selection = document.Network().Selection();
    // Only a master has a scan list to send; a slave carrying the gateway's device (a file whose
    // type and identity disagree) is not one.
    return !selection.empty() && selection.front()->IsMaster() && IsModbusTcpGateway(*selection.front());
}

void NetworkCommand(OnlineContext& c)
{
    CTesvikDoc& doc = c.document;
    if (doc.online)
        return;
    if (!SaveQuestion(c))
        return;
    int radio = doc.pathRadio;
    int row = doc.interfaceRow;
    if (!c.host.RunPathDialog(radio, row))
        return;
    doc.pathRadio = radio;
    doc.interfaceRow = row;
    doc.online = 1;
    c.selection.oneClickSaveDone = 0;
    doc.Network().SetOnlineView(1);
    c.host.Redraw();

    const ScanSession::State end = c.host.RunScanDialog();
    const int nodes = int(doc.Network().Nodes().size());
    // A browse that could not start was explained in its own message; it interrupted nothing.
    if (end == ScanSession::State::Completed)
        c.host.PostOutput(kOutputScanSummary, TextWithNumber(kTextScanCompleted, nodes));
    else if (end == ScanSession::State::Cancelled)
        c.host.PostOutput(kOutputScanSummary, TextWithNumber(kTextScanInterrupted, nodes));
    else if (end == ScanSession::State::Lost)
        c.host.PostOutput(kOutputScanSummary, ScanLostText(nodes));
    c.host.Redraw();
}

void DisconnectCommand(OnlineContext& c)
{
    c.selection.oneClickSaveDone = 1;
    LeaveOnline(c.document, c.selection, c.browseLink);
    c.host.Redraw();
}

void UploadCommand(OnlineContext& c)
{
    if (!SaveQuestion(c))
        return;
    if (!c.host.RunModbusSearch())
        return;
    tagDeviceNet deviceNet;
    tagModbusTCP modbusTcp;
    tagDeviceNetSlave slave;
    UploadedEntries entries;  // every entry the upload hands over is released with it
    const int count =
        c.upload.EtherNeUpload(entries, &deviceNet, &modbusTcp, &slave, c.selection.modbusGatewayIp.toStdString());
    // The network is replaced only by a gateway that can head it: one whose node address is a MAC id.
    const bool usable = count >= 0 && IsMacId(plat::NumberOfText(QByteArray::fromStdString(deviceNet.nodeAddress)));
    if (!usable) {
        c.calls.Disconnect();
        plat::MessageBox(QStringLiteral("Upload failed!"));
        return;
    }
    CConfigManager& network = c.document.Network();
    network.RemoveAll();
    network.BuildFromUpload(entries, deviceNet, modbusTcp, count, slave);
    c.document.SetModifiedFlag(true);
    c.document.UpdateAllViews();
    c.host.Redraw();
    c.calls.Disconnect();
    plat::MessageBox(QStringLiteral("The parameters have all been uploaded successfully!"));
}

void DownloadCommand(OnlineContext& c)
{
    CTesvikDoc& doc = c.document;
    if (doc.online || !ModbusGatewaySelected(doc))
        return;
    auto& gateway = static_cast<CConfigNodeMaster&>(*doc.Network().Selection().front());
    const MacIndex& index = doc.Network().AddressIndex();

    // What goes to the gateway: the entries whose node is in the network, is not another
    // master's, and is the device the entry expects, in MAC order. Entries of nodes that left the
    // network or went to another master leave the scan list once the user has confirmed.
    std::vector<tagSCANNODEINFO*> send;
    std::vector<int> stale;
    for (int mac = 0; mac < kMacSlots; ++mac) {
        tagSCANNODEINFO* entry = gateway.scanList[size_t(mac)].get();
        if (entry == nullptr)
            continue;
        const CConfigNode* node = index[size_t(mac)];
        if (node == nullptr || (node->ownerMaster >= 0 && node->ownerMaster != gateway.macId)) {
            stale.push_back(mac);
            continue;
        }
        if (NodeIdentityEquals(entry->identity, node->configuredIdentity))
            send.push_back(entry);
    }
    if (gateway.deviceNet.explicitPacketTimeout.empty())
        SetDeviceNetDefaults(gateway.deviceNet, gateway.macId);

    DownloadMessages messages;
    messages.confirmed = [&doc, &gateway, &stale] {
        for (int mac : stale)
            gateway.scanList[size_t(mac)].reset();
        if (!stale.empty()) {
            doc.SetModifiedFlag(true);
            doc.UpdateAllViews();
        }
    };
    // The document is offline: the download takes the plain connection to the picked gateway.
    c.selection.isOnline = 0;
    ApplyDownload download(c.calls, messages, c.selection, doc.online, doc.Network());
    download.runGatewaySearch = [&c] { return c.host.RunModbusSearch(); };
    download.Download(gateway, true, std::move(send));
}

void ConfigureCommand(CTesvikDoc& document, LinkSelection& selection, ShellLink& browseLink,
                      const std::function<void()>& redraw, const std::function<void()>& runHalvex)
{
    const QString caption = QString::fromLatin1(kCaption);
    if (selection.oneClickSaveDone == 0 && selection.linkMedium != 1) {
        const int answer = plat::MessageBoxCaptioned(
            caption,
            QStringLiteral("You did not perform a one-click save after rescanning, and the uploaded configuration "
                           "information may be inconsistent with the device information you are currently "
                           "scanning. Whether to perform one-key save?"),
            plat::Buttons::YesNoCancel);
        if (answer == plat::IDYES) {
            selection.oneClickSaveDone = 1;
            browseLink.SaveScanList(selection);
        }
    }
    if (document.online) {
        const int answer = plat::MessageBoxCaptioned(
            caption,
            QStringLiteral("Performing an upload or download configuration will disconnect the network. Do you want to "
                           "continue?"),
            plat::Buttons::YesNoCancel);
        if (answer != plat::IDYES)
            return;
        LeaveOnline(document, selection, browseLink, true);
        redraw();
    }
    plat::MessageBoxCaptioned(caption,
                              QStringLiteral("After entering the configuration mode, the main interface of Druvon is "
                                             "in standby mode, please do not operate it!"),
                              plat::Buttons::Ok);
    runHalvex();
}
