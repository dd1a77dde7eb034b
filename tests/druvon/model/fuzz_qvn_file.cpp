// libFuzzer target: the network file reader on any bytes, and on the golden files with bytes
// changed and their ends cut off (random bytes rarely get past a node's 10 KB block table). What
// loads must save to a file that loads again to the same bytes; a paste of it must leave the
// network holding at most 64 nodes at MAC ids 0..63.
#include "annotated_hex.h"

#include "druvon/model/config_manager.h"
#include "platform/core/archive.h"

#include "support/fuzz_patch.h"

#include <cstdlib>

namespace {

void Check(const QByteArray& image)
{
    CConfigManager network;
    try {
        network.Load(image, false);
    } catch (const plat::ArchiveError&) {
        return;  // refused: the expected outcome for most inputs
    }
    const QByteArray saved = network.Store(false);
    CConfigManager again;
    try {
        again.Load(saved, false);
    } catch (const plat::ArchiveError&) {
        std::abort();  // the program wrote a file that it cannot read
    }
    if (again.Store(false) != saved)
        std::abort();  // a saved file does not survive a load and a save

    // The loaded nodes copied and pasted into the network twice.
    network.SelectAll();
    const QByteArray clip = network.Store(true);
    for (int k = 0; k < 2; ++k) {
        try {
            network.Load(clip, true);
        } catch (const plat::ArchiveError&) {
            std::abort();  // clipboard data of our own that cannot be pasted
        }
    }
    if (network.Nodes().size() > size_t(kMacSlots))
        std::abort();
    for (const auto& n : network.Nodes())
        if (!IsMacId(n->macId))
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    static const QByteArray kFiles[] = {GoldenFile("master.qvn.hex"), GoldenFile("slaves.qvn.hex"),
                                        GoldenFile("old999.qvn.hex"), GoldenFile("v1000.qvn.hex")};
    QByteArray image;
    if (PatchedFile({&kFiles[0], &kFiles[1], &kFiles[2], &kFiles[3]}, data, size, &image))
        Check(image);
    return 0;
}
