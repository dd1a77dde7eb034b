// What the online commands' tests share: a scripted link that records every call (the property
// window's calls and the online ones in one list) and keeps the browse's sink so that a test can
// deliver reports; scripted PROFINET steps and a scripted host writing to the same list; a device
// library in a folder of its own with the maker's gateways and the devices of the simulated
// gateway's network; and a document with a network on it.
#pragma once

#include "druvon/library/lib_manager.h"
#include "druvon/document/tesvik_doc.h"
#include "druvon/link/shell_link.h"
#include "druvon/shell/online_sequences.h"
#include "tests/druvon/model/fake_library.h"
#include "support/link_script.h"
#include "support/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The program's settings, library folder, run-time folder and the link library's settings of a
// test run, all below its home folder.
inline void UseRunFolders(const QString& home)
{
    setenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
}

// The scripted link library (its table) behind the configuration calls and the upload as the
// program makes them over it; the export rule's calls go to the same table (link.table).
class ScriptedOnlineLink : public ScriptedLink, public QuenloUpload {
public:
    ScriptedOnlineLink() : QuenloUpload(table) {}
    // The configuration calls and the upload share the library and its abandon.
    void AbandonWait() override { table.QuenloAbandonWait(); }
};

// The PROFINET steps, recorded in the link's list.
class ScriptedSteps : public ProfinetSteps {
public:
    explicit ScriptedSteps(ScriptedOnlineLink& link) : m_link(link) {}
    bool AssignTemporaryStationName() override { return m_link.Take("AssignTemporaryStationName") == 0; }
    bool RestoreStationName() override { return m_link.Take("RestoreStationName") == 0; }
    uint8_t QueryGatewayMode() override { return uint8_t(m_link.Take("QueryGatewayMode")); }

private:
    ScriptedOnlineLink& m_link;
};

// The windows of the commands, recorded in the link's list as "[what]".
class ScriptedHost : public OnlineHost {
public:
    explicit ScriptedHost(ScriptedOnlineLink& link) : m_link(link) {}

    bool saveResult = true;
    bool pathResult = true;
    int pathRadio = 6;  // what the user picked
    ScanSession::State scanResult = ScanSession::State::Completed;
    // Runs inside the scan dialog (a test lets reports arrive there).
    std::function<void()> duringScan;
    bool searchResult = true;
    QStringList output;

    bool SaveDocument() override { return Log("[save]"), saveResult; }
    bool RunPathDialog(int& radio, int& row) override
    {
        Log("[path radio" + std::to_string(radio) + "]");
        if (pathResult) {
            radio = pathRadio;
            row = 1;
        }
        return pathResult;
    }
    ScanSession::State RunScanDialog() override
    {
        Log("[scan]");
        if (duringScan)
            duringScan();
        return scanResult;
    }
    bool RunModbusSearch() override { return Log("[search]"), searchResult; }
    void Redraw() override { Log("[redraw]"); }
    void PostOutput(int kind, const QString& text) override
    {
        output << QStringLiteral("%1:%2").arg(kind).arg(text);
    }
    void RunHalvex() override { Log("[halvex]"); }

private:
    void Log(const std::string& what) { m_link.calls.push_back(what); }
    ScriptedOnlineLink& m_link;
};

// The devices of the tests' library.
namespace devices {
inline NodeIdentity Id(int vendor, int type, int product, int major, int minor, const char* name, const char* catalog)
{
    return Identity(vendor, type, product, major, minor, name, catalog);
}
// The simulated gateway's own identities (first and second dialect) and its network's slaves.
inline NodeIdentity ProfinetGateway() { return Id(0x0A3C, 0x0C, 0x0310, 1, 1, "RQ710-KV-TW", "RQ710-KV-TW"); }
// Revision 1.2: the one an upload looks up (the simulated gateway reports it with --dn-gateway).
inline NodeIdentity ModbusGateway() { return Id(0x0A3C, 0x0C, 0x0320, 1, 2, "RQ720-HB-TE", "RQ720-HB-TE"); }
inline NodeIdentity GenericSlave() { return Id(0x0A3C, 0x0C, 0x0330, 1, 1, "Generic Slave", "GS-1"); }
inline NodeIdentity Valve() { return Id(0x31, 0x07, 0x102, 2, 5, "Valve Block", "VB-8"); }
inline NodeIdentity ValveOld() { return Id(0x31, 0x07, 0x102, 2, 4, "Valve Block", "VB-8"); }
inline NodeIdentity Drive() { return Id(0x01, 0x0C, 0x64, 1, 1, "Drive D1", "D1-400"); }
inline NodeIdentity Unlisted() { return Id(0x02, 0x00, 0x03, 4, 0, "Sensor S4", "S4"); }
}  // namespace devices

