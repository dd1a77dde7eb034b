// The node-properties command of the running program opens the property window on the selected
// node, and the document follows what the window did.
#include "support/shell_fixture.h"
#include "tests/druvon/library_ui/library_shell.h"

#include "druvon/library/lib_manager.h"
#include "druvon/document/tesvik_doc.h"
#include "druvon/properties/property_general.h"
#include "druvon/properties/property_window.h"
#include "druvon/shell/commands.h"
#include "druvon/shell/command_table.h"
#include "druvon/texts.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

// Each private slot below is a test that QTEST_MAIN runs in declaration order, with initTestCase
// first. The tests start a ShellFixture, select one node, run the NodeProperty command through the
// command table, and then read back the tabs seen, the prompts recorded and the document's state.
class PropertyCommandTest : public QObject {
    Q_OBJECT
    // The user's home of this run: the user's library (and settings) live below it.
    QTemporaryDir m_home;

private slots:
    // This runs once before any test, so every ShellFixture started later resolves its user paths
    // against the temporary home.
    void initTestCase()
    {
        // If the temporary folder could not be made, the run stops here instead of going on under
        // the real home.
        QVERIFY(m_home.isValid());
        // QStandardPaths on Unix builds its locations from HOME, and test mode puts them in a test
        // subfolder. The library path read in the gateway test therefore lies below m_home.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
    }

    // A first start offline: the library that comes with the program (laid out in this test's
    // program folder as in the program's) holds the maker's two gateways, registered as masters.
    // Either is placed from the library tree, and its property window reaches the scan list, the
    // I/O mapping pages and the gateway's own pages.
    void aFirstStartCanPlaceEitherGatewayAndReachItsPages_data()
    {
        // Each row pairs a product name from the library tree with the tabs expected after the
        // four pages every master shows.
        QTest::addColumn<QString>("product");
        QTest::addColumn<QStringList>("gatewayPages");
        QTest::newRow("Modbus TCP") << QStringLiteral("RQ720-HB-TE")
                                    << QStringList{"Modbus TCP Parameter", "DeviceNet M/S"};
        QTest::newRow("PROFINET") << QStringLiteral("RQ710-KV-TW")
                                  << QStringList{"PROFINET Parameter", "DeviceNet parameter"};
    }

    // Removing the library folder first makes this start a first start, so the fixture must lay
    // the shipped library out again. The libraryDirectory check confirms it landed at that path,
    // with a trailing slash.
    void aFirstStartCanPlaceEitherGatewayAndReachItsPages()
    {
        QFETCH(QString, product);
        QFETCH(QStringList, gatewayPages);
        const QString library = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Druvon";
        QVERIFY(QDir(library).removeRecursively());
        ShellFixture f;
        QVERIFY(f.start());
        QCOMPARE(f.app->libraryDirectory(), library + u'/');
        CDeviceLibTree* tree = f.frame()->workspaceBar()->libraryTree();
        // The product string is the leaf name under "Communication Adapter" in the tree. It is
        // converted to Latin-1 because devicePath takes a char pointer.
        select(tree, devicePath("Communication Adapter", product.toLatin1().constData()));
        CommandTable& c = f.frame()->commands();
        QVERIFY(c.run(cmd::AddToDiagram));
        CTesvikDoc& doc = *f.app->document();
        // Exactly one node must exist, so front() is the gateway that was just placed.
        QCOMPARE(doc.Network().Nodes().size(), size_t(1));
        CConfigNode* node = doc.Network().Nodes().front().get();
        QVERIFY(node->IsMaster());
        QCOMPARE(QString::fromStdString(node->name), product);
        // Setting the flag alone is not enough. RebuildSelectionFromFlags turns the flags into the
        // network's selection, and update() re-evaluates which commands are enabled, so
        // NodeProperty can run on this node.
        node->selected = 1;
        doc.Network().RebuildSelectionFromFlags();
        c.update();

        QStringList tabs;
        // The handler stands in for the modal run: the fixture passes it the dialog and takes its
        // return as the dialog's result. The window is shown so its pages lay out, each index is
        // made current so every page opens, and reject leaves the node unchanged.
        f.prompts.dialogHandlers.push_back([&](QDialog& d) {
            auto& w = dynamic_cast<CProperty&>(d);
            w.show();
            for (int i = 0; i < w.sheet()->count(); ++i) {
                w.sheet()->setCurrentIndex(i);  // each page opens
                tabs << w.sheet()->tabText(i);
            }
            w.reject();
            return w.result();
        });
        QVERIFY(c.run(cmd::NodeProperty));
        // For the Modbus TCP row this expects six tabs, in order: General information, Scan List,
        // Input, Output, Modbus TCP Parameter, DeviceNet M/S.
        QCOMPARE(tabs, QStringList({"General information", "Scan List", "Input", "Output"}) + gatewayPages);
        // Any message raised while the window opened fails the test, and all the prompt texts are
        // printed.
        QVERIFY2(f.prompts.messages.isEmpty(), qPrintable(f.prompts.texts().join(u'\n')));
        doc.SetModifiedFlag(false);
    }

