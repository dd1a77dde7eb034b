// The device library tree in the main window: built from a library as a table of cases (types,
// makers, revisions, pictures), its context menus, the commands on the selected device (add to
// the diagram, log out, change the icon, expand and contract) and the icon chooser.
#include "library_shell.h"

#include "druvon/library_ui/icon_list_dlg.h"
#include "support/screens.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>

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
        QVERIFY(f.tree()->rootItem()->isExpanded() && f.tree()->typeGroupItem()->isExpanded() &&
                f.tree()->vendorGroupItem()->isExpanded());
        for (int i = 0; i < f.tree()->typeGroupItem()->childCount(); ++i)
            QVERIFY(!f.tree()->typeGroupItem()->child(i)->isExpanded());
    }

    void aDeviceWhoseIndexesNameNothingIsLeftOut()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        CDeviceLibTree* tree = f.tree();
        const QString before = DumpTree(tree, f.app->libraryImages().small);
        LibraryDevice stray;
        SetIdentityName(stray.identity.productName, "Stray");
        stray.typeIndex = 99;
        stray.vendorIndex = -1;
        tree->InsertDevice(stray);
        QCOMPARE(DumpTree(tree, f.app->libraryImages().small), before);
        // A known type with a vendor that has no such type: shown under "Device Type" only.
        stray.typeIndex = 0;
        stray.vendorIndex = 1;
        tree->InsertDevice(stray);
        QVERIFY(ItemAt(tree, devicePath("Communication Adapter", "Stray")));
        QCOMPARE(DumpTree(tree, f.app->libraryImages().small).count(QStringLiteral("Stray")), 1);
        f.frame()->workspaceBar()->RefreshTree();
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
        QTreeWidgetItem* item = path.isEmpty() ? nullptr : ItemAt(tree, path);
        if (item) {
            at = middleOf(tree, item);
        } else {
            tree->ContractAll();
            QVERIFY(!tree->itemAt(at));
        }
        rightClick(tree, at);
        QCOMPARE(tree->selectedItem(), item);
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
        f.output()->ShowLibraryItem(tree->rootItem());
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
        QVERIFY(!ItemAt(tree, {"DeviceNet", "Device Type", "Photoelectric Sensor"}));
        QVERIFY(ItemAt(tree, {"DeviceNet", "Manufacturer", "Feldmann Sensorik", "Motor Starter"}));
        QCOMPARE(f.app->document()->Network().Nodes().front()->libraryDevice, nullptr);
        QCOMPARE(f.output()->findList()->topLevelItemCount(), 0);
        QCOMPARE(f.lastMessage(), QStringLiteral("Successfully deleted device FS-42."));
        QCOMPARE(f.output()->tabs()->currentIndex(), 0);
        // The index files hold what is left: four devices, no Photoelectric Sensor.
        QCOMPARE(readFile(f.indexFile("deviceindex.ind")).left(4), Le32(4));
        QVERIFY(!readFile(f.indexFile("vendtype.ind")).contains("Photoelectric Sensor"));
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
        QTreeWidgetItem* device = ItemAt(tree, devicePath("General Purpose Discrete I/O", "KDN-16 I/O"));
        QVERIFY(device);
        QCOMPARE(device->childCount(), 2);
        QCOMPARE(device->child(1)->text(0), QStringLiteral("KDN-16 I/O Rev1.1"));
        // The device's own first child stands for the device: logging it out promotes 1.1.
        select(tree, devicePath("General Purpose Discrete I/O", "KDN-16 I/O") << "KDN-16 I/O Rev1.5");
        QVERIFY(f.run(cmd::LogOutDevice));
        const LibraryDevice* left = f.library().FindLibraryDevice(IdentityOf(kFixtureDevices[3]));
        QVERIFY(left);
        QCOMPARE(left->edsFileName, std::string("kdn11.eds"));
        QVERIFY(left->revisions.empty());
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
        QTreeWidgetItem* item = ItemAt(tree, devicePath("Photoelectric Sensor", "FS-42"));
        QCOMPARE(ImageIndex(item->icon(0), images.small), 30);
        QCOMPARE(f.lastMessage(), QStringLiteral("Successfully changed the icon of device FS-42."));
        // The device index file holds the new icon.
        CEDSLibManager reread(f.root());
        QCOMPARE(reread.Load(), 1);
        QCOMPARE(reread.FindLibraryDevice(IdentityOf(kFixtureDevices[4]))->iconIndex, 20);
        // The same icon again: saved and reported all the same; Cancel changes nothing.
        QFile::remove(f.indexFile("deviceindex.ind"));
        select(tree, devicePath("Photoelectric Sensor", "FS-42"));
        f.prompts.dialogHandlers.push_back([](QDialog&) { return int(QDialog::Accepted); });
        QVERIFY(f.run(cmd::ChangeDeviceIcon));
        QVERIFY(QFile::exists(f.indexFile("deviceindex.ind")));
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
        int items = 0, expanded = 0;
        const auto count = [&] {
            items = expanded = 0;
            std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* i) {
                ++items;
                expanded += i->isExpanded();
                for (int c = 0; c < i->childCount(); ++c)
                    walk(i->child(c));
            };
            walk(tree->rootItem());
        };
        QVERIFY(f.run(cmd::ExpandAll));
        count();
        QCOMPARE(items, 31);
        QCOMPARE(expanded, items);
        QVERIFY(f.run(cmd::ContractAll));
        count();
        QCOMPARE(expanded, 0);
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

    void theBarShowsTheWholeTree()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        f.run(cmd::ExpandAll);
        CDeviceLibTree* tree = f.tree();
        // Long names are not cut: the tree scrolls sideways instead.
        int widest = 0;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* i) {
            const QRect r = tree->visualItemRect(i);
            widest = std::max(widest, r.left() + 20 + tree->fontMetrics().horizontalAdvance(i->text(0)));
            for (int c = 0; c < i->childCount(); ++c)
                walk(i->child(c));
        };
        walk(tree->rootItem());
        QVERIFY2(tree->header()->sectionSize(0) >= widest, qPrintable(QString::number(widest)));
        screens::keep(f.frame()->workspaceBar(), "library_tree");
        f.frame()->resize(1200, 900);
        QCoreApplication::processEvents();
        screens::keep(f.frame(), "main_window_with_library");
    }
};

QTEST_MAIN(LibraryTreeTest)
#include "test_library_tree.moc"