// A library in a folder of its own (or in root): the gateways and slaves above, the valve with an
// older revision, under vendors "Orvane" (the maker), "Valvco", "Drives Inc" and "Sensors" (whose
// sensor is left out on request).
struct TestLibrary {
    QTemporaryDir dir;
    std::unique_ptr<CEDSLibManager> library;

    explicit TestLibrary(QString root = {}, bool withSensor = true)
    {
        if (root.isEmpty())
            root = dir.path();
        QDir(root).mkpath(QStringLiteral("System/Index"));
        QDir(root).mkpath(QStringLiteral("System/EDS"));
        library = std::make_unique<CEDSLibManager>(root + QStringLiteral("/"));
        library->Load();
        Register(devices::ProfinetGateway(), "Communication Adapter", "Orvane", 1);
        Register(devices::ModbusGateway(), "Communication Adapter", "Orvane", 1);
        Register(devices::GenericSlave(), "Communication Adapter", "Orvane", 0);
        Register(devices::ValveOld(), "Pneumatic Valve", "Valvco", 0);
        Register(devices::Valve(), "Pneumatic Valve", "Valvco", 0);
        Register(devices::Drive(), "AC Drive", "Drives Inc", 0);
        if (withSensor)
            Register(devices::Unlisted(), "Generic Device", "Sensors", 0);
    }

    void Register(const NodeIdentity& id, const char* typeName, const char* vendorName, int master)
    {
        LibraryDeviceType type;
        type.typeCode = id.deviceType;
        type.name = typeName;
        LibraryVendor vendor;
        vendor.vendorCode = id.vendorId;
        vendor.name = vendorName;
        LibraryDevice device;
        device.identity = id;
        device.master = uint8_t(master);
        int32_t added = 0;
        const std::string eds = "device" + std::to_string(++m_files) + ".eds";
        if (!library->RegisterDevice(type, vendor, device, &added, eds))
            qFatal("the fixture's library cannot register %s", eds.c_str());
    }
    const LibraryDevice* Find(const NodeIdentity& id) const { return library->FindLibraryDevice(id); }

private:
    int m_files = 0;
};

struct OnlineFixture {
    ScriptedPrompts prompts;
    TestLibrary lib;
    CTesvikDoc doc{lib.library.get()};
    LinkSelection selection;
    ScriptedOnlineLink link;
    ScriptedSteps steps{link};
    QuenloShellLink closer{link.table};
    ScriptedHost host{link};
    OnlineContext context{doc, selection, link, link, closer, host};

    OnlineFixture() { closer.restoreStationName = [this] { steps.RestoreStationName(); }; }

    std::vector<std::string>& calls() { return link.calls; }

    // The access path of a model: 2 the PROFINET gateway, 4 the Modbus TCP gateway, 3 serial.
    void Path(int model)
    {
        selection.gatewayModel = model;
        selection.linkMedium = model == 3 ? 0 : 1;
        selection.profinetGatewayIp = "10.0.0.2";
        selection.modbusGatewayIp = "10.0.0.4";
        selection.comPortIndex = 1;
        selection.masterAddress = 0;
        selection.baudIndex = 2;
    }

    // A node configured with this identity at a MAC id, linked to its library device (a master for a
    // gateway), owned by owner.
    CConfigNode* Add(const NodeIdentity& id, int mac, int owner = -1)
    {
        const LibraryDevice* device = lib.Find(id);
        CConfigManager& net = doc.Network();
        CConfigNode* n = net.AppendNode(net.CreateNode(device && device->master ? kNodeMaster : kNodeSlave));
        n->type = device && device->master ? kNodeMaster : kNodeSlave;
        n->macId = mac;
        n->libraryDevice = device;
        n->configuredIdentity = id;
        n->name = n->configuredIdentity.productName;
        n->ownerMaster = owner;
        net.RebuildAddressIndex();
        return n;
    }
    CConfigNodeMaster* Master(int mac) const
    {
        CConfigNode* n = doc.Network().FindNode(mac);
        return n && n->IsMaster() ? static_cast<CConfigNodeMaster*>(n) : nullptr;
    }
    void Select(CConfigNode* node)
    {
        for (const auto& n : doc.Network().Nodes())
            n->selected = n.get() == node ? 1 : 0;
        doc.Network().RebuildSelectionFromFlags();
    }
};

inline QStringList ToList(const std::vector<std::string>& v)
{
    QStringList out;
    for (const auto& s : v)
        out << QString::fromStdString(s);
    return out;
}
