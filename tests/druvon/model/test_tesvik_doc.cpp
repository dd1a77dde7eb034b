// The document as the view uses it: opening, refusing damaged files, saving (and a save that
// fails), the Edit commands through the clipboard, the library and scan glue; and the diagram
// drawn into an image, probed at a few pixels.
#include "annotated_hex.h"
#include "fake_library.h"
#include "halvex/chg_fixtures.h"  // configuration files as Halvex saves them
#include "support/files.h"
#include "support/obstructed_file.h"
#include "support/scripted_prompts.h"

#include "druvon/document/diagram_images.h"
#include "druvon/document/tesvik_doc.h"
#include "platform/core/safe_file.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QPixmap Solid(QColor colour, int size = 48)
{
    QPixmap p(size, size);
    p.fill(colour);
    return p;
}

const QColor kEyeIcon(10, 200, 10);
const QColor kLastIcon(200, 10, 200);
const QColor kUnknownIcon(120, 120, 0);
const QColor kMarkOffline(255, 0, 0);
const QColor kMarkMismatch(255, 160, 0);

DiagramImages TestImages()
{
    DiagramImages images;
    for (int i = 0; i < 4; ++i)
        images.deviceIcons.push_back(Solid(i == 3 ? kEyeIcon : QColor(0, 0, 40 * i)));
    images.deviceIcons.push_back(Solid(kLastIcon));
    images.unknownDevice.push_back(Solid(kUnknownIcon));
    images.onlineMarks.push_back(Solid(kMarkOffline, 16));
    images.onlineMarks.push_back(Solid(kMarkMismatch, 16));
    return images;
}

QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

QRgb Rgb(int r, int g, int b)
{
    return QRgb((r << 16) | (g << 8) | b);
}

}  // namespace

class TestTesvikDoc : public QObject {
    Q_OBJECT

    FakeLibrary library;
    QTemporaryDir dir;

