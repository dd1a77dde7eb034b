// The library tree's model under Qt's model tester, in the library tree (by type and by vendor)
// and in the wizard's tree of types, over an empty, a small and a full library, across log-outs
// and registrations; and its rows held from one reset to the next: a registration that shows a
// message after it changed the library's lists, and before the tree is made again, finds every
// row the views laid out with the rows below it that it had.
#include "library_shell.h"

#include "druvon/library_ui/library_tree_model.h"

#include <QAbstractItemModelTester>

#include <vector>

namespace {

// Fills the library folder before the program starts.
using Build = std::function<void(LibraryShell&)>;

// What a test does to the library: registers a device as the wizard does (its EDS file written
// first), or logs out the device of a row of the library tree as a user does, answering Yes.
struct Step {
    DeviceSpec registered;  // none (a null product name) for a log-out
    QStringList loggedOut;  // the row's path
    int boxes;              // the message boxes it shows
};
using Steps = std::vector<Step>;

Step Registers(const DeviceSpec& device, int boxes)
{
    return Step{device, {}, boxes};
}

// A log-out asks first.
Step LogsOut(const QStringList& path)
{
    return Step{DeviceSpec{}, path, 1};
}

// A row a view laid out (one under an open row, or the top), with the rows the model counts
// below it and the kind of record it shows.
struct Seen {
    const QTreeView* view;
    QModelIndex row;
    int below;
    int kind;
    bool operator==(const Seen&) const = default;
};

void Walk(const QTreeView& view, const QModelIndex& row, std::vector<Seen>& seen)
{
    const QAbstractItemModel* model = view.model();
    const int below = model->rowCount(row);
    seen.push_back({&view, row, below, LibraryItemKind(row)});
    if (row.isValid() && !view.isExpanded(row))
        return;
    for (int i = 0; i < below; ++i)
        Walk(view, model->index(i, 0, row), seen);
}

QString Described(const Seen& seen)
{
    QStringList path{seen.view->objectName()};
    for (QModelIndex at = seen.row; at.isValid(); at = at.parent())
        path.insert(1, at.data().toString());
    return QStringLiteral("%1 (kind %2) with %3 rows below")
        .arg(path.join(u'/'))
        .arg(seen.kind)
        .arg(seen.below);
}

// The first row that differs, as a failure's message; empty when none does.
QString FirstDifference(const std::vector<Seen>& before, const std::vector<Seen>& now, const QString& message)
{
    size_t i = 0;
    while (i < before.size() && i < now.size() && before[i] == now[i])
        ++i;
    if (i == before.size() && i == now.size())
        return {};
    const QString was = i < before.size() ? Described(before[i]) : QStringLiteral("nothing");
    const QString is = i < now.size() ? Described(now[i]) : QStringLiteral("nothing");
    return QStringLiteral("under the message \"%1\", with no signal since: %2 became %3").arg(message, was, is);
}

// Counts the signals by which a model tells that its rows change.
template <typename... Signal>
void CountEach(QAbstractItemModel* model, int* count, Signal... signal)
{
    (QObject::connect(model, signal, model, [count] { ++*count; }), ...);
}

void CountRowSignals(QAbstractItemModel* model, int* count)
{
    using M = QAbstractItemModel;
    CountEach(model, count, &M::modelAboutToBeReset, &M::modelReset, &M::rowsAboutToBeInserted, &M::rowsInserted,
              &M::rowsAboutToBeRemoved, &M::rowsRemoved, &M::rowsAboutToBeMoved, &M::rowsMoved,
              &M::layoutAboutToBeChanged, &M::layoutChanged);
}

}  // namespace

class LibraryTreeModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase() { UseTestUserFolders(m_home); }

    // A registration of a device named as one of another vendor says so in a message box, after
    // it filed its type and vendor and before the trees are made again: meanwhile the views must
    // find the rows they laid out as they were.
    void theRowsChangeOnlyWithTheirSignals_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QList<QStringList>>("opened");  // rows of the library tree a user opened
        QTest::addColumn<Steps>("steps");
        const DeviceSpec gateway{12, "Communication Adapter", 100, "Orvane Company", 1, 1, 0, "Gateway DN-PN", "GW",
                                 "gw.eds", 0};
        QTest::newRow("empty library")
            << Build([](LibraryShell&) {}) << QList<QStringList>{}
            << Steps{Registers(gateway, 0),
                     // A new type after the first, a new vendor before the first.
                     Registers({7, "General Purpose Discrete I/O", 417, "Kestrel Automation", 16, 1, 5,
                                "Gateway DN-PN", "KDN", "twin.eds", 2},
                               1),
                     LogsOut(devicePath("Communication Adapter", "Gateway DN-PN"))};
        QTest::newRow("small library")
            << Build([](LibraryShell& f) {
                   CEDSLibManager library(f.root());
                   f.registerFixtureIn(library);
               })
            << QList<QStringList>{{"DeviceNet", "Device Type", "General Purpose Discrete I/O"},
                                  devicePath("General Purpose Discrete I/O", "KDN-16 I/O"),
                                  {"DeviceNet", "Manufacturer", "Feldmann Sensorik"},
                                  {"DeviceNet", "Manufacturer", "Kestrel Automation"},
                                  {"DeviceNet", "Manufacturer", "Kestrel Automation", "General Purpose Discrete I/O"},
                                  {"DeviceNet", "Manufacturer", "Kestrel Automation", "General Purpose Discrete I/O",
                                   "KDN-16 I/O"}}
            << Steps{LogsOut(devicePath("Photoelectric Sensor", "FS-42")),
                     // A new type, filed under a vendor that had one.
                     Registers({30, "Flow Meter", 417, "Kestrel Automation", 99, 1, 0, "Orvane DIO 8", "FM", "fm.eds", 7},
                               1),
                     // A new vendor, first of the list, of a type there.
                     Registers({22, "Motor Starter", 5, "Aalto Oy", 3, 1, 0, "Soft Starter SX", "SX", "aalto.eds", 9},
                               1),
                     // A newer revision of a device with older ones.
                     Registers({7, "General Purpose Discrete I/O", 417, "Kestrel Automation", 16, 1, 7, "KDN-16 I/O",
                                "KDN-16", "kdn17.eds", 1},
                               0)};
        // A type, a vendor and a device short of a library at its limits: the registration fills it,
        // its type and vendor first of their lists.
        QTest::newRow("full library")
            << Build([](LibraryShell& f) {
                   const auto [types, devices] = FullLibrary(65535, 99999);
                   QVERIFY(writeFile(f.indexFile("vendtype.ind"), types));
                   QVERIFY(writeFile(f.indexFile("deviceindex.ind"), devices));
               })
            << QList<QStringList>{{"DeviceNet", "Device Type", "Type 00000"},
                                  {"DeviceNet", "Manufacturer", "Vendor 00001"},
                                  {"DeviceNet", "Manufacturer", "Vendor 00001", "Type 00001"}}
            << Steps{Registers({65535, "Added Type", 65535, "Added Vendor", 1, 1, 0, "Device 000001", "", "added.eds", 3},
                               1)};
    }

    void theRowsChangeOnlyWithTheirSignals()
    {
        QFETCH(Build, build);
        QFETCH(QList<QStringList>, opened);
        QFETCH(Steps, steps);
        LibraryShell f;
        build(f);
        QVERIFY(f.start());
        QVERIFY(f.prompts.messages.isEmpty());
        CDeviceLibTree* tree = f.tree();
        // The wizard's tree of types over the same library, made again with the library tree.
        CLibraryTreeModel types(CLibraryTreeModel::Shape::Types);
        types.setLibrary(&f.library(), &f.app->libraryImages());
        types.Rebuild();
        QObject::connect(tree, &CDeviceLibTree::rebuilt, &types, &CLibraryTreeModel::Rebuild);
        QTreeView typesView;
        typesView.setObjectName(QStringLiteral("deviceTree"));
        typesView.setModel(&types);
        using Tester = QAbstractItemModelTester;
        const Tester treeTester(tree->model(), Tester::FailureReportingMode::QtTest);
        const Tester typesTester(&types, Tester::FailureReportingMode::QtTest);
        int signalled = 0;
        CountRowSignals(tree->model(), &signalled);
        CountRowSignals(&types, &signalled);
        const auto walk = [&] {
            std::vector<Seen> seen;
            Walk(*tree, QModelIndex(), seen);
            Walk(typesView, QModelIndex(), seen);
            return seen;
        };

        for (const Step& step : steps) {
            const QString what = step.registered.productName ? QString::fromLatin1(step.registered.edsFile)
                                                             : step.loggedOut.join(u'/');
            for (const QStringList& path : opened)
                if (const QModelIndex row = ItemAt(tree, path); row.isValid())
                    tree->expand(row);
            for (int i = 0; i < std::min(types.rowCount(), 8); ++i)
                typesView.expand(types.index(i, 0));
            if (!step.registered.productName)
                select(tree, step.loggedOut);
            const std::vector<Seen> before = walk();
            signalled = 0;
            int boxes = 0;
            QString changed;
            f.prompts.showForReal = [&](int, const QString& message) {
                ++boxes;
                if (signalled == 0 && changed.isEmpty())
                    changed = FirstDifference(before, walk(), message);
                return false;
            };
            if (step.registered.productName) {
                writeFile(f.edsFolder() + QLatin1String(step.registered.edsFile), QByteArray("$ EDS\n"));
                QCOMPARE(Register(f.library(), step.registered), 1);
            } else {
                QVERIFY(f.run(cmd::LogOutDevice));
            }
            QCoreApplication::processEvents();
            f.prompts.showForReal = nullptr;
            QVERIFY2(changed.isEmpty(), qPrintable(what + QStringLiteral(": ") + changed));
            QVERIFY2(boxes == step.boxes, qPrintable(what + QStringLiteral(": ") + f.prompts.texts().join(u'|')));
            // The change was told all the same, by a reset of each model, and shows.
            QVERIFY2(signalled >= 4, qPrintable(what));
            if (step.registered.productName)
                QVERIFY2(ItemAt(tree, devicePath(step.registered.typeName, step.registered.productName)).isValid(),
                         qPrintable(what));
            else
                QVERIFY2(!ItemAt(tree, step.loggedOut).isValid(), qPrintable(what));
        }
    }
};

QTEST_MAIN(LibraryTreeModelTest)
#include "test_library_tree_model.moc"
