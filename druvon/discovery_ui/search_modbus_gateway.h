// "Search": finds Modbus TCP gateways (RQ720-HB-TE) by a UDP broadcast to port 18800 from local
// port 10002 on every local IPv4 address, lists the gateways that answer, and lets the user pick
// one, whose identity and address become the Modbus TCP path of the link selection state. In its
// information mode its OK ("Read") first shows the picked gateway's device information.
#pragma once

#include "druvon/property_rules/gateway_calls.h"
#include "druvon/discovery/gateway_search_reply.h"

#include "platform/net/udp_broadcast.h"

#include <QDialog>

#include <array>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class SearchModbusGateway : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxAddresses = 10;
    // Rounds of requests before a search without answers ends.
    static constexpr int kRounds = 5;

    SearchModbusGateway(LinkSelection& link, GatewayCalls& gateway, QWidget* parent = nullptr);
    ~SearchModbusGateway() override;

    // Set by the caller before the dialog runs: 1 for the information mode.
    int m_bInfoMode = 0;

    // Set-up on first show: the local addresses, one socket and one timer each.
    void OnInitDialog();
    void OnRefresh();
    void OnTimer(int index);
    void OnClickList(QTreeWidgetItem* item);
    void accept() override;

    const std::vector<SearchResultRecord>& Results() const { return m_records; }
    const std::vector<plat::Ipv4>& LocalAddresses() const { return m_addresses; }
    // True while any address's timer still runs.
    bool Searching() const;
    QTreeWidget* list() const { return m_list; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* state() const { return m_state; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CollectAddresses();
    void StartSearch();
    void RunTick(int index);
    // Reads the answers that arrive on one socket and records each gateway's reply.
    void ReceiveReplies(int index);
    // Lists the records of the round that found the gateways, then shows the search completed.
    void ListResults(int index);
    void EndSearch(int index);
    // The bar full, Refresh offered and "Search completed": only once the rows found are listed.
    void ShowCompleted();
    void StepProgress();
    void StopTimer(int index);

    LinkSelection& m_link;
    GatewayCalls& m_gateway;
    bool m_initialised = false;

    std::vector<plat::Ipv4> m_addresses;
    std::array<plat::UdpBroadcastSocket, kMaxAddresses> m_sockets;
    std::array<QTimer*, kMaxAddresses> m_timers{};
    std::vector<SearchResultRecord> m_records;
    std::vector<size_t> m_rowRecords;  // the record each list row shows
    int m_ticks = 0;
    int m_selected = -1;
    bool m_found = false;
    bool m_messageShown = false;
    // A tick waits in pauses, during which other timers fire; they wait their turn here.
    bool m_inTick = false;
    std::vector<int> m_pendingTicks;

    QTreeWidget* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_state = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_ok = nullptr;
};
