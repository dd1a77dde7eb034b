// The view's online commands as the program runs them: the sequences of online_sequences.h with
// the program's windows (the access-path, scan, search and node-mismatch dialogs, the view's save
// and redraw, the output bar, Halvex) and the application's link.
#pragma once

#include "online_sequences.h"
#include "tesvik_view.h"

class CTesvikApp;

class DruvonOnlineCommands : public OnlineCommands, private OnlineHost {
public:
    DruvonOnlineCommands(CTesvikApp& app, CTesvikView& view);

    void Network() override;
    void Disconnect() override;
    void Upload() override;
    void Download() override;
    bool GatewayCondition() const override;
    void ResolveNodeMismatch(CConfigNode& node) override;

private:
    // Runs a command unless another one runs.
    void Run(void (*command)(OnlineContext&));
    // OnlineHost.
    bool SaveDocument() override;
    bool RunPathDialog(int& pathRadio, int& interfaceRow) override;
    ScanSession::State RunScanDialog() override;
    bool RunModbusSearch() override;
    void Redraw() override;
    void PostOutput(int kind, const QString& text) override;
    void RunHalvex() override;

    CTesvikApp& m_app;
    CTesvikView& m_view;
    // A command that talks to the gateway pauses in its exchanges, and timers fire meanwhile: no
    // second command starts until it has ended.
    bool m_running = false;
};