    void propertiesOfTheSelectedNode()
    {
        ShellFixture f;
        QVERIFY(f.start());
        CEDSLibManager& library = f.app->library();
        // The EDS file must exist in the library's EDS folder before RegisterDevice is given its
        // name. Its content is only a minimal File section.
        QFile eds(library.EdsFolder() + QStringLiteral("command_test.eds"));
        QVERIFY(eds.open(QIODevice::WriteOnly));
        eds.write("[File]\nDescText = \"x\";\nCreateDate = 01-02-2003;\n");
        eds.close();
        LibraryDeviceType type;
        type.typeCode = 7;
        type.name = "General Purpose Discrete I/O";
        LibraryVendor vendor;
        // The vendor id on the identity matches this vendor code (0x123), and the device type (7)
        // matches the type code above.
        vendor.vendorCode = 0x123;
        vendor.name = "Tester";
        LibraryDevice device;
        device.identity.vendorId = 0x123;
        device.identity.deviceType = 7;
        device.identity.productCode = 0x77;
        device.identity.majorRevision = 1;
        device.identity.minorRevision = 1;
        SetIdentityName(device.identity.productName, "Command Test Slave");
        int32_t added = 0;
        QCOMPARE(library.RegisterDevice(type, vendor, device, &added, "command_test.eds"), 1);
        CTesvikDoc& doc = *f.app->document();
        QCOMPARE(doc.AddLibraryDevice(*library.FindDevice(device.identity)), 1);
        CConfigNode* node = doc.Network().Nodes().front().get();
        node->selected = 1;
        doc.Network().RebuildSelectionFromFlags();
        // The flag is cleared after placing the node, so the later IsModified check proves that OK
        // on the window marked the document.
        doc.SetModifiedFlag(false);
        CommandTable& c = f.frame()->commands();
        c.update();
        // NodeProperty must be enabled for this selection before it is run.
        QVERIFY(c.action(cmd::NodeProperty)->isEnabled());

        QStringList tabs;
        f.prompts.dialogHandlers.push_back([&](QDialog& d) {
            auto& w = dynamic_cast<CProperty&>(d);
            for (int i = 0; i < w.sheet()->count(); ++i)
                tabs << w.sheet()->tabText(i);
            w.show();
            w.generalPage()->nameField()->setText(QStringLiteral("Renamed"));
            // OnOK applies the General page's name field to the node. The handler then returns the
            // dialog's own result.
            w.OnOK();
            return w.result();
        });
        QVERIFY(c.run(cmd::NodeProperty));
        QCOMPARE(tabs, QStringList({"General information", "Parameter", "I/O Data", "EDS File"}));
        QCOMPARE(node->name, std::string("Renamed"));
        QVERIFY(doc.IsModified());
        // Removal must succeed, which also shows the file was still in place after OK. The library
        // below the shared temporary home is left as it was found.
        QVERIFY(QFile::remove(library.EdsFolder() + QStringLiteral("command_test.eds")));
    }

