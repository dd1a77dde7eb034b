// The device library tree in the main window: built from a library as a table of cases (types,
// makers, revisions, pictures), its context menus, the commands on the selected device (add to
// the diagram, log out, change the icon, expand and contract) and the icon chooser.
#include "library_shell.h"

#include "druvon/library_ui/icon_list_dlg.h"
#include "druvon/properties/property_general.h"
#include "druvon/properties/property_window.h"
#include "druvon/texts.h"
#include "support/hang_guard.h"
#include "support/held_lock.h"
#include "support/screens.h"
#include "platform/ui/modal_wait.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QProcess>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

// Fills the library folder before the program starts.
using Build = std::function<void(LibraryShell&)>;

// Right-clicks the tree at the item's middle (or at the point) as a user does: the press, then
// the context menu request.
void rightClick(CDeviceLibTree* tree, const QPoint& at)
{
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &menu);
}

// Watches for the window of a wait for another program's change of the library; once it shows,
// keeps its text and a picture of it and does what the test says (let the other program go, or
// cancel as the user does).
class WaitWindowHand {
public:
    WaitWindowHand(const char* picture, std::function<void(QWidget& window)> act)
        : m_picture(picture), m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QLatin1String(plat::ModalWait::kWindowName) || !w->isVisible() ||
                    !QTest::qWaitForWindowExposed(w))
                    continue;
                m_timer.stop();
                if (auto* label = w->findChild<QLabel*>(QStringLiteral("waitText")))
                    text = label->text();
                screens::keep(w, m_picture);
                m_act(*w);
                return;
            }
        });
        m_timer.start(20);
    }
    QString text;  // what the window said; empty while it has not shown

private:
    const char* m_picture;
    std::function<void(QWidget&)> m_act;
    QTimer m_timer;
};

// Whether a wait window is still up.
bool WaitWindowUp()
{
    const QWidgetList all = QApplication::topLevelWidgets();
    return std::any_of(all.begin(), all.end(), [](QWidget* w) {
        return w->objectName() == QLatin1String(plat::ModalWait::kWindowName) && w->isVisible();
    });
}

const char* const kWaitingText = "Another program is changing the device library. Waiting for it to finish...";


}  // namespace

class LibraryTreeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase() { UseTestUserFolders(m_home); }

    void theTreeShowsTheLibrary_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("tree");
        QTest::newRow("empty library") << Build([](LibraryShell&) {})
                                       << QStringLiteral("DeviceNet #0 -\n"
                                                         "  Device Type #1 -\n"
                                                         "  Manufacturer #2 -\n");
        // Every device under its type and under its maker's type; the revisions of KDN-16 below it,
        // its own first; each picture its icon + 10.
        QTest::newRow("makers, types and revisions")
            << Build([](LibraryShell& f) {
                   CEDSLibManager library(f.root());
                   f.registerFixtureIn(library);
               })
            << QStringLiteral("DeviceNet #0 -\n"
                              "  Device Type #1 -\n"
                              "    Communication Adapter #5 0\n"
                              "      Gateway DN-PN #10 2\n"
                              "    General Purpose Discrete I/O #5 0\n"
                              "      KDN-16 I/O #12 2\n"
                              "        KDN-16 I/O Rev1.5 #12 2\n"
                              "        KDN-16 I/O Rev1.3 #13 2\n"
                              "        KDN-16 I/O Rev1.1 #14 2\n"
                              "      Orvane DIO 8 #16 2\n"
                              "    Motor Starter #5 0\n"
                              "      Soft Starter SX #21 2\n"
                              "    Photoelectric Sensor #5 0\n"
                              "      FS-42 #15 2\n"
                              "  Manufacturer #2 -\n"
                              "    Feldmann Sensorik #1 1\n"
                              "      Motor Starter #5 0\n"
                              "        Soft Starter SX #21 2\n"
                              "      Photoelectric Sensor #5 0\n"
                              "        FS-42 #15 2\n"
                              "    Kestrel Automation #1 1\n"
                              "      General Purpose Discrete I/O #5 0\n"
                              "        KDN-16 I/O #12 2\n"
                              "          KDN-16 I/O Rev1.5 #12 2\n"
                              "          KDN-16 I/O Rev1.3 #13 2\n"
                              "          KDN-16 I/O Rev1.1 #14 2\n"
                              "    Orvane Company #1 1\n"
                              "      Communication Adapter #5 0\n"
                              "        Gateway DN-PN #10 2\n"
                              "      General Purpose Discrete I/O #5 0\n"
                              "        Orvane DIO 8 #16 2\n");
        // A newer revision registered later takes the device's place and its own picture.
        QTest::newRow("a newer revision leads")
            << Build([](LibraryShell& f) {
                   CEDSLibManager library(f.root());
                   Register(library, kFixtureDevices[2]);
                   Register(library, kFixtureDevices[1]);
               })
            << QStringLiteral("DeviceNet #0 -\n"
                              "  Device Type #1 -\n"
                              "    General Purpose Discrete I/O #5 0\n"
                              "      KDN-16 I/O #12 2\n"
                              "        KDN-16 I/O Rev1.5 #12 2\n"
                              "        KDN-16 I/O Rev1.3 #13 2\n"
                              "  Manufacturer #2 -\n"
                              "    Kestrel Automation #1 1\n"
                              "      General Purpose Discrete I/O #5 0\n"
                              "        KDN-16 I/O #12 2\n"
                              "          KDN-16 I/O Rev1.5 #12 2\n"
                              "          KDN-16 I/O Rev1.3 #13 2\n");
        // A type that no device uses, left in the index file, is still listed; a maker lists
        // only the types of its own list.
        QTest::newRow("a type without devices")
            << Build([](LibraryShell& f) {
                   writeFile(f.indexFile("vendtype.ind"), Le32(2) + Le32(7) + Text("Generic Device") + Le32(22) +
                                                              Text("Motor Starter") + Le32(1) + Le32(9) +
                                                              Text("Nine") + Le32(1) + Le32(1));
                   writeFile(f.indexFile("deviceindex.ind"), Le32(0));
               })
            << QStringLiteral("DeviceNet #0 -\n"
                              "  Device Type #1 -\n"
                              "    Generic Device #5 0\n"
                              "    Motor Starter #5 0\n"
                              "  Manufacturer #2 -\n"
                              "    Nine #1 1\n"
                              "      Motor Starter #5 0\n");
    }

    void theTreeShowsTheLibrary()
    {
        QFETCH(Build, build);
        QFETCH(QString, tree);
        LibraryShell f;
        build(f);
        QVERIFY(f.start());
        QVERIFY(f.prompts.messages.isEmpty());
        f.tree()->ExpandAll();
        QCOMPARE(DumpTree(f.tree(), f.app->libraryImages().small), tree);
        // Only the root and the two groups open by themselves.
        f.frame()->workspaceBar()->RefreshTree();
        CDeviceLibTree* view = f.tree();
        QVERIFY(view->isExpanded(view->deviceNetIndex()) && view->isExpanded(view->typeGroupIndex()) &&
                view->isExpanded(view->vendorGroupIndex()));
        for (int i = 0; i < view->model()->rowCount(view->typeGroupIndex()); ++i)
            QVERIFY(!view->isExpanded(view->model()->index(i, 0, view->typeGroupIndex())));
    }

    void aDeviceWhoseIndexesNameNothingIsLeftOut()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        CDeviceLibTree* tree = f.tree();
        const QList<QPixmap>& images = f.app->libraryImages().small;
        const auto shownAgain = [&] {
            f.frame()->workspaceBar()->RefreshTree();
            tree->ExpandAll();
            return DumpTree(tree, images);
        };
        LibraryDevice* sensor = nullptr;
        for (const auto& d : f.library().Devices())
            if (QByteArray(d->identity.productName) == "FS-42")
                sensor = d.get();
        QVERIFY(sensor);
        const int32_t type = sensor->typeIndex, vendor = sensor->vendorIndex;
        // Indexes that name no row: the device is in neither branch.
        sensor->typeIndex = 99;
        sensor->vendorIndex = -1;
        QVERIFY(!shownAgain().contains(QStringLiteral("FS-42")));
        // A known type with a vendor that has no such type (Kestrel Automation lists only
        // General Purpose Discrete I/O): shown under "Device Type" only.
        sensor->typeIndex = 0;
        sensor->vendorIndex = 1;
        QCOMPARE(shownAgain().count(QStringLiteral("FS-42")), 1);
        QVERIFY(ItemAt(tree, devicePath("Communication Adapter", "FS-42")).isValid());
        sensor->typeIndex = type;
        sensor->vendorIndex = vendor;
        // A vendor that lists a type twice files its devices under the first of the two.
        LibraryVendor* orvane = f.library().Vendors().back().get();
        QCOMPARE(orvane->name, std::string("Orvane Company"));
        orvane->deviceTypes.push_back(orvane->deviceTypes.front());
        QVERIFY(shownAgain().contains(QStringLiteral("    Orvane Company #1 1\n"
                                                     "      Communication Adapter #5 0\n"
                                                     "        Gateway DN-PN #10 2\n"
                                                     "      General Purpose Discrete I/O #5 0\n"
                                                     "        Orvane DIO 8 #16 2\n"
                                                     "      Communication Adapter #5 0\n")));
        orvane->deviceTypes.pop_back();
        f.frame()->workspaceBar()->RefreshTree();
    }

    // A library at its limits (65536 types and vendors, 100000 devices): the tree makes rows of
    // its own only for the branches a user opens, and an opened branch shows its devices.
    void aFullLibraryMakesRowsOnlyWhereItIsOpened()
    {
        LibraryShell f;
        {
            const auto [types, devices] = FullLibrary();
            QVERIFY(writeFile(f.indexFile("vendtype.ind"), types));
            QVERIFY(writeFile(f.indexFile("deviceindex.ind"), devices));
        }
        QVERIFY(f.start());
        QVERIFY(f.prompts.messages.isEmpty());
        QCoreApplication::processEvents();
        CDeviceLibTree* tree = f.tree();
        const CLibraryTreeModel* model = tree->libraryModel();
        // The root and the two groups are open, each group with its 65536 rows: three branches.
        QCOMPARE(model->rowCount(tree->typeGroupIndex()), 65536);
        QCOMPARE(model->rowCount(tree->vendorGroupIndex()), 65536);
        QCOMPARE(model->branchesMade(), 3);
        QCOMPARE(tree->indexAt(middleOf(tree, tree->typeGroupIndex()) + QPoint(0, tree->sizeHintForRow(0))),
                 model->index(0, 0, tree->typeGroupIndex()));
        const auto childTexts = [&](const QModelIndex& parent) {
            QStringList texts;
            for (int i = 0; i < model->rowCount(parent); ++i)
                texts.append(model->index(i, 0, parent).data().toString());
            return texts;
        };
        // Opened with the keyboard, as a user does: a type, then a vendor and its type.
        const auto open = [&](const QStringList& path) {
            select(tree, path);
            QTest::keyClick(tree, Qt::Key_Right);
            return ItemAt(tree, path);
        };
        const QModelIndex type = open({"DeviceNet", "Device Type", "Type 00000"});
        QVERIFY(tree->isExpanded(type));
        QCOMPARE(childTexts(type), (QStringList{"Device 000000", "Device 065536"}));
        QCOMPARE(model->branchesMade(), 4);
        const QModelIndex vendor = open({"DeviceNet", "Manufacturer", "Vendor 65535"});
        QCOMPARE(childTexts(vendor), QStringList{"Type 65535"});
        const QModelIndex vendorType = open({"DeviceNet", "Manufacturer", "Vendor 65535", "Type 65535"});
        QVERIFY(tree->isExpanded(vendorType));
        QCOMPARE(childTexts(vendorType), QStringList{"Device 065535"});
        QCOMPARE(model->branchesMade(), 6);
        // A device dragged from there is the library's record.
        select(tree, {"DeviceNet", "Manufacturer", "Vendor 65535", "Type 65535", "Device 065535"});
        QCOMPARE(tree->selectedDevice(), f.library().Devices()[65535].get());
        // Contracted again, the rows made stay few: nothing is made for closed branches.
        QVERIFY(f.run(cmd::ContractAll));
        QCoreApplication::processEvents();
        QCOMPARE(model->branchesMade(), 6);
    }

    void theContextMenuFollowsTheItemUnderTheMouse_data()
    {
        QTest::addColumn<QStringList>("path");  // empty: an empty area of the tree
        QTest::addColumn<QString>("menu");
        QTest::newRow("empty area") << QStringList() << QStringLiteral("deviceEditMenu");
        QTest::newRow("group") << QStringList{"DeviceNet", "Manufacturer"} << QStringLiteral("deviceEditMenu");
        QTest::newRow("type") << QStringList{"DeviceNet", "Device Type", "Photoelectric Sensor"}
                              << QStringLiteral("deviceEditMenu");
        QTest::newRow("device") << devicePath("Photoelectric Sensor", "FS-42")
                                << QStringLiteral("deviceEditWithDeviceMenu");
        QTest::newRow("revision") << (devicePath("General Purpose Discrete I/O", "KDN-16 I/O") << "KDN-16 I/O Rev1.3")
                                  << QStringLiteral("deviceEditWithDeviceMenu");
    }

    void theContextMenuFollowsTheItemUnderTheMouse()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, menu);
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        CDeviceLibTree* tree = f.tree();
        tree->ExpandAll();
        select(tree, devicePath("Communication Adapter", "Gateway DN-PN"));
        QPoint at(tree->viewport()->width() - 4, tree->viewport()->height() - 4);
        const QModelIndex item = path.isEmpty() ? QModelIndex() : ItemAt(tree, path);
        if (item.isValid()) {
            at = middleOf(tree, item);
        } else {
            tree->ContractAll();
            QVERIFY(!tree->indexAt(at).isValid());
        }
        rightClick(tree, at);
        QCOMPARE(tree->selectedIndex(), item);
        QVERIFY(tree->hasFocus());
        QCOMPARE(ClosePopup(), menu);
    }

    void theKeyboardsMenuIsTheGeneralOne()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        select(f.tree(), devicePath("Photoelectric Sensor", "FS-42"));
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5), f.tree()->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(f.tree()->viewport(), &menu);
        QCOMPARE(ClosePopup(), QStringLiteral("deviceEditMenu"));
        // The menus hold the library's commands in their order.
        QStringList texts;
        for (const QAction* a : f.frame()->deviceEditWithDeviceMenu()->actions())
            texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts, (QStringList{"Add to Configuration Diagram(&I)", "-", "EDS Wizard(&W)", "Find Device(&F)\tCtrl+F",
                                     "Find Next(&N)\tCtrl+D", "-", "Log out of The Device(&U)",
                                     "Change the Device's icon (&M)", "-", "Expand All(&E)", "Contract All(&C)"}));
        QCOMPARE(f.frame()->deviceEditMenu()->actions().size(), 6);
    }

    void logOutAsksThenRemovesTheDeviceAndItsFile()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        CDeviceLibTree* tree = f.tree();
        // A node of the network uses the device; the Find tab lists something.
        const LibraryDevice* sensor = f.library().FindLibraryDevice(IdentityOf(kFixtureDevices[4]));
        QVERIFY(f.app->AddLibraryDeviceToActiveDoc(*sensor));
        f.output()->ShowLibraryItem(tree->deviceNetIndex());
        select(tree, devicePath("Photoelectric Sensor", "FS-42"));
        // No keeps everything.
        f.prompts.messageAnswers = {plat::IDNO};
        QVERIFY(f.run(cmd::LogOutDevice));
        QCOMPARE(f.prompts.messages.last().text,
                 QStringLiteral("Are you sure you want to remove the FS-42 device from the device library?"));
        QVERIFY(QFile::exists(f.edsFolder() + QStringLiteral("fs42.eds")));
        QVERIFY(f.library().FindLibraryDevice(IdentityOf(kFixtureDevices[4])));
        // Yes removes the record, its file, the type and maker it alone used, and what pointed at it.
        QVERIFY(f.run(cmd::LogOutDevice));
        QVERIFY(!QFile::exists(f.edsFolder() + QStringLiteral("fs42.eds")));
        QVERIFY(!f.library().FindLibraryDevice(IdentityOf(kFixtureDevices[4])));
        QVERIFY(!ItemAt(tree, {"DeviceNet", "Device Type", "Photoelectric Sensor"}).isValid());
        QVERIFY(ItemAt(tree, {"DeviceNet", "Manufacturer", "Feldmann Sensorik", "Motor Starter"}).isValid());
        QCOMPARE(f.app->document()->Network().Nodes().front()->libraryDevice, nullptr);
        QCOMPARE(f.output()->findList()->topLevelItemCount(), 0);
        QCOMPARE(f.lastMessage(), QStringLiteral("Successfully deleted device FS-42."));
        QCOMPARE(f.output()->tabs()->currentIndex(), 0);
        // The index files hold what is left: four devices, no Photoelectric Sensor.
        QCOMPARE(readFile(f.indexFile("deviceindex.ind")).left(4), Le32(4));
        QVERIFY(!readFile(f.indexFile("vendtype.ind")).contains("Photoelectric Sensor"));
    }

    // A log-out removes its record's EDS file only where no other record names it, and only with
    // the record: where the file cannot be removed, nothing changes (index files, lists, tree, the
    // file), one box says why and nothing is logged. A file already gone is no failure.
    void logOutRemovesOnlyItsOwnFileWithItsRecord_data()
    {
        QTest::addColumn<QString>("named");   // the EDS file FS-42's record names
        QTest::addColumn<bool>("there");      // that file is in the folder
        QTest::addColumn<bool>("locked");     // the EDS folder is not the user's to write
        QTest::addColumn<bool>("removed");    // the log-out removes the file
        QTest::newRow("its own file") << "fs42.eds" << true << false << true;
        // The soft starter's file, which FS-42's record names too: it stays the soft starter's.
        QTest::newRow("a file another device names") << "sx.eds" << true << false << false;
        QTest::newRow("a file a revision names") << "kdn13.eds" << true << false << false;
        QTest::newRow("a file already gone") << "fs42.eds" << false << false << false;
        QTest::newRow("a folder not the user's to write") << "fs42.eds" << true << true << false;
    }

    void logOutRemovesOnlyItsOwnFileWithItsRecord()
    {
        QFETCH(QString, named);
        QFETCH(bool, there);
        QFETCH(bool, locked);
        QFETCH(bool, removed);
        LibraryShell f;
        QVERIFY(f.start());
        const QByteArray name = named.toLatin1();
        for (DeviceSpec s : kFixtureDevices) {
            if (QByteArrayView(s.productName) == "FS-42")
                s.edsFile = name.constData();
            else
                QVERIFY(writeFile(f.edsFolder() + QLatin1String(s.edsFile), QByteArray("$ EDS of ") + s.productName));
            QCOMPARE(Register(f.library(), s), 1);
        }
        if (there && !QFile::exists(f.edsFolder() + named))
            QVERIFY(writeFile(f.edsFolder() + named, "$ EDS of FS-42"));
        QCOMPARE(QFile::exists(f.edsFolder() + named), there);
        CDeviceLibTree* tree = f.tree();
        tree->ExpandAll();
        const auto index = FilesOf(f.root() + "/System/Index");
        const auto eds = FilesOf(f.edsFolder());
        const std::string lists = DumpLibrary(f.library());
        const QString shown = DumpTree(tree, f.app->libraryImages().small);
        const int logged = f.output()->messageList()->topLevelItemCount();

        select(tree, devicePath("Photoelectric Sensor", "FS-42"));
        {
            std::unique_ptr<PermissionsHold> asAUser;
            if (locked) {
                QVERIFY(QFile::setPermissions(f.edsFolder(), QFile::ReadOwner | QFile::ExeOwner));
                asAUser = std::make_unique<PermissionsHold>();
            }
            QVERIFY(f.run(cmd::LogOutDevice));
        }
        QVERIFY(QFile::setPermissions(f.edsFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString asked = QStringLiteral("Are you sure you want to remove the FS-42 device from the device library?");
        if (locked) {
            QCOMPARE(f.prompts.texts(),
                     (QStringList{asked, QStringLiteral("The EDS file %1 cannot be removed: Permission denied. This "
                                                        "change of the library is not saved, and the library is left "
                                                        "as it was.")
                                             .arg(f.edsFolder() + named)}));
            QCOMPARE(f.output()->messageList()->topLevelItemCount(), logged);
            QCOMPARE(FilesOf(f.root() + "/System/Index"), index);
            QCOMPARE(FilesOf(f.edsFolder()), eds);
            QCOMPARE(DumpLibrary(f.library()), lists);
            tree->ExpandAll();
            QCOMPARE(DumpTree(tree, f.app->libraryImages().small), shown);
            return;
        }
        QCOMPARE(f.prompts.texts(), QStringList{asked});
        QCOMPARE(f.lastMessage(), QStringLiteral("Successfully deleted device FS-42."));
        QVERIFY(!f.library().FindLibraryDevice(IdentityOf(kFixtureDevices[4])));
        auto left = eds;
        if (removed)
            QCOMPARE(left.erase(named.toStdString()), size_t(1));
        QCOMPARE(FilesOf(f.edsFolder()), left);
        // The next start finds every file named, and says nothing.
        RecordedEvents next;
        CEDSLibManager reloaded(f.root(), &next);
        QCOMPARE(reloaded.Load(), 1);
        QCOMPARE(reloaded.Devices().size(), size_t(4));
        QVERIFY(next.messages.empty());
    }

    // Two programs on one library: another program's change (the seed tool's registration, or
    // another Druvon's log-out or icon change, made by a store of its own on the same folder)
    // stands after a log-out made here, which first reads the library again. The tree shows both
    // changes, and every node of the open network finds its device anew: no node keeps a record
    // of the library read before; a device the other logged out is no longer its node's (whose
    // properties then say its EDS file is missing), one given another icon shows it.
    void aChangeBesideAnotherProgramKeepsBoth_data()
    {
        QTest::addColumn<QString>("other");        // what the other program does
        QTest::addColumn<QStringList>("devices");  // what the next start lists
        QTest::addColumn<int>("sensorIcon");       // the FS-42 node's device's icon; -1: none
        QTest::newRow("the seed tool registers a device")
            << "seed" << QStringList{"FS-42", "Gateway DN-PN", "KDN-16 I/O", "Soft Starter SX", "VF-550 AC Drive 480V 11kW"}
            << 5;
        QTest::newRow("another Druvon logs FS-42 out")
            << "log out" << QStringList{"Gateway DN-PN", "KDN-16 I/O", "Soft Starter SX"} << -1;
        QTest::newRow("another Druvon changes FS-42's icon")
            << "icon" << QStringList{"FS-42", "Gateway DN-PN", "KDN-16 I/O", "Soft Starter SX"} << 35;
    }

    void aChangeBesideAnotherProgramKeepsBoth()
    {
        QFETCH(QString, other);
        QFETCH(QStringList, devices);
        QFETCH(int, sensorIcon);
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        const NodeIdentity sensor = IdentityOf(kFixtureDevices[4]), block = IdentityOf(kFixtureDevices[1]);
        QVERIFY(f.app->AddLibraryDeviceToActiveDoc(*f.library().FindLibraryDevice(sensor)));
        QVERIFY(f.app->AddLibraryDeviceToActiveDoc(*f.library().FindLibraryDevice(block)));

        if (other == QLatin1String("seed")) {
            QProcess tool;
            tool.start(QStringLiteral(SEED_TOOL), {f.root(), QStringLiteral(EDS_FIXTURES "/ac_drive_lf_110k.eds")});
            QVERIFY(tool.waitForFinished(kHangGuardMs));
            QCOMPARE(tool.exitCode(), 0);
        } else {
            CEDSLibManager another(f.root());
            QCOMPARE(another.Load(), 1);
            auto* record = const_cast<LibraryDevice*>(another.FindLibraryDevice(sensor));
            QVERIFY(other == QLatin1String("log out") ? another.UnregisterDevice(record) == 1
                                                      : another.ChangeDeviceIcon(record, 35));
        }

        CDeviceLibTree* tree = f.tree();
        tree->ExpandAll();
        select(tree, devicePath("General Purpose Discrete I/O", "Orvane DIO 8"));
        QVERIFY(f.run(cmd::LogOutDevice));
        QCOMPARE(f.lastMessage(), QStringLiteral("Successfully deleted device Orvane DIO 8."));
        QCOMPARE(f.prompts.texts().size(), 1);  // the question alone

        const auto nodes = [&] {
            std::vector<CConfigNode*> all;
            for (const auto& n : f.app->document()->Network().Nodes())
                all.push_back(n.get());
            return all;
        }();
        for (const CConfigNode* n : nodes)
            QVERIFY(!n->libraryDevice || f.library().Holds(n->libraryDevice));
        const CConfigNode* sensorNode = nodes.at(0);
        QCOMPARE(sensorNode->libraryDevice ? sensorNode->libraryDevice->iconIndex : -1, sensorIcon);
        QVERIFY(nodes.at(1)->libraryDevice);

        // The tree shows the library as it stands.
        tree->ExpandAll();
        for (const QString& name : devices)
            QVERIFY2(FindItem(tree, name).isValid(), qPrintable(name));
        QVERIFY(!FindItem(tree, QStringLiteral("Orvane DIO 8")).isValid());
        QCOMPARE(FindItem(tree, QStringLiteral("FS-42")).isValid(), sensorIcon >= 0);

        // The node's properties: its device as the library now holds it, or its EDS file missing.
        f.app->document()->Network().Nodes().at(0)->selected = 1;
        f.app->document()->Network().RebuildSelectionFromFlags();
        QString shownDevice;
        f.prompts.dialogHandlers.push_back([&](QDialog& d) {
            d.show();
            if (!QTest::qWaitForWindowExposed(&d))
                return int(QDialog::Rejected);
            if (auto* w = qobject_cast<CProperty*>(&d))
                shownDevice = w->generalPage()->findChild<QLineEdit*>(QStringLiteral("device"))->text();
            return int(QDialog::Rejected);
        });
        f.view()->OpenNodeProperties();
        if (sensorIcon >= 0) {
            QCOMPARE(shownDevice, QStringLiteral("FS-42 [1052]"));
        } else {
            QVERIFY(shownDevice.isEmpty());
            QCOMPARE(f.prompts.ids().last(), druvon::texts::kEdsMissing);
        }

        RecordedEvents next;
        CEDSLibManager reloaded(f.root(), &next);
        QCOMPARE(reloaded.Load(), 1);
        QStringList listed;
        for (const auto& d : reloaded.Devices())
            listed.append(QString::fromLatin1(d->identity.productName));
        QCOMPARE(listed, devices);
        QVERIFY(next.messages.empty());
    }

    // Another program holds the library in a change past the patience: the log-out is refused with
    // one box, after the question, and nothing changes; once the other program is done it goes
    // through.
    void aLibraryHeldByAnotherProgramRefusesTheLogOut()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        f.library().SetLockPatience(std::chrono::milliseconds(300));
        CDeviceLibTree* tree = f.tree();
        tree->ExpandAll();
        const auto index = FilesOf(f.root() + "/System/Index");
        const auto eds = FilesOf(f.edsFolder());
        const QString shown = DumpTree(tree, f.app->libraryImages().small);
        const QString asked = QStringLiteral("Are you sure you want to remove the FS-42 device from the device library?");
        {
            HeldLock other(LockFileOf(f.root()));
            QVERIFY(other.held());
            select(tree, devicePath("Photoelectric Sensor", "FS-42"));
            QVERIFY(f.run(cmd::LogOutDevice));
        }
        QCOMPARE(f.prompts.texts(),
                 (QStringList{asked, QStringLiteral("The device library %1 is being changed by another program, which "
                                                    "has not finished within a few seconds. This change of the library "
                                                    "is not made, and the library is left as it was. Try it again once "
                                                    "the other program is done.")
                                         .arg(f.root())}));
        QCOMPARE(f.output()->messageList()->topLevelItemCount(), 0);
        QCOMPARE(FilesOf(f.root() + "/System/Index"), index);
        QCOMPARE(FilesOf(f.edsFolder()), eds);
        tree->ExpandAll();
        QCOMPARE(DumpTree(tree, f.app->libraryImages().small), shown);
        select(tree, devicePath("Photoelectric Sensor", "FS-42"));
        QVERIFY(f.run(cmd::LogOutDevice));
        QCOMPARE(f.lastMessage(), QStringLiteral("Successfully deleted device FS-42."));
    }

    // A change that waits for another program's change of the library shows that it waits: the
    // wait window says so after a moment, and the main window keeps painting. The change goes
    // through once the other program is done; the window's Cancel gives it up at once, said once,
    // and nothing changes.
    void aChangeThatWaitsForAnotherProgramShowsTheWaitWindow_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the other program lets go") << false;
        QTest::newRow("the user cancels") << true;
    }

    void aChangeThatWaitsForAnotherProgramShowsTheWaitWindow()
    {
        QFETCH(bool, cancel);
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        // Only the test's own step ends the wait.
        f.library().SetLockPatience(std::chrono::milliseconds(4 * kHangGuardMs));
        CDeviceLibTree* tree = f.tree();
        tree->ExpandAll();
        const auto index = FilesOf(f.root() + "/System/Index");
        const auto eds = FilesOf(f.edsFolder());
        const QString asked = QStringLiteral("Are you sure you want to remove the FS-42 device from the device library?");
        HeldLock other(LockFileOf(f.root()));
        QVERIFY(other.held());
        // A Cancel that did not end the wait at once would leave it to the other program's end,
        // which comes a hang guard after the click: the log-out would then be made.
        QTimer cancelIgnored;
        cancelIgnored.setSingleShot(true);
        QObject::connect(&cancelIgnored, &QTimer::timeout, [&] { other.release(); });
        WaitWindowHand hand(cancel ? "druvon_library_wait_cancelled" : "druvon_library_wait", [&](QWidget& window) {
            if (!cancel) {
                other.release();
                return;
            }
            auto* button = window.findChild<QAbstractButton*>(QStringLiteral("cancel"));
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            cancelIgnored.start(kHangGuardMs);
        });
        select(tree, devicePath("Photoelectric Sensor", "FS-42"));
        QVERIFY(f.run(cmd::LogOutDevice));
        QCOMPARE(hand.text, QLatin1String(kWaitingText));
        QVERIFY(!WaitWindowUp());
        if (!cancel) {
            QCOMPARE(f.prompts.texts(), QStringList{asked});
            QCOMPARE(f.lastMessage(), QStringLiteral("Successfully deleted device FS-42."));
            QVERIFY(!QFileInfo::exists(f.edsFolder() + "fs42.eds"));
            return;
        }
        QCOMPARE(f.prompts.texts(),
                 (QStringList{asked, QStringLiteral("The wait for another program that is changing the device library "
                                                    "%1 was cancelled. This change of the library is not made, and the "
                                                    "library is left as it was.")
                                         .arg(f.root())}));
        QCOMPARE(f.output()->messageList()->topLevelItemCount(), 0);
        QCOMPARE(FilesOf(f.root() + "/System/Index"), index);
        QCOMPARE(FilesOf(f.edsFolder()), eds);
    }

    // A start while another program changes the library shows the wait window after a moment,
    // not a screen of nothing, and reads the library once the other program is done: no box.
    void aStartWhileAnotherProgramChangesTheLibraryShowsTheWaitWindow()
    {
        LibraryShell f;
        {
            CEDSLibManager library(f.root());
            QCOMPARE(library.Load(), 1);
            f.registerFixtureIn(library);
        }
        HeldLock other(LockFileOf(f.root()));
        QVERIFY(other.held());
        // Only the test's own step ends the wait.
        f.app->setLibraryLockPatience(std::chrono::milliseconds(4 * kHangGuardMs));
        WaitWindowHand hand("druvon_start_waits_for_library", [&](QWidget&) { other.release(); });
        QVERIFY(f.start());
        QCOMPARE(hand.text, QLatin1String(kWaitingText));
        QVERIFY(!WaitWindowUp());
        QVERIFY2(f.prompts.messages.isEmpty(), qPrintable(f.prompts.texts().join(u'\n')));
        QCOMPARE(f.library().Devices().size(), size_t(5));
    }

    // The start's notice of files that name no device names the first five on its face and every
    // one, each with why, under the box's Show Details.
    void theStartsNoticeNamesEveryFileUnderItsDetails()
    {
        LibraryShell f;
        {
            CEDSLibManager library(f.root());
            QCOMPARE(library.Load(), 1);
            f.registerFixtureIn(library);
        }
        QStringList junk;
        for (int i = 1; i <= 8; ++i) {
            junk.append(QStringLiteral("notes%1.eds").arg(i));
            QVERIFY(writeFile(f.edsFolder() + junk.last(), "Meeting notes, not an EDS file at all.\n"));
        }
        QString face, details;
        f.prompts.showForReal = [](int, const QString& text) { return text.contains(QLatin1String("notes1.eds")); };
        QTimer hand;
        QObject::connect(&hand, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !QTest::qWaitForWindowExposed(box))
                return;
            hand.stop();
            face = box->text();
            details = box->detailedText();
            screens::keep(box, "druvon_start_notice_with_details");
            box->accept();
        });
        hand.start(20);
        QVERIFY(f.start());
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(f.prompts.messages[0].details, details);
        QVERIFY2(face.contains(QLatin1String("notes5.eds")) && !face.contains(QLatin1String("notes6.eds")), qPrintable(face));
        for (const QString& name : junk)
            QVERIFY2(details.contains(name), qPrintable(name));
        QCOMPARE(details.count(QLatin1String("There is no [Device] section")), 8);
    }

    void aRevisionIsLoggedOutAlone()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        CDeviceLibTree* tree = f.tree();
        tree->ExpandAll();
        select(tree, devicePath("General Purpose Discrete I/O", "KDN-16 I/O") << "KDN-16 I/O Rev1.3");
        QVERIFY(f.run(cmd::LogOutDevice));
        QVERIFY(!QFile::exists(f.edsFolder() + QStringLiteral("kdn13.eds")));
        QVERIFY(QFile::exists(f.edsFolder() + QStringLiteral("kdn15.eds")));
        tree->ExpandAll();
        const QModelIndex device = ItemAt(tree, devicePath("General Purpose Discrete I/O", "KDN-16 I/O"));
        QVERIFY(device.isValid());
        QCOMPARE(tree->model()->rowCount(device), 2);
        QCOMPARE(tree->model()->index(1, 0, device).data().toString(), QStringLiteral("KDN-16 I/O Rev1.1"));
        // The device's own first child stands for the device: logging it out promotes 1.1.
        select(tree, devicePath("General Purpose Discrete I/O", "KDN-16 I/O") << "KDN-16 I/O Rev1.5");
        QVERIFY(f.run(cmd::LogOutDevice));
        const LibraryDevice* left = f.library().FindLibraryDevice(IdentityOf(kFixtureDevices[3]));
        QVERIFY(left);
        QCOMPARE(left->edsFileName, std::string("kdn11.eds"));
        QVERIFY(left->revisions.empty());
    }

    // The tree follows the library: a registration and a log-out let every row go, and the rows
    // made again show the lists as they are, the positions shifted by a type and a maker added
    // in name order and removed again.
    void theTreeFollowsARegistrationAndALogOut()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        CDeviceLibTree* tree = f.tree();
        const QList<QPixmap>& images = f.app->libraryImages().small;
        tree->ExpandAll();
        const QString before = DumpTree(tree, images);
        select(tree, devicePath("Photoelectric Sensor", "FS-42"));
        f.output()->ShowLibraryItem(tree->selectedIndex());
        // "Limit Switch" and "Hallmark Controls" come before the photoelectric sensor's type and
        // before two of the makers.
        const DeviceSpec limitSwitch{21, "Limit Switch", 5, "Hallmark Controls", 9, 1, 0, "LS-9", "LS-9", "ls9.eds", 8};
        QCOMPARE(Register(f.library(), limitSwitch), 1);
        QCoreApplication::processEvents();
        QVERIFY(!tree->selectedIndex().isValid());
        QCOMPARE(f.output()->findList()->topLevelItemCount(), 0);
        QVERIFY(tree->isExpanded(tree->typeGroupIndex()) && tree->isExpanded(tree->vendorGroupIndex()));
        QVERIFY(tree->libraryModel()->branchesMade() <= 3);
        tree->ExpandAll();
        QString withSwitch = before;
        withSwitch.replace(QStringLiteral("    Motor Starter #5 0\n      Soft"),
                           QStringLiteral("    Limit Switch #5 0\n      LS-9 #18 2\n    Motor Starter #5 0\n      Soft"));
        withSwitch.replace(QStringLiteral("    Kestrel Automation #1 1\n"),
                           QStringLiteral("    Hallmark Controls #1 1\n      Limit Switch #5 0\n        LS-9 #18 2\n"
                                          "    Kestrel Automation #1 1\n"));
        QCOMPARE(DumpTree(tree, images), withSwitch);
        // Logged out from its own row, as a user does: the tree is as it was.
        select(tree, {"DeviceNet", "Manufacturer", "Hallmark Controls", "Limit Switch", "LS-9"});
        f.prompts.messageAnswers = {plat::IDYES};
        QVERIFY(f.run(cmd::LogOutDevice));
        QVERIFY(!tree->selectedIndex().isValid());
        tree->ExpandAll();
        QCOMPARE(DumpTree(tree, images), before);
    }

    void commandsOnAnItemThatIsNoDeviceDoNothing()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        select(f.tree(), {"DeviceNet", "Device Type", "Motor Starter"});
        const QString before = DumpLibrary(f.library()).c_str();
        for (int id : {cmd::LogOutDevice, cmd::ChangeDeviceIcon, cmd::AddToDiagram})
            QVERIFY(f.run(id));
        QCOMPARE(QString::fromStdString(DumpLibrary(f.library())), before);
        QVERIFY(f.prompts.messages.isEmpty());
        QVERIFY(f.prompts.dialogTitles.isEmpty());
        QVERIFY(f.app->document()->Network().Nodes().empty());
    }

    void addToDiagramTakesTheLowestFreeAddress()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        f.networkWithAGapAtOne();
        select(f.tree(), devicePath("Photoelectric Sensor", "FS-42"));
        QVERIFY(f.run(cmd::AddToDiagram));
        const CConfigNode* added = f.app->document()->Network().Nodes().back().get();
        QCOMPARE(added->macId, 1);
        QCOMPARE(added->libraryDevice, f.library().FindLibraryDevice(IdentityOf(kFixtureDevices[4])));
    }

    void changingTheIconSavesAndReportsEvenTheSameIcon()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        CDeviceLibTree* tree = f.tree();
        const LibraryImages& images = f.app->libraryImages();
        select(tree, devicePath("Photoelectric Sensor", "FS-42"));
        // The chooser opens at the device's icon; the user picks icon 20 and presses OK.
        int opened = -1;
        f.prompts.dialogHandlers.push_back([&](QDialog& d) {
            auto& chooser = static_cast<CIconList&>(d);
            opened = chooser.currentIcon();
            chooser.show();
            QListWidget* list = chooser.list();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(20)).center());
            return int(QDialog::Accepted);
        });
        QVERIFY(f.run(cmd::ChangeDeviceIcon));
        QCOMPARE(opened, 5);
        const LibraryDevice* sensor = f.library().FindLibraryDevice(IdentityOf(kFixtureDevices[4]));
        QCOMPARE(sensor->iconIndex, 20);
        const QModelIndex item = ItemAt(tree, devicePath("Photoelectric Sensor", "FS-42"));
        QCOMPARE(ImageIndex(item.data(Qt::DecorationRole).value<QIcon>(), images.small), 30);
        QCOMPARE(f.lastMessage(), QStringLiteral("Successfully changed the icon of device FS-42."));
        // The device index file holds the new icon.
        CEDSLibManager reread(f.root());
        QCOMPARE(reread.Load(), 1);
        QCOMPARE(reread.FindLibraryDevice(IdentityOf(kFixtureDevices[4]))->iconIndex, 20);
        // The same icon again: saved (a new file in the index file's place) and reported all the
        // same; Cancel changes nothing.
        const auto fileOf = [&] {
            struct stat st {};
            ::stat(QFile::encodeName(f.indexFile("deviceindex.ind")).constData(), &st);
            return st.st_ino;
        };
        const auto before = fileOf();
        select(tree, devicePath("Photoelectric Sensor", "FS-42"));
        f.prompts.dialogHandlers.push_back([](QDialog&) { return int(QDialog::Accepted); });
        QVERIFY(f.run(cmd::ChangeDeviceIcon));
        QVERIFY(fileOf() != before);
        QCOMPARE(f.output()->messageList()->topLevelItemCount(), 2);
        select(tree, devicePath("Photoelectric Sensor", "FS-42"));
        f.prompts.dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
        QVERIFY(f.run(cmd::ChangeDeviceIcon));
        QCOMPARE(f.output()->messageList()->topLevelItemCount(), 2);
    }

    void expandAndContractReachEveryItem()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        CDeviceLibTree* tree = f.tree();
        // Every row, those with rows below them, those open, and those shown (all of their
        // ancestors open).
        int items = 0, parents = 0, expanded = 0, shown = 0;
        const auto count = [&] {
            items = parents = expanded = shown = 0;
            ForEachRow(tree->model(), QModelIndex(), [&](const QModelIndex& row, int) {
                ++items;
                parents += tree->model()->hasChildren(row);
                expanded += tree->isExpanded(row);
                bool open = true;
                for (QModelIndex up = row.parent(); up.isValid(); up = up.parent())
                    open = open && tree->isExpanded(up);
                shown += open;
            });
        };
        QVERIFY(f.run(cmd::ExpandAll));
        count();
        QCOMPARE(items, 31);
        QCOMPARE(parents, 17);
        QCOMPARE(expanded, parents);
        QCOMPARE(shown, items);
        QVERIFY(f.run(cmd::ContractAll));
        count();
        QCOMPARE(expanded, 0);
        QCOMPARE(shown, 1);
    }

    void theIconChooserShowsTheIconsAndKeepsTheChoice()
    {
        LibraryImages images;
        for (int i = 0; i < 36; ++i) {
            QPixmap p(48, 48);
            p.fill(QColor::fromHsv(i * 10, 200, 200));
            images.large.append(p);
        }
        CIconList chooser(images);
        chooser.setCurrentIcon(4);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QListWidget* list = chooser.list();
        QCOMPARE(list->count(), 36);
        QVERIFY(list->selectedItems().isEmpty());
        for (int i = 0; i < 36; ++i)
            QVERIFY(list->item(i)->text().isEmpty());
        const auto shown = [&] {
            return chooser.findChild<QLabel*>(QStringLiteral("currentIcon"))->pixmap().toImage();
        };
        QCOMPARE(shown(), images.large.at(4).toImage());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(33)).center());
        QCOMPARE(chooser.currentIcon(), 33);
        QCOMPARE(shown(), images.large.at(33).toImage());
        // Clearing the selection keeps the choice; a double click ends with OK.
        list->clearSelection();
        QCOMPARE(chooser.currentIcon(), 33);
        const QPoint at = list->visualItemRect(list->item(9)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QCOMPARE(chooser.currentIcon(), 9);
        screens::keep(&chooser, "icon_chooser");
    }

    // At the start the bar is as wide as the names its tree shows need: none of them is cut at
    // the column's edge or at the bar's, "Communication Adapter" included.
    void theBarStartsAsWideAsTheNamesShown()
    {
        LibraryShell f;
        {
            CEDSLibManager library(f.root());
            f.registerFixtureIn(library);
        }
        QVERIFY(f.start());
        CDeviceLibTree* tree = f.tree();
        QStringList checked;
        ForEachRow(tree->model(), QModelIndex(), [&](const QModelIndex& row, int) {
            for (QModelIndex up = row.parent(); up.isValid(); up = up.parent())
                if (!tree->isExpanded(up))
                    return;
            const QString text = row.data().toString();
            const int textWidth = tree->fontMetrics().horizontalAdvance(text);
            const int needed = tree->visualRect(row).left() + tree->iconSize().width() + textWidth;
            QVERIFY(tree->sizeHintForIndex(row).width() >= tree->iconSize().width() + textWidth);
            QVERIFY2(tree->columnWidth(0) >= needed, qPrintable(text));
            QVERIFY2(tree->viewport()->width() >= tree->visualRect(row).left() + tree->sizeHintForIndex(row).width(),
                     qPrintable(text));
            checked.append(text);
        });
        QVERIFY(checked.contains(QStringLiteral("Communication Adapter")));
        QVERIFY(checked.contains(QStringLiteral("General Purpose Discrete I/O")));
        QCOMPARE(tree->horizontalScrollBar()->maximum(), 0);
        screens::keep(f.frame(), "main_window_at_start");
    }

    void theBarShowsTheWholeTree()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        f.run(cmd::ExpandAll);
        CDeviceLibTree* tree = f.tree();
        // Long names are not cut: the tree scrolls sideways instead.
        int widest = 0;
        ForEachRow(tree->model(), QModelIndex(), [&](const QModelIndex& row, int) {
            const QRect r = tree->visualRect(row);
            widest = std::max(widest, r.left() + 20 + tree->fontMetrics().horizontalAdvance(row.data().toString()));
        });
        QVERIFY2(tree->header()->sectionSize(0) >= widest, qPrintable(QString::number(widest)));
        screens::keep(f.frame()->workspaceBar(), "library_tree");
        f.frame()->resize(1200, 900);
        QCoreApplication::processEvents();
        screens::keep(f.frame(), "main_window_with_library");
    }
};

QTEST_MAIN(LibraryTreeTest)
#include "test_library_tree.moc"
