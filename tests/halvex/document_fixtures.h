// Configurations held as the document holds them, for the file and report tests, the fuzz target
// and the benchmarks: a "*.chg" image loaded and saved as the document does, and the largest
// configuration there is.
#pragma once

#include "blocks/block_table_ops.h"
#include "halvex/config/chg_file.h"
#include "halvex/config/live_config.h"

#include <QByteArray>

#include <memory>

// The live records and data blocks, with the file's version, model flag and variant that a save
// writes back.
struct DocumentConfig {
    LiveConfiguration live;
    ProfinetBlockTable blocks;
    int32_t version = 0;
    int32_t model = 0;
    uint32_t variant = 0;
};

// What the document makes of a file it has read: defaults, the role (a file of the earlier form
// has none, and holds a scanner), then the file's values.
inline void ApplyAsDocument(const ChgFileContent& c, DocumentConfig& d)
{
    ResetToDefaults(d.live, d.blocks);
    d.version = c.version;
    d.model = c.model;
    d.variant = c.variant;
    d.live.config.role = kRoleScanner;
    if (c.hasRole) {
        d.live.config.role = c.role;
        if (c.hasAdapter)
            d.live.config.adapter = c.adapter;
    }
    ApplyRecords(d.live, d.blocks, c.fieldbus, c.config);
}

// Loads an image as the document does; throws plat::ArchiveError as LoadChgFile does.
inline std::unique_ptr<DocumentConfig> LoadAsDocument(const QByteArray& image)
{
    const std::unique_ptr<ChgFileContent> c = LoadChgFile(image);
    auto d = std::make_unique<DocumentConfig>();
    ApplyAsDocument(*c, *d);
    return d;
}

// Saves as the document does: in the form of the file loaded, unless the role needs the current one.
inline QByteArray SaveAsDocument(const DocumentConfig& d)
{
    const SaveRecords r = CollectIntoRecords(d.live, d.blocks);
    return StoreChgFile(FileVersionToWrite(d.version, d.live.config.role), d.model, d.live.config.role,
                        d.live.config.adapter, d.variant, *r.fieldbus, *r.config);
}

// The largest configuration, in the current form: 63 nodes, 256 commands of the four types with
// consecutive mapped addresses, 511 data blocks.
struct FullConfiguration : DocumentConfig {
    FullConfiguration()
    {
        ResetToDefaults(live, blocks);
        version = kCurrentFileVersion;
        CONFIG& c = live.config;
        c.nodeCount = 63;
        for (int i = 0; i < 63; ++i) {
            c.nodes[size_t(i)].address = QByteArray::number(i);
            c.nodes[size_t(i)].name = "Node-" + QByteArray::number(i);
        }
        c.commandCount = 256;
        for (int j = 0; j < 256; ++j) {
            INSTRUCTION& cmd = c.commands[size_t(j)];
            cmd.nodeIndex = j % 63 + 1;
            cmd.nodeAddress = QByteArray::number(j % 63);
            cmd.type = QByteArray::number((j % 4 == 0) ? 3 : (j % 4 == 1) ? 4 : (j % 4 == 2) ? 15 : 16);
            cmd.byteCount = "8";
            cmd.mappingAddress = QByteArray::number(j * 8);
            cmd.mnemonic = "Process value " + QByteArray::number(j);
            cmd.byteSwap = "No swap";
        }
        QByteArray in = "0", out = "0";
        for (int k = 0; k < 511; ++k)
            AddBlock(blocks, 1 + k % 3, 1, in, out, 1 << 30);
        live.fieldbus.inputBytes = in;
        live.fieldbus.outputBytes = out;
    }
};
