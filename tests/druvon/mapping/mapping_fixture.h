// A network document with a device library in a temporary folder (a gateway and slave devices
// with real EDS files), and the Scan List, Input and Output pages hosted on its master as the
// property window hosts them: working copies of the scan list, the occupancy map, the entry pool.
#pragma once

#include "druvon/library/lib_manager.h"
#include "druvon/document/tesvik_doc.h"
#include "druvon/properties/document_mapping_services.h"
#include "druvon/properties/property_mapping.h"
#include "druvon/properties/property_scan_list.h"
#include "support/scripted_prompts.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <map>
#include <memory>

// What other windows give the pages, as a test sets it up: link state, images, the mismatch
// dialog's answer, and the library tree searched by product name.
class TestMappingServices : public DocumentMappingServices {
public:
    TestMappingServices(CTesvikDoc& document, const CEDSLibManager* library)
        : DocumentMappingServices(document, library)
    {
    }

    bool online = false;
    int gatewayModel = 0;
    int mismatchChoice = 1;
    QList<int> mismatchAsked;  // MAC ids the mismatch dialog was shown for

    bool IsOnline() const override { return online; }
    int GatewayModel() const override { return gatewayModel; }
    QIcon SmallImage(int index) const override { return Swatch(index, 16); }
    QIcon DeviceIcon(const CConfigNode* node) const override
    {
        return Swatch(node && node->libraryDevice ? node->libraryDevice->iconIndex + 10 : 9, 32);
    }
    int AskScanMismatch(CConfigNode& node, const NodeIdentity&) override
    {
        mismatchAsked.append(node.macId);
        return mismatchChoice;
    }
    LibraryTreeMatch FindLibraryTreeItem(const char* productName) const override
    {
        for (const auto& d : m_library->Devices())
            if (std::string(d->identity.productName) == productName)
                return {kLibraryDevice, d.get()};
        return {};
    }

private:
    static QIcon Swatch(int index, int size)
    {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setBrush(QColor::fromHsv((index * 47) % 360, 140, 210));
        p.setPen(QColor(80, 80, 80));
        p.drawRect(1, 1, size - 3, size - 3);
        return QIcon(pixmap);
    }
};

// An [IO_Info] section with the given default connections and sizes (0 = no such entry).
inline QByteArray EdsText(const char* product, int defaults, int strobeIn, int strobeOut, int pollIn, int pollOut,
                          int cosIn, int cosOut)
{
    QByteArray t = "[File]\nDescText = \"test device\";\n[Device]\nProdName = \"";
    t += product;
    t += "\";\n[IO_Info]\nDefault = 0x" + QByteArray::number(defaults, 16) + ";\n";
    int n = 1;
    QByteArray entries;
    const auto connection = [&](const char* key, int bits, int in, int out) {
        if (in == 0 && out == 0)
            return;
        const int inNo = in ? n++ : 0;
        const int outNo = out ? n++ : 0;
        t += QByteArray(key) + " = 0x" + QByteArray::number(bits, 16) + ", " + QByteArray::number(inNo) + ", " +
             QByteArray::number(outNo) + ";\n";
        if (in)
            entries += "Input" + QByteArray::number(inNo) + " = " + QByteArray::number(in) + ", 0, 0x" +
                       QByteArray::number(bits, 16) + ", \"" + key + " input\", 0, \"\", \"\";\n";
        if (out)
            entries += "Output" + QByteArray::number(outNo) + " = " + QByteArray::number(out) + ", 0, 0x" +
                       QByteArray::number(bits, 16) + ", \"" + key + " output\", 0, \"\", \"\";\n";
    };
    connection("PollInfo", 1, pollIn, pollOut);
    connection("StrobeInfo", 2, strobeIn, strobeOut);
    connection("COSInfo", 4, cosIn, cosOut);
    return t + entries;
}

// What a fixture starts with: an empty network, or a gateway at 0 and three slaves (BuildNetwork).
enum FixtureNetwork { kEmptyNetwork, kThreeSlaves };

struct MappingFixture {
    QTemporaryDir dir;
    std::unique_ptr<CEDSLibManager> library;
    std::unique_ptr<CTesvikDoc> document;
    std::unique_ptr<TestMappingServices> services;
    ScanEntryPool pool;
    std::array<tagSCANNODEINFO*, kMacSlots> working{};
    std::vector<uint8_t> map;
    CConfigNodeMaster* master = nullptr;
    MappingSheet sheet;
    ScriptedPrompts prompts;

    explicit MappingFixture(FixtureNetwork network = kEmptyNetwork)
    {
        QDir(dir.path()).mkpath(QStringLiteral("System/Index"));
        QDir(dir.path()).mkpath(QStringLiteral("System/EDS"));
        library = std::make_unique<CEDSLibManager>(dir.path());
        library->Load();
        document = std::make_unique<CTesvikDoc>(library.get());
        services = std::make_unique<TestMappingServices>(*document, library.get());
        if (network == kThreeSlaves)
            BuildNetwork();
    }

    // Registers a device with its EDS file; returns its library record.
    const LibraryDevice* Register(const char* product, int productCode, bool isMaster, int icon, const QByteArray& eds)
    {
        LibraryDeviceType type;
        type.typeCode = isMaster ? MakerDeviceNetIdentity::kGatewayDeviceType : 7;
        type.name = isMaster ? "Communication Adapter" : "General Purpose Discrete I/O";
        LibraryVendor vendor;
        vendor.vendorCode = MakerDeviceNetIdentity::kVendorId;
        vendor.name = "Orvane";
        LibraryDevice device;
        device.iconIndex = icon;
        device.master = isMaster ? 1 : 0;
        device.identity.vendorId = vendor.vendorCode;
        device.identity.deviceType = type.typeCode;
        device.identity.productCode = productCode;
        device.identity.majorRevision = 1;
        device.identity.minorRevision = 1;
        SetIdentityName(device.identity.productName, product);
        SetIdentityName(device.identity.catalogName, product);
        const std::string file = std::string(product) + ".eds";
        QFile f(library->EdsFolder() + QString::fromStdString(file));
        f.open(QIODevice::WriteOnly);
        f.write(eds);
        f.close();
        int32_t added = 0;
        if (!library->RegisterDevice(type, vendor, device, &added, file))
            return nullptr;
        return library->FindDevice(device.identity);
    }

