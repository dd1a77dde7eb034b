// The link library's calls as Druvon makes them. Every call Druvon makes into libquenlo.so goes
// through one table of the library's functions (QuenloCalls), so that a test can stand in for the
// library in one place. LinkCalls picks the family of the browse, disconnect, attribute, I/O and
// scan-list calls by the link selection state at the moment of the call (export_rule.h) and passes
// the state's parameters; the configuration calls, the upload and the library's own functions are
// called from the table as they are.
#pragma once

#include "druvon/link/export_rule.h"
#include "platform/core/prompt_types.h"
#include "quenlo/api/quenlo.h"

#include <QString>

// The functions of libquenlo.so that Druvon uses, each under its export's name.
struct QuenloCalls {
    // The export rule's families (serial, first and second Ethernet dialect).
    int (*NetBrowse)(int, const QuenloBrowseSink*, int, int, int, int);
    int (*EtherNetBrowse)(int, const QuenloBrowseSink*, const char*, int, int, int);
    int (*EtherNetBrowse2)(int, const QuenloBrowseSink*, const char*, int, int, int);
    int (*CancelNetBrowse)(int);
    int (*NetDisconnect)(int);
    int (*EtherNetDisconnect)(int);
    int (*EtherNetDisconnect2)(int);
    int (*ReadParam)(_DNetPath, _DNetVal*);
    int (*EtherNetReadParam)(_DNetPath, _DNetVal*);
    int (*EtherNetReadParam2)(_DNetPath, _DNetVal*);
    int (*EtherNetReadLen)(_DNetPath, _DNetVal*);
    int (*EtherNetReadLen2)(_DNetPath, _DNetVal*);
    int (*WriteParam)(_DNetPath, _DNetVal*);
    int (*EtherNetWriteParam)(_DNetPath, _DNetVal*);
    int (*EtherNetWriteParam2)(_DNetPath, _DNetVal*);
    int (*GetPollInput)(int, unsigned char, int*, unsigned*);
    int (*EtherNetGetPollInput)(int, unsigned char, int*, unsigned*);
    int (*EtherNetGetPollInput2)(int, unsigned char, int*, unsigned*);
    int (*GetCosInput)(int, unsigned char, int*, unsigned*);
    int (*EtherNetGetCosInput)(int, unsigned char, int*, unsigned*);
    int (*EtherNetGetCosInput2)(int, unsigned char, int*, unsigned*);
    int (*SetPollOutput)(int, unsigned char, int*, int);
    int (*EtherNetSetPollOutput)(int, unsigned char, int*, int);
    int (*EtherNetSetPollOutput2)(int, unsigned char, int*, int);
    int (*SaveScanList)(int);
    int (*EtherNetSaveScanList)(int);
    // The configuration transfer, mode and reset (plain TCP frames), and the upload.
    int (*EtherNetConnect2)(const char*);
    int (*Disconnect)();
    int (*EtherNetApply)(tagSCANNODEINFO**, tagDeviceNet*, tagPROFIBUS*, int);
    int (*EtherNet2Apply)(tagSCANNODEINFO**, tagDeviceNet*, tagModbusTCP*, int, tagDeviceNetSlave*);
    int (*ViewModeModbus)(tagDeviceNet*, tagDeviceNetSlave*);
    int (*ViewModeModbus2)();
    int (*SendEthernetSlavePack)(tagModbusTCP*, tagDeviceNetSlave*);
    int (*SendEthernetMasterPack)(tagModbusTCP*, tagDeviceNetSlave*);
    int (*RemoteReset)();
    int (*EtherNeUpload)(tagSCANNODEINFO**, tagDeviceNet*, tagModbusTCP*, int, tagDeviceNetSlave*, const char*, void*);
    // The library's own: its questions' handler, the abandon of a request under way, the serial
    // ports' device names, and why its settings cannot be used.
    void (*QuenloSetPromptHandler)(QuenloPromptHandler, void*);
    void (*QuenloAbandonWait)();
    int (*QuenloSerialPortName)(int, char*, int);
    int (*QuenloSettingsError)(char*, int);
};

// The library's own functions.
const QuenloCalls& LinkedQuenloCalls();

// Puts the link library's questions (its remote reset's) to ask, with the buttons they offer: OK,
// or OK and Cancel; ask returns plat::IDOK for OK, anything else counts as Cancel. The library asks
// from the thread its request runs on.
using LinkQuestion = int (*)(const QString& text, plat::Buttons buttons);
void SetLinkQuestions(const QuenloCalls& calls, LinkQuestion ask);

class LinkCalls {
public:
    explicit LinkCalls(const LinkSelection& selection, const QuenloCalls& calls = LinkedQuenloCalls())
        : m_selection(selection), m_calls(calls)
    {
    }

    // The browse with the state's port or gateway address, master address, baud index and model.
    int Browse(const QuenloBrowseSink* sink) const;
    int CancelBrowse() const;

    struct Closed {
        int status = 0;
        bool restoreStationName = false;  // the caller gives the PROFINET gateway its name back
    };
    Closed Disconnect() const;
    // Configure's close: every Ethernet link with the first dialect's call, the Modbus TCP
    // model's included; the serial link as the rule says.
    Closed DisconnectForConfigure() const;

    int ReadAttribute(_DNetPath path, _DNetVal* value) const;
    int WriteAttribute(_DNetPath path, _DNetVal* value) const;
    int ReadIoLength(_DNetPath path, _DNetVal* value) const;
    int ReadPollInput(unsigned char mac, int* values, unsigned* count) const;
    int ReadCosInput(unsigned char mac, int* values, unsigned* count) const;
    int WritePollOutput(unsigned char mac, int* values, int count) const;
    int SaveScanList() const;
    // Gives up the request under way (from the window's thread; nothing when none runs).
    void AbandonWait() const { m_calls.QuenloAbandonWait(); }

private:
    LinkFamily family() const { return FamilyOf(m_selection); }
    const LinkSelection& m_selection;
    const QuenloCalls& m_calls;
};