    QString pathOf(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    QString goldenOnDisk(const char* golden, const char* name)
    {
        const QString path = pathOf(name);
        writeFile(path, GoldenFile(golden));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        plat::SetPromptCaption(QStringLiteral("Druvon"));
    }

    void openReadsTheNetworkAndMarksItUnmodified()
    {
        ScriptedPrompts prompts;
        CTesvikDoc doc(&library);
        QSignalSpy redraws(&doc, &CTesvikDoc::redrawRequested);
        doc.SetModifiedFlag(true);
        const QString path = goldenOnDisk("master.qvn.hex", "master.qvn");
        QVERIFY(doc.OnOpenDocument(path));
        QCOMPARE(doc.Network().Nodes().size(), size_t(2));
        QVERIFY(!doc.IsModified());
        QCOMPARE(doc.PathName(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(doc.Title(), QStringLiteral("master.qvn"));
        QVERIFY(redraws.count() >= 1);
        QVERIFY(prompts.messages.isEmpty());
    }

    // Each file is refused with the message and its reason; the file stays as it was and so does
    // the network that was open. A configuration file of Halvex starts with the same version
    // 2000: of the 200 series, the 0 after it reads as a network of no nodes, with the rest of
    // the file after it.
    void damagedOrMissingFilesLeaveTheOpenNetwork_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reason");
        const QByteArray good = GoldenFile("master.qvn.hex");
        QTest::newRow("cut short") << good.left(good.size() / 2) << "damaged.qvn" << "Unexpected file format." << "";
        QByteArray badType = good;
        badType[8] = 5;  // the first node's type byte
        QTest::newRow("unknown node type") << badType << "damaged.qvn" << "Unexpected file format."
                                           << "unknown node type";
        QTest::newRow("missing") << QByteArray() << "damaged.qvn" << "Failed to open document." << "";
        const QByteArray filled = FilledScannerFile();
        QTest::newRow("configuration of the 200 series")
            << filled << "plant.chg" << "Unexpected file format."
            << QStringLiteral("there are %1 bytes after the end of the network").arg(filled.size() - 8);
        const QByteArray fresh = NewConfigurationFile(0);
        QTest::newRow("new configuration of the 200 series")
            << fresh << "new.chg" << "Unexpected file format."
            << QStringLiteral("there are %1 bytes after the end of the network").arg(fresh.size() - 8);
        QTest::newRow("configuration of the 100 series") << NewConfigurationFile(1) << "plant.chg"
                                                         << "Unexpected file format." << "unknown node type";
        QTest::newRow("empty network and one byte more")
            << GoldenFile("empty.qvn.hex") + QByteArray(1, '\0') << "empty.qvn" << "Unexpected file format."
            << "there is 1 byte after the end of the network";
        QTest::newRow("network and a second one after it")
            << good + good << "twice.qvn" << "Unexpected file format."
            << QStringLiteral("there are %1 bytes after the end of the network").arg(good.size());
    }
    void damagedOrMissingFilesLeaveTheOpenNetwork()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        ScriptedPrompts prompts;
        CTesvikDoc doc(&library);
        const QString openPath = goldenOnDisk("slaves.qvn.hex", "open.qvn");
        QVERIFY(doc.OnOpenDocument(openPath));
        doc.Network().SelectAll();
        doc.SetModifiedFlag(true);
        prompts.messages.clear();
        const QByteArray before = doc.Network().Store(false);

        const QString path = pathOf(qPrintable(name));
        QFile::remove(path);
        if (!bytes.isEmpty())
            QVERIFY(writeFile(path, bytes));
        QVERIFY(!doc.OnOpenDocument(path));
        QCOMPARE(prompts.messages.size(), 1);
        const QString shown = prompts.messages[0].text;
        // The sentence, an empty line, the file and the reason, as Halvex shows them.
        QVERIFY2(shown.startsWith(message + QStringLiteral("\n\n") + QDir::toNativeSeparators(path) + u'\n'),
                 qPrintable(shown));
        QVERIFY2(shown.contains(reason), qPrintable(shown));
        QCOMPARE(doc.Network().Store(false), before);
        QCOMPARE(doc.Network().Selection().size(), size_t(2));
        QCOMPARE(doc.PathName(), QFileInfo(openPath).absoluteFilePath());
        QVERIFY(doc.IsModified());
        if (!bytes.isEmpty())
            QCOMPARE(readFile(path), bytes);
    }

    void saveWritesTheWholeNetworkAndSaysSo()
    {
        ScriptedPrompts prompts;
        CTesvikDoc doc(&library);
        QVERIFY(doc.OnOpenDocument(goldenOnDisk("master.qvn.hex", "source.qvn")));
        prompts.messages.clear();
        doc.SetModifiedFlag(true);
        const QString target = pathOf("saved.qvn");
        QVERIFY(doc.SaveAs(target));
        QCOMPARE(readFile(target), GoldenFile("master.qvn.hex"));
        QCOMPARE(prompts.texts(), QStringList{"Successfully saved!"});
        QVERIFY(!doc.IsModified());
        QCOMPARE(doc.PathName(), QFileInfo(target).absoluteFilePath());
        // Nothing but the file itself is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList({"saved.qvn*"}, QDir::Files), QStringList{"saved.qvn"});
    }

    void failedSaveLeavesTheOldFileWhole()
    {
        ScriptedPrompts prompts;
        CTesvikDoc doc(&library);
        QVERIFY(doc.OnOpenDocument(goldenOnDisk("master.qvn.hex", "big.qvn")));
        const QString target = pathOf("old.qvn");
        const QByteArray old = GoldenFile("empty.qvn.hex");
        QVERIFY(writeFile(target, old));
        doc.SetModifiedFlag(true);
        prompts.messages.clear();
        {
            plat::LetWritesPastTheSizeLimitFail();  // as the program does at its start
            FileSizeLimit full(4096);  // the network needs some 22 KB
            QVERIFY(!doc.OnSaveDocument(target));
        }
        QCOMPARE(readFile(target), old);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.startsWith(QStringLiteral("Failed to save document.")));
        QVERIFY(doc.IsModified());
        QCOMPARE(QDir(dir.path()).entryList({"old.qvn*"}, QDir::Files), QStringList{"old.qvn"});
    }

