// Druvon started for the device library's tests: its library in a temporary folder of its own
// (the program folder holds none, so the library lives in the user's data folder, which each test
// points elsewhere), a fixture library of several makers with revisions, and helpers that find
// a tree's rows by their path and dump a tree as text.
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
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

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

// The row at the path of texts from the top level down; invalid when there is none.
inline QModelIndex ItemAt(const QAbstractItemView* tree, const QStringList& path)
{
    const QAbstractItemModel* model = tree->model();
    QModelIndex at;
    for (const QString& text : path) {
        QModelIndex found;
        for (int i = 0; i < model->rowCount(at) && !found.isValid(); ++i)
            if (model->index(i, 0, at).data().toString() == text)
                found = model->index(i, 0, at);
        if (!found.isValid())
            return QModelIndex();
        at = found;
    }
    return at;
}

// The first row, in the tree's order, with this text; invalid when there is none.
inline QModelIndex FindItem(const QAbstractItemView* tree, const QString& text)
{
    const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

// The path of a device in the tree's device-type branch.
inline QStringList devicePath(const char* type, const char* device)
{
    return {QStringLiteral("DeviceNet"), QStringLiteral("Device Type"), QLatin1String(type), QLatin1String(device)};
}

// A point on the row's text, where a user clicks it (the row scrolled into view, its branch
// opened).
inline QPoint middleOf(QAbstractItemView* tree, const QModelIndex& item)
{
    tree->scrollTo(item);
    const QRect r = tree->visualRect(item);
    return QPoint(std::min(r.left() + 26, tree->viewport()->width() - 2), r.center().y());
}

// Clicks the row at the path, as a user selects it.
inline void select(CDeviceLibTree* tree, const QStringList& path)
{
    const QModelIndex item = ItemAt(tree, path);
    QVERIFY2(item.isValid(), qPrintable(path.join(u'/')));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, middleOf(tree, item));
    QCOMPARE(tree->selectedIndex(), item);
}

// The row's children, counted and walked through the model.
inline void ForEachRow(const QAbstractItemModel* model, const QModelIndex& parent,
                       const std::function<void(const QModelIndex&, int)>& visit, int depth = 0)
{
    for (int i = 0; i < model->rowCount(parent); ++i) {
        const QModelIndex row = model->index(i, 0, parent);
        visit(row, depth);
        ForEachRow(model, row, visit, depth + 1);
    }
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

// The tree as text: one line per row, indented two spaces per level, with its picture's index in
// the 16-pixel list and the kind of the record it shows (- for none).
inline QString DumpTree(const QAbstractItemView* tree, const QList<QPixmap>& images)
{
    QString out;
    ForEachRow(tree->model(), QModelIndex(), [&](const QModelIndex& row, int depth) {
        const int kind = LibraryItemKind(row);
        out += QString(depth * 2, u' ') + row.data().toString() +
               QStringLiteral(" #%1 %2\n")
                   .arg(ImageIndex(row.data(Qt::DecorationRole).value<QIcon>(), images))
                   .arg(kind < 0 ? QStringLiteral("-") : QString::number(kind));
    });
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