    // A node of a library device at a MAC id.
    CConfigNode* AddNode(const LibraryDevice* device, int mac)
    {
        CConfigManager& network = document->Network();
        const int free = network.FindFreeAddress();
        document->AddLibraryDevice(*device);
        CConfigNode* node = network.FindNode(free);
        node->macId = mac;
        network.RebuildAddressIndex();
        return node;
    }

    // A gateway at MAC 0 and three slaves of different sizes at 5, 7 and 12.
    void BuildNetwork(int gatewayProductCode = MakerDeviceNetIdentity::kGatewayProductCode)
    {
        const LibraryDevice* gateway =
            Register("Test Gateway", gatewayProductCode, true, 1, EdsText("Test Gateway", 0, 0, 0, 0, 0, 0, 0));
        master = static_cast<CConfigNodeMaster*>(AddNode(gateway, 0));
        AddNode(Register("Valve Block", 0x101, false, 2, EdsText("Valve Block", 0x1, 0, 0, 2, 2, 0, 0)), 5);
        AddNode(Register("Analog Module", 0x102, false, 3, EdsText("Analog Module", 0x5, 0, 0, 8, 4, 4, 0)), 7);
        AddNode(Register("Photo Sensor", 0x103, false, 4, EdsText("Photo Sensor", 0x3, 1, 0, 1, 0, 0, 0)), 12);
    }

    // What the property window does when it opens a master: working copies of its scan list,
    // the occupancy map, and the sheet the pages share.
    void OpenSheet()
    {
        for (int mac = 0; mac < kMacSlots; ++mac)
            working[size_t(mac)] = master->scanList[size_t(mac)] ? pool.Copy(*master->scanList[size_t(mac)]) : nullptr;
        map.assign(size_t(TablesOf(*master).MapEntries()), 1);
        sheet.network = &document->Network();
        sheet.master = master;
        sheet.workingScanList = &working;
        sheet.occupancyMap = &map;
        sheet.pool = &pool;
        sheet.services = services.get();
    }
};

// The three gateway pages in a tab widget, as the property window shows them.
struct HostedPages {
    QTabWidget tabs;
    CPropertyScanList* scanList = new CPropertyScanList;
    CPropertyInput* input = new CPropertyInput;
    CPropertyOutput* output = new CPropertyOutput;

    enum Tab { kScanListTab, kInputTab, kOutputTab };

    // Shows the window with the given page in front (the Scan List page, as the window opens).
    explicit HostedPages(MappingFixture& f, Tab front = kScanListTab)
    {
        f.OpenSheet();
        scanList->SetSheet(f.sheet);
        input->SetSheet(f.sheet, scanList);
        output->SetSheet(f.sheet, scanList);
        tabs.addTab(scanList, QStringLiteral("Scan List"));
        tabs.addTab(input, QStringLiteral("Input"));
        tabs.addTab(output, QStringLiteral("Output"));
        tabs.resize(640, 600);
        tabs.setCurrentIndex(front);
        tabs.show();
        QTest::qWait(1);
    }

    // Every candidate into the scan list (">>"), then a mapping page to the front; returns its
    // connection list.
    QTreeWidget* AddAllAndShow(CPropertyMapping* page);
};

// Waits (bounded) until the page's refresh timer has run once more: the controls it looks after
// then show the page's state as it is now.
inline bool WaitForRefresh(QWidget* page)
{
    auto* timer = page->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    if (timer == nullptr)
        return false;
    QSignalSpy ran(timer, &QTimer::timeout);
    return ran.wait(5000);
}

// Helpers that act as a user would.
namespace drive {

inline QTreeWidget* List(QWidget* page, const char* name)
{
    return page->findChild<QTreeWidget*>(QLatin1String(name));
}

inline QPushButton* Button(QWidget* page, const char* name)
{
    return page->findChild<QPushButton*>(QLatin1String(name));
}

inline void Click(QWidget* page, const char* name)
{
    QAbstractButton* b = page->findChild<QAbstractButton*>(QLatin1String(name));
    QVERIFY2(b != nullptr, name);
    QVERIFY2(b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks a row of a list; with Ctrl it is added to the selection.
inline void ClickRow(QTreeWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTreeWidgetItem* item = list->topLevelItem(row);
    QVERIFY(item != nullptr);
    list->scrollToItem(item);
    const QRect r = list->visualItemRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, r.center());
}

// Every row of the list shows its texts whole.
inline void ListFits(QTreeWidget* list)
{
    for (int c = 0; c < list->columnCount(); ++c)
        QVERIFY2(static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(c) <= list->columnWidth(c),
                 qPrintable(list->objectName() + QStringLiteral(" column ") + QString::number(c)));
}

inline QStringList Column(QTreeWidget* list, int column)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}

// Presses the dialog's OK button; true when the dialog took it.
inline bool PressOk(QDialog& dialog)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    box->button(QDialogButtonBox::Ok)->click();
    return dialog.result() == QDialog::Accepted;
}

}  // namespace drive

inline QTreeWidget* HostedPages::AddAllAndShow(CPropertyMapping* page)
{
    drive::Click(scanList, "addAll");
    tabs.setCurrentWidget(page);
    return drive::List(page, "connectionList");
}
