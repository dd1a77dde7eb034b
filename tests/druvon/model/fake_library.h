// A small device library for the tests: a photo eye (with an older revision), the maker's Modbus
// TCP gateway and PROFINET gateway, and the generic slave an upload uses.
#pragma once

#include "druvon/library/library_records.h"
#include "druvon/model/config_manager.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Both names pass through SetIdentityName, so the tests can compare a record's names with
// strcmp-style checks such as EXPECT_STREQ.
inline NodeIdentity Identity(int vendor, int type, int product, int major, int minor, const char* name = "",
                             const char* catalog = "")
{
    NodeIdentity id;
    id.vendorId = vendor;
    id.deviceType = type;
    id.productCode = product;
    id.majorRevision = major;
    id.minorRevision = minor;
    SetIdentityName(id.productName, name);
    SetIdentityName(id.catalogName, catalog);
    return id;
}

// Records live behind unique_ptr, so the photoEye, gateway and genericSlave pointers stay valid
// when the vector grows. Their indices are 0 for the photo eye, 1 for the Modbus TCP gateway, 2
// for the PROFINET gateway and 3 for the generic slave.
class FakeLibrary : public DeviceLookup {
public:
    FakeLibrary()
    {
        photoEye = &Add(Identity(0x123, 6, 0x42, 2, 1, "Photo Eye PE-1", "PE-1-24V"), 3, 0);
        // The 2.0 revision hangs off the 2.1 record's revisions rather than devices, so Add never
        // gives it an index, icon or master value.
        auto older = std::make_unique<LibraryDevice>();
        older->identity = Identity(0x123, 6, 0x42, 2, 0, "Photo Eye PE-1 (2.0)", "PE-1-24V");
        photoEye->revisions.push_back(std::move(older));
        modbusGateway = &Add(Identity(0x0A3C, 0x0C, 0x0320, 1, 2, "RQ720-HB-TE", "RQ720-HB-TE"), 10, 1);
        profinetGateway = &Add(Identity(0x0A3C, 0x0C, 0x0310, 1, 1, "RQ710-KV-TW", "RQ710-KV-TW"), 11, 1);
        genericSlave = &Add(Identity(0x0A3C, 0x0C, 0x0330, 1, 1, "Generic Slave", "GS-1"), 0, 0);
    }

    LibraryDevice& Add(const NodeIdentity& identity, int icon, int master)
    {
        auto d = std::make_unique<LibraryDevice>();
        d->identity = identity;
        d->iconIndex = icon;
        d->master = uint8_t(master);
        // The index is the device's position in devices before the push, e.g. 1 for the second
        // device added.
        d->index = int32_t(devices.size());
        devices.push_back(std::move(d));
        return *devices.back();
    }

    // A match on a revision returns that revision's own record. For the photo eye's 2.0 identity
    // this is the older record, whose product name is "Photo Eye PE-1 (2.0)".
    const LibraryDevice* FindDevice(const NodeIdentity& identity) const override
    {
        for (const auto& d : devices) {
            if (NodeIdentityEquals(d->identity, identity))
                return d.get();
            for (const auto& r : d->revisions)
                if (NodeIdentityEquals(r->identity, identity))
                    return r.get();
        }
        return nullptr;
    }

    // Unlike FindDevice, a match on a revision returns the top-level record that owns it, so the
    // 2.0 identity yields photoEye.
    const LibraryDevice* FindLibraryDevice(const NodeIdentity& identity) const override
    {
        for (const auto& d : devices) {
            if (NodeIdentityEquals(d->identity, identity))
                return d.get();
            for (const auto& r : d->revisions)
                if (NodeIdentityEquals(r->identity, identity))
                    return d.get();
        }
        return nullptr;
    }

    std::vector<std::unique_ptr<LibraryDevice>> devices;
    LibraryDevice* photoEye = nullptr;
    LibraryDevice* modbusGateway = nullptr;
    LibraryDevice* profinetGateway = nullptr;
    LibraryDevice* genericSlave = nullptr;
};

// Notes every message the model shows.
class RecordedMessages : public ModelMessages {
public:
    // The icon is ignored, so tests compare only the message texts, in the order they were shown.
    void ShowMessage(const QString& text, plat::Icon) override { texts.append(text); }
    QStringList texts;
};