    // A node whose device was logged out of the library: its properties cannot be shown, the
    // program says so and keeps the node, drawn as an unknown device, until the device is
    // registered again; then the window opens on it.
    void propertiesOfANodeWhoseDeviceWasLoggedOut()
    {
        ShellFixture f;
        QVERIFY(f.start());
        CEDSLibManager& library = f.app->library();
        // The EDS file, as the wizard copies it in before each registration.
        const QString eds = library.EdsFolder() + QStringLiteral("logged_out.eds");
        QVERIFY(writeFile(eds, "[File]\nDescText = \"x\";\n"));
        LibraryDeviceType type;
        type.typeCode = 7;
        type.name = "General Purpose Discrete I/O";
        LibraryVendor vendor;
        vendor.vendorCode = 0x123;
        vendor.name = "Tester";
        LibraryDevice device;
        device.identity.vendorId = 0x123;
        device.identity.deviceType = 7;
        device.identity.productCode = 0x78;
        device.identity.majorRevision = 1;
        device.identity.minorRevision = 1;
        // The same device, icon included, is registered again later, so the redrawn canvas is
        // expected to match the first picture.
        device.iconIndex = 3;
        SetIdentityName(device.identity.productName, "Logged Out Slave");
        int32_t added = 0;
        QCOMPARE(library.RegisterDevice(type, vendor, device, &added, "logged_out.eds"), 1);
        CTesvikDoc& doc = *f.app->document();
        QCOMPARE(doc.AddLibraryDevice(*library.FindDevice(device.identity)), 1);
        CConfigNode* node = doc.Network().Nodes().front().get();
        node->selected = 1;
        doc.Network().RebuildSelectionFromFlags();
        // repaint() paints at once, so the grabbed image shows the node as it is now rather than
        // waiting on a pending update.
        const auto picture = [&f] {
            f.canvas()->repaint();
            return f.canvas()->grab().toImage();
        };
        const QImage known = picture();

        // FindDevice yields a const pointer, while UnregisterDevice takes a non-const one. The
        // next two checks show that unregistering unlinks the node and deletes the EDS file.
        QCOMPARE(library.UnregisterDevice(const_cast<LibraryDevice*>(library.FindDevice(device.identity))), 1);
        QVERIFY(node->libraryDevice == nullptr);
        QVERIFY(!QFile::exists(eds));
        const QImage unknown = picture();
        QVERIFY(unknown != known);
        doc.SetModifiedFlag(false);
        CommandTable& c = f.frame()->commands();
        c.update();
        // The command still reports success, yet only kEdsMissing is shown and no dialog opens.
        // The node stays the same object, the document stays unmodified and the drawing is
        // unchanged.
        QVERIFY(c.run(cmd::NodeProperty));
        QCOMPARE(f.prompts.ids(), QList<int>{druvon::texts::kEdsMissing});
        QVERIFY(f.prompts.dialogTitles.isEmpty());
        QCOMPARE(int(doc.Network().Nodes().size()), 1);
        QCOMPARE(doc.Network().Nodes().front().get(), node);
        QVERIFY(!doc.IsModified());
        QCOMPARE(picture(), unknown);

        // The file is written again because unregistering deleted it. Registering again relinks
        // the existing node to the device.
        QVERIFY(writeFile(eds, "[File]\nDescText = \"x\";\n"));
        QCOMPARE(library.RegisterDevice(type, vendor, device, &added, "logged_out.eds"), 1);
        QVERIFY(node->libraryDevice != nullptr);
        QCOMPARE(picture(), known);
        QStringList tabs;
        f.prompts.dialogHandlers.push_back([&](QDialog& d) {
            auto& w = dynamic_cast<CProperty&>(d);
            for (int i = 0; i < w.sheet()->count(); ++i)
                tabs << w.sheet()->tabText(i);
            // OnCancel closes the window without applying anything to the node.
            w.OnCancel();
            return w.result();
        });
        QVERIFY(c.run(cmd::NodeProperty));
        QCOMPARE(tabs, QStringList({"General information", "Parameter", "I/O Data", "EDS File"}));
        // The only message is still the earlier kEdsMissing, so opening the window on the relinked
        // device raised no new one.
        QCOMPARE(f.prompts.ids(), QList<int>{druvon::texts::kEdsMissing});
        QVERIFY(library.UnregisterDevice(const_cast<LibraryDevice*>(library.FindDevice(device.identity))));
    }
};

QTEST_MAIN(PropertyCommandTest)
#include "test_property_command.moc"
