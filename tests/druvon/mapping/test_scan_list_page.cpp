// The Scan List page hosted on a gateway of a network document: adding and removing slaves with
// the buttons, the model limits, the check of the scan list when the page opens, and "Edit I/O
// parameters".
#include "mapping_fixture.h"

#include "druvon/properties/io_param_setting.h"
#include "platform/core/texts.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QtTest>

using namespace drive;

// Each slot builds its own MappingFixture and HostedPages, so no test sees another test's network,
// working copy or recorded prompts.
class ScanListPageTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test slot, so the header captions and messages compared below are
    // looked up in a loaded string table.
    void initTestCase() { plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS)); }

    void candidatesAndColumns()
    {
        MappingFixture f(kThreeSlaves);
        HostedPages pages(f);
        QTreeWidget* available = List(pages.scanList, "availableList");
        // Candidates are listed by MAC ID, with the MAC as text in column 0 and the device name in
        // column 1.
        QCOMPARE(Column(available, 0), QStringList({"5", "7", "12"}));
        QCOMPARE(Column(available, 1), QStringList({"Valve Block", "Analog Module", "Photo Sensor"}));
        QCOMPARE(available->headerItem()->text(1), QStringLiteral("parameter name"));
        QCOMPARE(List(pages.scanList, "scanList")->topLevelItemCount(), 0);
        // The candidates' entries come from their EDS files.
        const tagSCANNODEINFO* analog = pages.scanList->AvailableEntry(7);
        QVERIFY(analog != nullptr);
        // The Analog Module's poll input is 8 bytes and its change of state input 4, the same
        // sizes the mapping test further down places one after the other.
        QCOMPARE(analog->connections[kPollInput].length, 8);
        QCOMPARE(analog->connections[kCosInput].length, 4);
        QCOMPARE(analog->pollAllowed, uint8_t(1));
        QCOMPARE(analog->cosAllowed, uint8_t(1));
        QCOMPARE(analog->identity.productCode, 0x102);
        // Fixed controls stay as they are; "Edit I/O parameters" follows the selection.
        QVERIFY(WaitForRefresh(pages.scanList));
        QVERIFY(!Button(pages.scanList, "uploadFromScanner")->isEnabled());
        QVERIFY(!Button(pages.scanList, "downloadToScanner")->isEnabled());
        QVERIFY(!Button(pages.scanList, "editIoParameters")->isEnabled());
        auto* automatic = pages.scanList->findChild<QCheckBox*>(QStringLiteral("automaticMapping"));
        QVERIFY(automatic->isChecked() && !automatic->isEnabled());
    }

    // A device whose EDS file is gone is named in a message and offered without connections.
    void missingEdsFile()
    {
        MappingFixture f(kThreeSlaves);
        // The file is deleted before the pages open, because the candidates' entries are built
        // from the EDS files when the page opens.
        QVERIFY(QFile::remove(f.library->EdsFolder() + QStringLiteral("Valve Block.eds")));
        HostedPages pages(f);
        // Exactly one message comes, for the one unreadable file, and no further prompt is raised
        // for that device.
        QCOMPARE(f.prompts.texts().size(), 1);
        QVERIFY(f.prompts.texts()[0].startsWith(QStringLiteral("The EDS file of \"Valve Block\" cannot be read")));
        const tagSCANNODEINFO* valve = pages.scanList->AvailableEntry(5);
        QVERIFY(valve != nullptr);
        // Without an EDS file the entry allows no poll connection and has zero lengths. The MAC ID
        // and product code still come from the node, and the heartbeat and inhibit values are
        // still set.
        QCOMPARE(valve->pollAllowed, uint8_t(0));
        QCOMPARE(valve->connections[kPollInput].length, 0);
        QCOMPARE(valve->heartbeatRate, 250);
        QCOMPARE(valve->inhibitTime, 1);
        QCOMPARE(valve->macId, 5);
        QCOMPARE(valve->identity.productCode, 0x101);
        QCOMPARE(Column(List(pages.scanList, "availableList"), 0), QStringList({"5", "7", "12"}));
    }

    void addAndRemoveKeepMacOrder()
    {
        MappingFixture f(kThreeSlaves);
        HostedPages pages(f);
        QTreeWidget* available = List(pages.scanList, "availableList");
        QTreeWidget* scan = List(pages.scanList, "scanList");
        // Row 2 is MAC 12, so it is added before 5 in order to show that the scan list sorts by
        // MAC and not by the order of adding.
        ClickRow(available, 2);  // 12
        Click(pages.scanList, "addOne");
        ClickRow(available, 0);  // 5
        Click(pages.scanList, "addOne");
        QCOMPARE(Column(scan, 0), QStringList({"5", "12"}));
        QCOMPARE(Column(available, 0), QStringList({"7"}));
        ClickRow(available, 0);  // 7 goes between them
        Click(pages.scanList, "addOne");
        QCOMPARE(Column(scan, 0), QStringList({"5", "7", "12"}));
        // The row just added becomes the current item.
        QCOMPARE(scan->currentItem()->text(0), QStringLiteral("7"));
        // The owner changes at once; the placement lives in the working copy only.
        QCOMPARE(f.document->Network().FindNode(7)->ownerMaster, 0);
        QVERIFY(f.working[7] != nullptr);
        QVERIFY(f.working[7]->connections[kPollInput].mapped);
        // The master's own scan list stays empty for MAC 7, because only the working copy holds
        // the new entry.
        QVERIFY(!f.master->scanList[7]);

        // Row 1 of the scan list "5, 7, 12" is MAC 7.
        ClickRow(scan, 1);
        Click(pages.scanList, "removeOne");
        QCOMPARE(Column(available, 0), QStringList({"7"}));
        QCOMPARE(Column(scan, 0), QStringList({"5", "12"}));
        // Removing resets the owner to -1, the value the tests use for a node with no master.
        QCOMPARE(f.document->Network().FindNode(7)->ownerMaster, -1);
        QVERIFY(f.working[7] == nullptr);
        const tagSCANNODEINFO* back = pages.scanList->AvailableEntry(7);
        // The entry goes back to the candidates unmapped, so a later add places it again.
        QCOMPARE(back->connections[kPollInput].mapped, uint8_t(0));

        Click(pages.scanList, "removeAll");
        QCOMPARE(Column(available, 0), QStringList({"5", "7", "12"}));
        Click(pages.scanList, "addAll");
        QCOMPARE(Column(scan, 0), QStringList({"5", "7", "12"}));
        QCOMPARE(available->topLevelItemCount(), 0);
        for (int mac : {5, 7, 12})
            QCOMPARE(f.document->Network().FindNode(mac)->ownerMaster, 0);
    }

    void addedSlavesAreMappedInOrder()
    {
        MappingFixture f(kThreeSlaves);
        HostedPages pages(f);
        Click(pages.scanList, "addAll");
        // Inputs: Valve Block poll 2 bytes, Analog Module poll 8 and change of state 4, Photo Sensor
        // strobe 1 and poll 1, one after the other in the input M File table.
        const auto at = [&f](int mac, int i) {
            const IoConnection& c = f.working[size_t(mac)]->connections[i];
            return c.mapped ? QStringLiteral("%1@%2").arg(c.table).arg(c.start) : QStringLiteral("-");
        };
        // Inputs are packed in MAC order: 5 takes bytes 0 to 1, 7's poll input takes 2 to 9, its
        // change of state input 10 to 13, then 12's strobe input takes 14 and its poll input 15.
        QCOMPARE(at(5, kPollInput), QStringLiteral("1@0"));
        QCOMPARE(at(7, kPollInput), QStringLiteral("1@2"));
        QCOMPARE(at(7, kCosInput), QStringLiteral("1@10"));
        QCOMPARE(at(12, kStrobeInput), QStringLiteral("1@14"));
        QCOMPARE(at(12, kPollInput), QStringLiteral("1@15"));
        // Outputs search from where the entry's inputs ended.
        QCOMPARE(at(5, kPollOutput), QStringLiteral("1@0"));
        QCOMPARE(at(7, kPollOutput), QStringLiteral("1@10"));
        // The Photo Sensor's strobe output is left unmapped by adding alone.
        QCOMPARE(at(12, kStrobeOutput), QStringLiteral("-"));
    }

    void limitsOfTheModels_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("productCode");
        QTest::addColumn<int>("slaves");
        QTest::addColumn<int>("acceptedOneByOne");
        QTest::addColumn<QString>("message");
        // Offline, the one-slave model takes all three slaves and shows no message, so this row
        // goes through the else branch.
        QTest::newRow("offline one-slave model") << false << 2 << MakerDeviceNetIdentity::kGatewayProductCode << 3 << 3
                                                 << QString();
        // The same model online accepts one slave, so the limit applies only when online is true.
        QTest::newRow("online one-slave model") << true << 2 << MakerDeviceNetIdentity::kGatewayProductCode << 3 << 1
                                                << QStringLiteral("RQ710-KV-TW only supports one slave station");
        // The Modbus TCP product code limits the page to eight slaves even offline, because the
        // gateway's product code alone triggers the limit.
        QTest::newRow("Modbus TCP gateway product") << false << 1 << MakerDeviceNetIdentity::kModbusTcpProductCode << 10
                                                    << 8 << QStringLiteral("RQ720-HB-TE only supports eight slave nodes");
        // Here the limit comes from the chosen model with an ordinary gateway product code, and
        // nine slaves leave one refused.
        QTest::newRow("Modbus TCP model chosen") << true << 4 << MakerDeviceNetIdentity::kGatewayProductCode << 9 << 8
                                                 << QStringLiteral("RQ720-HB-TE only supports eight slave nodes");
    }

    void limitsOfTheModels()
    {
        QFETCH(bool, online);
        QFETCH(int, model);
        QFETCH(int, productCode);
        QFETCH(int, slaves);
        QFETCH(int, acceptedOneByOne);
        QFETCH(QString, message);
        // Starts from an empty network so that the gateway's product code and the slave count come
        // only from the current row.
        MappingFixture f;
        const LibraryDevice* gateway =
            f.Register("Gateway", productCode, true, 1, EdsText("Gateway", 0, 0, 0, 0, 0, 0, 0));
        // The gateway sits at MAC 0 and becomes the fixture's master, and the slaves take MACs 1
        // to slaves.
        f.master = static_cast<CConfigNodeMaster*>(f.AddNode(gateway, 0));
        const LibraryDevice* slave = f.Register("Slave", 0x200, false, 2, EdsText("Slave", 1, 0, 0, 1, 1, 0, 0));
        for (int i = 1; i <= slaves; ++i)
            f.AddNode(slave, i);
        // These are set before the pages open, so every check the page makes sees this row's
        // online state and model.
        f.services->online = online;
        f.services->gatewayModel = model;
        HostedPages pages(f);
        QTreeWidget* available = List(pages.scanList, "availableList");
        QTreeWidget* scan = List(pages.scanList, "scanList");

        // ">>" would take them all: refused when that is over the limit, and nothing moves.
        Click(pages.scanList, "addAll");
        if (!message.isEmpty()) {
            QCOMPARE(f.prompts.texts(), QStringList({message}));
            QCOMPARE(scan->topLevelItemCount(), 0);
            // Clears the refusal of ">>" so that the count below holds only the messages from
            // single adds.
            f.prompts.messages.clear();
            // Each click takes row 0, the first remaining candidate. Once the limit is reached,
            // each further add is refused with one message, for example 10 slaves with 8 accepted
            // leave 2 messages.
            for (int i = 0; i < slaves; ++i) {
                ClickRow(available, 0);
                Click(pages.scanList, "addOne");
            }
            QCOMPARE(scan->topLevelItemCount(), acceptedOneByOne);
            QCOMPARE(f.prompts.texts().size(), slaves - acceptedOneByOne);
            QCOMPARE(f.prompts.texts().value(0), message);
        } else {
            // When no limit is crossed, ">>" moves every slave and raises no prompt.
            QCOMPARE(scan->topLevelItemCount(), slaves);
            QVERIFY(f.prompts.messages.isEmpty());
        }
    }

    // Entries whose node went away or belongs elsewhere are dropped from the working copy with a
    // warning; the master's own scan list keeps them until OK commits, so Cancel undoes it.
    void checkDropsOnlyWorkingCopies()
    {
        MappingFixture f(kThreeSlaves);
        CConfigManager& network = f.document->Network();
        // Builds a scan list entry on the master for mac, copying the identity of the node at that
        // MAC when one exists. At 30 there is no node, so that entry keeps its default identity.
        const auto entryFor = [&](int mac) {
            auto e = std::make_unique<tagSCANNODEINFO>();
            e->macId = mac;
            if (const CConfigNode* n = network.FindNode(mac))
                e->identity = n->configuredIdentity;
            f.master->scanList[size_t(mac)] = std::move(e);
        };
        entryFor(5);   // consistent
        entryFor(30);  // no node at 30
        entryFor(7);   // the node has no owner
        // Only MAC 5 is owned by master 0, while 7 keeps no owner, which makes its entry
        // inconsistent.
        network.FindNode(5)->ownerMaster = 0;
        HostedPages pages(f);
        // Two warnings come, the one for 7 before the one for 30, and 5 raises none.
        QCOMPARE(f.prompts.texts(),
                 QStringList({"The 7 scan site has been scanned by another master or deleted.\nThis site will be "
                              "deleted from the scan list!",
                              "The 30 scan site has been deleted by the user and the site will be removed from the "
                              "scan list!"}));
        QCOMPARE(f.prompts.messages.value(0).caption, QStringLiteral("Warning"));
        QVERIFY(f.working[5] != nullptr);
        QVERIFY(f.working[7] == nullptr);
        QVERIFY(f.working[30] == nullptr);
        // The master's entries at 7 and 30 survive, so cancelling the page leaves the saved scan
        // list as it was.
        QVERIFY(f.master->scanList[7] && f.master->scanList[30]);
        QCOMPARE(Column(List(pages.scanList, "scanList"), 0), QStringList({"5"}));
        // The node without owner is a candidate again.
        QCOMPARE(Column(List(pages.scanList, "availableList"), 0), QStringList({"7", "12"}));
        // The Input page's reduced check finds nothing more to say.
        f.prompts.messages.clear();
        // Showing the Input page runs that page's own check against the already cleaned working
        // copy.
        pages.tabs.setCurrentWidget(pages.input);
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void mismatchRemoveDeletesTheNode()
    {
        MappingFixture f(kThreeSlaves);
        CConfigManager& network = f.document->Network();
        // The entry at 7 expects the Photo Sensor; the diagram holds the Analog Module there.
        auto e = std::make_unique<tagSCANNODEINFO>();
        e->macId = 7;
        // Copies node 12's identity into the entry at 7, which makes the entry disagree with the
        // device actually placed at 7.
        e->identity = network.FindNode(12)->configuredIdentity;
        f.master->scanList[7] = std::move(e);
        network.FindNode(7)->ownerMaster = 0;
        // Choice 0 answers the mismatch question with removal, while the update test below uses 1.
        f.services->mismatchChoice = 0;
        HostedPages pages(f);
        // The mismatch question is asked once, only for MAC 7.
        QCOMPARE(f.services->mismatchAsked, QList<int>({7}));
        QVERIFY(network.FindNode(7) == nullptr);
        QVERIFY(f.working[7] == nullptr);
        // Deleting the node marks the document modified, even though nothing has been committed
        // with OK.
        QVERIFY(f.document->IsModified());
    }

    void mismatchUpdateReplacesTheNode()
    {
        MappingFixture f(kThreeSlaves);
        CConfigManager& network = f.document->Network();
        const NodeIdentity photo = network.FindNode(12)->configuredIdentity;
        auto e = std::make_unique<tagSCANNODEINFO>();
        e->macId = 7;
        e->identity = photo;
        // The entry also carries an allowed poll connection with a one-byte input, in addition to
        // the Photo Sensor identity.
        e->pollAllowed = 1;
        e->connections[kPollInput].length = 1;
        f.master->scanList[7] = std::move(e);
        network.FindNode(7)->ownerMaster = 0;
        // Choice 1 replaces the node at 7 with a device matching the entry's identity.
        f.services->mismatchChoice = 1;
        HostedPages pages(f);
        const CConfigNode* replaced = network.FindNode(7);
        QVERIFY(replaced != nullptr);
        QVERIFY(NodeIdentityEquals(replaced->configuredIdentity, photo));
        // The replacement node keeps master 0 as its owner, so it stays in the scan list with a
        // working copy.
        QCOMPARE(replaced->ownerMaster, 0);
        QVERIFY(f.working[7] != nullptr);
        QCOMPARE(Column(List(pages.scanList, "scanList"), 1), QStringList({"Photo Sensor"}));
    }

    void editIoParametersReplacesChangedSizes()
    {
        MappingFixture f(kThreeSlaves);
        HostedPages pages(f);
        Click(pages.scanList, "addAll");
        QTreeWidget* scan = List(pages.scanList, "scanList");
        // The test keeps this pointer and reads it after the edits, so it relies on the dialog
        // changing the working entry in place.
        tagSCANNODEINFO* valve = f.working[5];
        QCOMPARE(valve->connections[kPollInput].start, 0);

        // A size different from the EDS file's: the question comes, Yes takes it.
        f.prompts.dialogHandlers.push_back([](QDialog& d) {
            d.findChild<QSpinBox*>(QStringLiteral("pollInput"))->setValue(6);
            return PressOk(d) ? int(plat::IDOK) : int(plat::IDCANCEL);
        });
        ClickRow(scan, 0);
        QVERIFY(WaitForRefresh(pages.scanList));
        Click(pages.scanList, "editIoParameters");
        // The size differs from the EDS file's, so a Yes/No question comes, and the answer given
        // keeps the new size.
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(f.prompts.messages[0].buttons, plat::Buttons::YesNo);
        QVERIFY(f.prompts.messages[0].text.startsWith(QStringLiteral("The I/O connection size you entered")));
        QCOMPARE(valve->connections[kPollInput].length, 6);
        QVERIFY(valve->connections[kPollInput].mapped);
        // Placed afresh from byte 0 of the M File table: the first free run of six bytes lies
        // behind the others' inputs.
        QCOMPARE(valve->connections[kPollInput].start, 16);
        // The poll output is not moved by a change to the input size.
        QCOMPARE(valve->connections[kPollOutput].start, 0);

        // A double click on the row opens it too; a poll input of 129 is refused and the dialog
        // stays open until Cancel.
        f.prompts.messages.clear();
        // A value of 129 makes OK fail, so this handler falls through to Cancel, and the length
        // set before stays 6.
        f.prompts.dialogHandlers.push_back([](QDialog& d) {
            auto* poll = d.findChild<QSpinBox*>(QStringLiteral("pollInput"));
            poll->setValue(129);
            if (PressOk(d))
                return int(plat::IDOK);
            return int(plat::IDCANCEL);
        });
        // Row 0 is MAC 5, the Valve Block edited above.
        QTest::mouseDClick(scan->viewport(), Qt::LeftButton, {}, scan->visualItemRect(scan->topLevelItem(0)).center());
        QCOMPARE(f.prompts.texts(), QStringList({"The polled input size should be between 0 and 128!"}));
        QCOMPARE(valve->connections[kPollInput].length, 6);
    }

    void useOutputBitPlacesTheStrobeOutput()
    {
        MappingFixture f(kThreeSlaves);
        // A device whose strobe connection has an output byte.
        f.AddNode(f.Register("Strobe Block", 0x104, false, 5, EdsText("Strobe Block", 0x2, 1, 1, 0, 0, 0, 0)), 20);
        HostedPages pages(f);
        QTreeWidget* available = List(pages.scanList, "availableList");
        ClickRow(available, 3);
        Click(pages.scanList, "addOne");
        tagSCANNODEINFO* strobe = f.working[20];
        // Adding places only the strobe input; the strobe output waits for the output bit option.
        QVERIFY(strobe->connections[kStrobeInput].mapped);
        QVERIFY(!strobe->connections[kStrobeOutput].mapped);
        // Queues a dialog handler that sets "use output bit" to on and presses OK.
        const auto toggle = [&f](bool on) {
            f.prompts.dialogHandlers.push_back([on](QDialog& d) {
                d.findChild<QCheckBox*>(QStringLiteral("useOutputBit"))->setChecked(on);
                return PressOk(d) ? int(plat::IDOK) : int(plat::IDCANCEL);
            });
        };
        toggle(true);
        // No row is clicked here: the entry just added is still current, so the edit applies to
        // MAC 20.
        Click(pages.scanList, "editIoParameters");
        QCOMPARE(strobe->strobeUsesOutputBit, uint8_t(1));
        QVERIFY(strobe->connections[kStrobeOutput].mapped);
        // Turning the option off again clears the flag and unmaps the strobe output.
        toggle(false);
        Click(pages.scanList, "editIoParameters");
        QCOMPARE(strobe->strobeUsesOutputBit, uint8_t(0));
        QVERIFY(!strobe->connections[kStrobeOutput].mapped);
    }

    void removedAndAddedAgainIsPlacedAfresh()
    {
        MappingFixture f(kThreeSlaves);
        HostedPages pages(f);
        QTreeWidget* available = List(pages.scanList, "availableList");
        QTreeWidget* scan = List(pages.scanList, "scanList");
        // Row 1 is MAC 7, and with nothing else mapped its poll input starts at byte 0.
        ClickRow(available, 1);  // 7 alone: poll input at byte 0
        Click(pages.scanList, "addOne");
        QCOMPARE(f.working[7]->connections[kPollInput].start, 0);
        ClickRow(scan, 0);
        Click(pages.scanList, "removeOne");
        // After the removal the candidates are 5, 7 and 12 again, so row 0 is MAC 5, whose
        // two-byte poll input takes bytes 0 and 1.
        ClickRow(available, 0);  // 5 takes bytes 0 and 1
        Click(pages.scanList, "addOne");
        ClickRow(available, 0);  // 7 again: placed behind it, its old place not reused
        Click(pages.scanList, "addOne");
        // Start 2 is the first byte after MAC 5's two bytes, so the entry kept no memory of its
        // earlier place at 0.
        QCOMPARE(f.working[7]->connections[kPollInput].start, 2);
    }
};

// Creates the application and runs every private slot in order. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ScanListPageTest)
#include "test_scan_list_page.moc"
