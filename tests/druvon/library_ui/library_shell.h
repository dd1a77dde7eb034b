// Druvon started for the device library's tests: its library in a temporary folder of its own
// (the program folder holds none, so the library lives in the user's data folder, which each test
// points elsewhere), a fixture library of several makers with revisions, and helpers that find
// tree items by their path and dump a tree as text.
#pragma once

#include "support/library_test_support.h"
#include "support/shell_fixture.h"

#include "druvon/library_ui/device_lib_tree.h"
#include "druvon/shell/commands.h"
#include "druvon/shell/output_bar.h"
#include "druvon/shell/workspace_bar.h"
#include "druvon/document/tesvik_doc.h"

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>

// Folders a test run keeps for itself: settings and the per-user run-time folder.
inline void UseTestUserFolders(QTemporaryDir& home)
{
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
}

// The fixture library: three makers, four device types, a device with two older revisions and a
// maker whose devices are of two types.
inline const DeviceSpec kFixtureDevices[] = {
    {12, "Communication Adapter", 0x0A3C, "Orvane Company", 0x0310, 1, 2, "Gateway DN-PN", "RQ710-KV-TW", "gw.eds", 0},
    {7, "General Purpose Discrete I/O", 417, "Kestrel Automation", 16, 1, 5, "KDN-16 I/O", "KDN-16", "kdn15.eds", 2},
    {7, "General Purpose Discrete I/O", 417, "Kestrel Automation", 16, 1, 3, "KDN-16 I/O", "KDN-16", "kdn13.eds", 3},
    {7, "General Purpose Discrete I/O", 417, "Kestrel Automation", 16, 1, 1, "KDN-16 I/O", "KDN-16", "kdn11.eds", 4},
    {6, "Photoelectric Sensor", 673, "Feldmann Sensorik", 1052, 2, 3, "FS-42", "FS-42-DN", "fs42.eds", 5},
    {7, "General Purpose Discrete I/O", 0x0A3C, "Orvane Company", 40, 1, 0, "Orvane DIO 8", "DIO8", "dio8.eds", 6},
    {22, "Motor Starter", 673, "Feldmann Sensorik", 77, 3, 0, "Soft Starter SX", "SX-3", "sx.eds", 11},
};

struct LibraryShell : ShellFixture {
    QTemporaryDir dataHome;

    LibraryShell()
    {
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        QDir().mkpath(root() + QStringLiteral("/System/Index"));
        QDir().mkpath(root() + QStringLiteral("/System/EDS"));
    }

    QString root() const { return dataHome.path() + QStringLiteral("/Druvon"); }
    QString indexFile(const char* name) const { return root() + QStringLiteral("/System/Index/") + QLatin1String(name); }
    QString edsFolder() const { return root() + QStringLiteral("/System/EDS/"); }
    CEDSLibManager& library() const { return app->library(); }
    CDeviceLibTree* tree() const { return frame()->workspaceBar()->libraryTree(); }
    COutputBar* output() const { return frame()->outputBar(); }
    bool run(int command) const { return frame()->commands().run(command); }

    // Registers the fixture devices, each with an EDS file of its name in the EDS folder (in the
    // running program's library, or in the library folder before the program starts).
    void registerFixture() { registerFixtureIn(library()); }
    void registerFixtureIn(CEDSLibManager& library)
    {
        for (const DeviceSpec& s : kFixtureDevices) {
            writeFile(edsFolder() + QLatin1String(s.edsFile), QByteArray("$ EDS of ") + s.productName + '\n');
            Register(library, s);
        }
    }
    // A network of three gateway nodes at MAC ids 0 to 2 whose node 1 was deleted again: the
    // lowest free MAC id is 1. Needs the fixture library.
    void networkWithAGapAtOne()
    {
        const LibraryDevice* gateway = library().FindLibraryDevice(IdentityOf(kFixtureDevices[0]));
        for (int i = 0; i < 3; ++i)
            app->AddLibraryDeviceToActiveDoc(*gateway);
        CTesvikDoc& doc = *app->document();
        doc.Network().Nodes().at(1)->selected = 1;
        doc.Network().RebuildSelectionFromFlags();
        doc.OnEditDelete();
    }
    // The last line of the output bar's message log.
    QString lastMessage() const
    {
        const QTreeWidget* log = output()->messageList();
        return log->topLevelItemCount() ? log->topLevelItem(log->topLevelItemCount() - 1)->text(2) : QString();
    }
};

// The item at the path of texts from the top level down; null when there is none.
inline QTreeWidgetItem* ItemAt(const QTreeWidget* tree, const QStringList& path)
{
    QTreeWidgetItem* at = nullptr;
    for (const QString& text : path) {
        QTreeWidgetItem* found = nullptr;
        const int n = at ? at->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n && !found; ++i) {
            QTreeWidgetItem* c = at ? at->child(i) : tree->topLevelItem(i);
            if (c->text(0) == text)
                found = c;
        }
        if (!found)
            return nullptr;
        at = found;
    }
    return at;
}

// The path of a device in the tree's device-type branch.
inline QStringList devicePath(const char* type, const char* device)
{
    return {QStringLiteral("DeviceNet"), QStringLiteral("Device Type"), QLatin1String(type), QLatin1String(device)};
}

// A point on the item's text, where a user clicks it.
inline QPoint middleOf(CDeviceLibTree* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    return QPoint(std::min(r.left() + 26, tree->viewport()->width() - 2), r.center().y());
}

// Clicks the item at the path, as a user selects it.
inline void select(CDeviceLibTree* tree, const QStringList& path)
{
    QTreeWidgetItem* item = ItemAt(tree, path);
    QVERIFY2(item, qPrintable(path.join(u'/')));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, middleOf(tree, item));
    QCOMPARE(tree->selectedItem(), item);
}

// The index of the picture in the list, -1 when none is equal.
inline int ImageIndex(const QIcon& icon, const QList<QPixmap>& images)
{
    const QImage shown = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int i = 0; i < images.size(); ++i)
        if (images.at(i).toImage().convertToFormat(QImage::Format_ARGB32) == shown)
            return i;
    return -1;
}

// The tree as text: one line per item, indented two spaces per level, with its picture's index in
// the 16-pixel list and the kind of the record it shows (- for none).
inline QString DumpTree(const QTreeWidget* tree, const QList<QPixmap>& images)
{
    QString out;
    std::function<void(const QTreeWidgetItem*, int)> dump = [&](const QTreeWidgetItem* item, int depth) {
        const int kind = LibraryItemKind(item);
        out += QString(depth * 2, u' ') + item->text(0) + QStringLiteral(" #%1 %2\n")
                                                             .arg(ImageIndex(item->icon(0), images))
                                                             .arg(kind < 0 ? QStringLiteral("-") : QString::number(kind));
        for (int i = 0; i < item->childCount(); ++i)
            dump(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        dump(tree->topLevelItem(i), 0);
    return out;
}

// Closes the open popup menu and returns its name; empty when none is open.
inline QString ClosePopup()
{
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup)
        return {};
    const QString name = popup->objectName();
    popup->close();
    return name;
}