    void onlyRegularFilesOpen()
    {
        ScriptedPrompts prompts;
        CTesvikDoc doc(&library);
        const QString fifo = pathOf("pipe.qvn");
        QVERIFY(Obstruct(Obstruction::NamedPipe, fifo));
        // A pipe without a writer must not hang the program: the open never waits on it (a reader
        // that did would be let go only by a writer that the run sends after a while).
        const ReaderRun run = RunReader(Obstruction::NamedPipe, fifo, dir.path(), [&] {
            return std::string(doc.OnOpenDocument(fifo) ? "opened" : "refused");
        });
        QVERIFY(run.inTime);
        QCOMPARE(run.report, std::string("refused"));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.startsWith(QStringLiteral("Failed to open document.")));
        QVERIFY(doc.PathName().isEmpty());
    }

    void saveFollowsALinkAndRefusesAReadOnlyFile()
    {
        ScriptedPrompts prompts;
        CTesvikDoc doc(&library);
        QVERIFY(doc.OnOpenDocument(goldenOnDisk("master.qvn.hex", "linked-source.qvn")));
        const QString real = pathOf("real.qvn");
        QVERIFY(writeFile(real, GoldenFile("empty.qvn.hex")));
        const QString link = pathOf("link.qvn");
        QVERIFY(QFile::link(real, link));
        prompts.messages.clear();
        QVERIFY(doc.OnSaveDocument(link));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(real), GoldenFile("master.qvn.hex"));

        const QString locked = pathOf("locked.qvn");
        const QByteArray old = GoldenFile("empty.qvn.hex");
        QVERIFY(writeFile(locked, old));
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        prompts.messages.clear();
        QVERIFY(!doc.OnSaveDocument(locked));
        QCOMPARE(readFile(locked), old);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.startsWith(QStringLiteral("Failed to save document.")));
    }

    void copyAndPasteThroughTheClipboard()
    {
        ScriptedPrompts prompts;
        CTesvikDoc source(&library);
        QVERIFY(source.OnOpenDocument(goldenOnDisk("master.qvn.hex", "copy-source.qvn")));
        QVERIFY(!source.CanCopy());
        source.OnEditSelectAll();
        QVERIFY(!source.IsModified());
        QVERIFY(source.CanCopy());
        source.OnEditCopy();
        QVERIFY(CTesvikDoc::CanPaste());
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(kNodeClipboardMimeType)),
                 GoldenFile("clipboard.qvn.hex"));

        CTesvikDoc target(&library);
        QVERIFY(target.OnOpenDocument(goldenOnDisk("slaves.qvn.hex", "copy-target.qvn")));
        prompts.messages.clear();
        QSignalSpy redraws(&target, &CTesvikDoc::redrawRequested);
        target.OnEditPaste();
        QCOMPARE(target.Network().Nodes().size(), size_t(4));
        QCOMPARE(target.Network().Nodes()[2]->macId, 0);
        QCOMPARE(target.Network().Nodes()[3]->macId, 1);
        QCOMPARE(target.Network().Selection().size(), size_t(2));
        QVERIFY(target.IsModified());
        QCOMPARE(redraws.count(), 1);
        QVERIFY(prompts.messages.isEmpty());

        // Cut: the selection goes to the clipboard and out of the network.
        const QByteArray pasted = target.Network().Store(true);
        target.OnEditCut();
        QCOMPARE(target.Network().Nodes().size(), size_t(2));
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(kNodeClipboardMimeType)), pasted);
    }

    // Clipboard data that is not one whole node list pastes nothing: cut short, or with bytes
    // after the nodes.
    void damagedClipboardIsRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason");
        const QByteArray copied = GoldenFile("clipboard.qvn.hex");
        QTest::newRow("cut short") << copied.left(5000) << "";
        QTest::newRow("bytes more") << copied + "\x01\x02" << "there are 2 bytes after the end of the copied nodes";
        QTest::newRow("no nodes and bytes more") << QByteArray::fromHex("d0070000" "00000000" "00")
                                                 << "there is 1 byte after the end of the copied nodes";
    }
    void damagedClipboardIsRefused()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        ScriptedPrompts prompts;
        CTesvikDoc doc(&library);
        QVERIFY(doc.OnOpenDocument(goldenOnDisk("slaves.qvn.hex", "paste-target.qvn")));
        prompts.messages.clear();
        const QByteArray before = doc.Network().Store(false);
        QSignalSpy redraws(&doc, &CTesvikDoc::redrawRequested);
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(kNodeClipboardMimeType), data);
        QGuiApplication::clipboard()->setMimeData(mime);
        QVERIFY(CTesvikDoc::CanPaste());
        doc.OnEditPaste();
        QCOMPARE(doc.Network().Store(false), before);
        QVERIFY(!doc.IsModified());
        QCOMPARE(redraws.count(), 0);
        QCOMPARE(prompts.messages.size(), 1);
        const QString shown = prompts.messages[0].text;
        QVERIFY2(shown.startsWith(QStringLiteral("The nodes on the clipboard are damaged and cannot be pasted.\n")),
                 qPrintable(shown));
        QVERIFY2(shown.endsWith(reason), qPrintable(shown));
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(kNodeClipboardMimeType)), data);

        QGuiApplication::clipboard()->clear();
        QVERIFY(!CTesvikDoc::CanPaste());
        doc.OnEditPaste();
        QCOMPARE(doc.Network().Store(false), before);
    }

    void deleteAndDisplayOrder()
    {
        CTesvikDoc doc(&library);
        QSignalSpy redraws(&doc, &CTesvikDoc::redrawRequested);
        doc.OnEditDelete();  // nothing selected
        QCOMPARE(redraws.count(), 0);
        QVERIFY(!doc.IsModified());

        doc.OnViewByAddress();
        doc.OnViewByAddress();
        QCOMPARE(redraws.count(), 1);
        QCOMPARE(doc.DisplayOrder(), 1);
        doc.OnViewByTime();
        QCOMPARE(doc.DisplayOrder(), 0);
        QCOMPARE(redraws.count(), 2);
        QVERIFY(!doc.IsModified());

        doc.AddLibraryDevice(*library.photoEye);
        doc.AddLibraryDevice(*library.photoEye);
        doc.SetModifiedFlag(false);
        doc.Network().Nodes()[0]->selected = 1;
        doc.Network().RebuildSelectionFromFlags();
        doc.OnEditDelete();
        QCOMPARE(doc.Network().Nodes().size(), size_t(1));
        QVERIFY(doc.IsModified());
    }

    void libraryAndScanGlue()
    {
        ScriptedPrompts prompts;
        CTesvikDoc doc(&library);
        QSignalSpy output(&doc, &CTesvikDoc::outputMessage);
        QCOMPARE(doc.AddLibraryDevice(*library.photoEye), 1);
        QVERIFY(doc.IsModified());
        QCOMPARE(output.count(), 1);
        QCOMPARE(output[0][0].toInt(), 2);
        QCOMPARE(output[0][1].toString(), QStringLiteral("Add device: Photo Eye PE-1"));

        BrowseNodeRecord scanned;
        scanned.macId = 4;
        scanned.identity = Identity(7, 7, 7, 1, 0);
        doc.AddScannedDevice(scanned, {});
        QCOMPARE(output.count(), 2);
        QCOMPARE(output[1][1].toString(), QStringLiteral("Scan to device with address 4: No Product Name"));

        // The device registered later: the node links to it.
        doc.SetModifiedFlag(false);
        LibraryDevice& registered = library.Add(Identity(7, 7, 7, 1, 0, "Seven"), 1, 0);
        doc.RelinkLibrary(registered);
        QCOMPARE(doc.Network().FindNode(4)->libraryDevice, &registered);
        QVERIFY(doc.IsModified());
        QVERIFY(!doc.CanRegisterAgain());
    }

    // A report the merge refuses (a MAC id outside 0..63, or a new node in a network that holds 64
    // already) leaves the document as it was: no output line, no redraw, not modified.
    void aRefusedScanReportChangesNothing_data()
    {
        QTest::addColumn<int>("mac");
        QTest::addColumn<bool>("fullNetwork");
        QTest::newRow("MAC id 64") << 64 << false;
        QTest::newRow("MAC id -1") << -1 << false;
        QTest::newRow("no room for a new node") << 7 << true;
    }
    void aRefusedScanReportChangesNothing()
    {
        QFETCH(int, mac);
        QFETCH(bool, fullNetwork);
        ScriptedPrompts prompts;
        CTesvikDoc doc(&library);
        if (fullNetwork) {
            // 64 nodes, two of them sharing MAC id 0 (a pasted file can hold that): id 7 is free.
            CConfigManager& net = doc.Network();
            for (int i = 0; i < 64; ++i) {
                CConfigNode* n = net.AppendNode(net.CreateNode(kNodeSlave));
                n->macId = i == 7 ? 0 : i;
            }
            net.RebuildAddressIndex();
        }
        doc.SetModifiedFlag(false);
        const size_t nodes = doc.Network().Nodes().size();
        QSignalSpy output(&doc, &CTesvikDoc::outputMessage);
        QSignalSpy redraw(&doc, &CTesvikDoc::redrawRequested);
        BrowseNodeRecord scanned;
        scanned.macId = mac;
        scanned.identity = Identity(7, 7, 7, 1, 0);
        QCOMPARE(doc.AddScannedDevice(scanned, {}), 0);
        QCOMPARE(output.count(), 0);
        QCOMPARE(redraw.count(), 0);
        QVERIFY(!doc.IsModified());
        QCOMPARE(doc.Network().Nodes().size(), nodes);
        // A report the merge takes is shown as ever.
        scanned.macId = 3;
        QCOMPARE(doc.AddScannedDevice(scanned, {}), 1);
        QCOMPARE(output.count(), 1);
        QVERIFY(redraw.count() > 0);
        QVERIFY(doc.IsModified());
    }

    void drawingProbedAtAFewPixels()
    {
        CTesvikDoc doc(&library);
        CConfigManager& net = doc.Network();
        net.AddLibraryDevice(*library.modbusGateway);  // master, icon 10: beyond the list, last image
        net.AddLibraryDevice(*library.photoEye);       // icon 3
        CConfigNode* unknown = net.AppendNode(net.CreateNode(kNodeSlave));
        unknown->macId = 2;
        unknown->name = "No Product Name";
        net.AddLibraryDevice(*library.photoEye);  // position 3: first of row 1, below the bus
        net.Nodes()[0]->selected = 1;
        net.Nodes()[3]->selected = 1;
        net.RebuildSelectionFromFlags();
        net.Nodes()[1]->seenOnline = 1;  // seen but another identity
        net.Nodes()[3]->seenOnline = 1;
        net.Nodes()[3]->identityMatches = 1;
        net.SetOnlineView(1);

        const DiagramDrawArea area = ViewDrawArea(360, 700, 1.0);  // three nodes per row
        QImage image(400, 700, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            net.Draw(p, area.rect, area.busRuns, TestImages());
        }
        if (const QByteArray shots = qgetenv("HALVEX_SCREENSHOT_DIR"); !shots.isEmpty())
            image.save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("druvon_diagram_probe.png")));

        // Bus: the five lines under row 0, in their colours.
        QCOMPARE(At(image, 130, 168), Rgb(121, 156, 220));
        QCOMPARE(At(image, 130, 169), Rgb(168, 193, 239));
        QCOMPARE(At(image, 130, 170), Rgb(210, 223, 250));
        QCOMPARE(At(image, 130, 172), Rgb(123, 147, 199));
        // The selected master: its highlight filled and framed in the master's colours.
        QCOMPARE(At(image, 36, 100), Rgb(245, 247, 193));
        QCOMPARE(At(image, 34, 100), Rgb(203, 192, 192));
        QCOMPARE(At(image, 125, 100), Rgb(203, 192, 192));
        QCOMPARE(At(image, 126, 100), Rgb(255, 255, 255));
        // Its icon index lies beyond the list: the last image; the offline mark over its corner.
        QCOMPARE(At(image, 90, 100), kLastIcon.rgb() & 0xFFFFFF);
        QCOMPARE(At(image, 60, 66), kMarkOffline.rgb() & 0xFFFFFF);
        // The drop line from the icon to the bus: light in the middle, medium left, dark right.
        QCOMPARE(At(image, 80, 150), Rgb(198, 217, 255));
        QCOMPARE(At(image, 79, 150), Rgb(112, 152, 224));
        QCOMPARE(At(image, 81, 150), Rgb(32, 72, 160));
        // The photo eye: not selected (white around it), its icon, the mismatch mark.
        QCOMPARE(At(image, 136, 100), Rgb(255, 255, 255));
        QCOMPARE(At(image, 190, 100), kEyeIcon.rgb() & 0xFFFFFF);
        QCOMPARE(At(image, 160, 66), kMarkMismatch.rgb() & 0xFFFFFF);
        // The node without library device: the unknown-device image.
        QCOMPARE(At(image, 290, 100), kUnknownIcon.rgb() & 0xFFFFFF);
        // Row 1 hangs below the bus: the selected slave's highlight, its icon at b - 100 with no
        // mark (seen and matching), its drop line up to the bus.
        QCOMPARE(At(image, 36, 250), Rgb(198, 214, 239));
        QCOMPARE(At(image, 34, 250), Rgb(48, 106, 197));
        QCOMPARE(At(image, 60, 234), kEyeIcon.rgb() & 0xFFFFFF);
        QCOMPARE(At(image, 80, 200), Rgb(198, 217, 255));
        // Names and MAC ids are written: dark pixels in the name box and left in the MAC box.
        const auto darkIn = [&image](QRect box) {
            int n = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    n += qGray(image.pixel(x, y)) < 128;
            return n;
        };
        QVERIFY(darkIn(QRect(140, 10, 80, 48)) > 10);
        QVERIFY(darkIn(QRect(156, 116, 20, 20)) > 5);
        QCOMPARE(darkIn(QRect(140, 140, 35, 20)), 0);  // left of the drop line, below the MAC id
    }
};

QTEST_MAIN(TestTesvikDoc)
#include "test_tesvik_doc.moc"
