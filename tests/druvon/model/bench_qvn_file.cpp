// Opening and saving a network of 64 masters, each with a full scan list and 32 data blocks, and
// drawing it. Run by hand: bench_druvon_model (with QT_QPA_PLATFORM=offscreen).
#include "fake_library.h"

#include "blocks/block_table_ops.h"
#include "druvon/document/diagram_images.h"
#include "druvon/document/tesvik_doc.h"
#include "platform/ui/prompt.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Answers every message with IDOK, so no prompt stops a timed loop.
class QuietPrompts : public plat::PromptScript {
public:
    int message(int, const QString&, plat::Buttons, plat::Icon) override { return plat::IDOK; }
};

// Adds one gateway master per MAC slot and gives each one default Profinet and DeviceNet settings,
// the largest number of data blocks the dialog allows, and a scan list with an entry in every slot
// that has the photo eye identity and a 4-byte poll input.
void FillFullNetwork(CConfigManager& net, const FakeLibrary& library)
{
    for (int mac = 0; mac < kMacSlots; ++mac) {
        net.AddLibraryDevice(*library.profinetGateway);
        // The device just added is the last node, and the cast relies on a gateway device being
        // created as a master.
        auto& m = static_cast<CConfigNodeMaster&>(*net.Nodes().back());
        m.description = "Line " + std::to_string(mac);
        SetProfinetDefaults(m.profinet);
        SetDeviceNetDefaults(m.deviceNet, mac);
        // Both strings are handed to AddBlock for every block, and their final contents become the
        // master's input and output byte strings.
        QByteArray in = "0", out = "0";
        for (int b = 0; b < ProfinetBlockTable::kMaxDialogBlocks; ++b)
            AddBlock(m.profinet.blocks, kSlotInputOutput, 8, in, out, 1 << 20);
        m.profinet.inputBytes = in.toStdString();
        m.profinet.outputBytes = out.toStdString();
        for (int slot = 0; slot < kMacSlots; ++slot) {
            auto e = std::make_unique<tagSCANNODEINFO>();
            e->macId = slot;
            e->identity = library.photoEye->identity;
            e->connections[kPollInput].length = 4;
            m.scanList[size_t(slot)] = std::move(e);
        }
    }
}

// prompts is declared before doc, so it is built first and destroyed last, and it outlives the
// document while the script is installed. dir deletes the file when the fixture ends.
struct Fixture {
    FakeLibrary library;
    QuietPrompts prompts;
    CTesvikDoc doc{&library};
    QTemporaryDir dir;
    QString path;

    Fixture()
    {
        plat::InstallPromptScript(&prompts);
        FillFullNetwork(doc.Network(), library);
        path = dir.filePath(QStringLiteral("full.qvn"));
    }
    // Uninstalls the script before prompts is destroyed, so no dangling pointer remains installed.
    ~Fixture() { plat::InstallPromptScript(nullptr); }
};

void BM_StoreFullNetwork(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.doc.Network().Store(false));
    // After timing, one more store records the image size as the bytes counter.
    state.counters["bytes"] = double(f.doc.Network().Store(false).size());
}
BENCHMARK(BM_StoreFullNetwork)->Unit(benchmark::kMillisecond);

void BM_LoadFullNetwork(benchmark::State& state)
{
    Fixture f;
    // Builds the image once, outside the timed loop. Loading goes into a separate manager, so
    // f.doc is not touched.
    const QByteArray image = f.doc.Network().Store(false);
    CConfigManager target(&f.library);
    for (auto _ : state)
        benchmark::DoNotOptimize(target.Load(image, false));
}
BENCHMARK(BM_LoadFullNetwork)->Unit(benchmark::kMillisecond);

// The document's own open and save, file on disk included (the save flushes it to the disk).
void BM_OpenAndSaveFullNetworkFile(benchmark::State& state)
{
    Fixture f;
    // Saves once before the loop, so the first open finds a file.
    f.doc.OnSaveDocument(f.path);
    for (auto _ : state) {
        f.doc.OnOpenDocument(f.path);
        f.doc.OnSaveDocument(f.path);
    }
}
BENCHMARK(BM_OpenAndSaveFullNetworkFile)->Unit(benchmark::kMillisecond);

void BM_DrawFullNetwork(benchmark::State& state)
{
    Fixture f;
    DiagramImages images;
    for (int i = 0; i < 36; ++i) {
        QPixmap p(48, 48);
        // Each icon gets its own colour, and the values stay in range: for i = 35, red is 245 and
        // blue is 25.
        p.fill(QColor(i * 7, 100, 200 - i * 5));
        images.deviceIcons.push_back(p);
    }
    // Selects every node, so the drawing includes selection marks.
    f.doc.Network().SelectAll();
    const DiagramDrawArea area = ViewDrawArea(1900, 1000, 1.0);
    QImage image(1900, 1500, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        // The painter is made after fill and ends with each pass, so every pass draws onto a
        // freshly whitened image.
        QPainter p(&image);
        f.doc.Network().Draw(p, area.rect, area.busRuns, images);
    }
}
BENCHMARK(BM_DrawFullNetwork)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Painting with pixmaps needs a QGuiApplication, and the offscreen platform lets it run
    // without a display.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
