// The node-properties command of the running program opens the property window on the selected
// node, and the document follows what the window did.
#include "druvon_shell/shell_fixture.h"

#include "druvon/library/lib_manager.h"
#include "druvon/model/tesvik_doc.h"
#include "druvon/properties/property_general.h"
#include "druvon/properties/property_window.h"
#include "druvon/shell/commands.h"
#include "druvon/shell/command_table.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QtTest>

// Drives the node-properties command through a running shell, with a real property window shown in
// place of a prompt. Each test starts a ShellFixture, writes an EDS file into the library's EDS
// folder, registers a device that names it, adds that device to the document as a node and selects
// it. A handler pushed onto the fixture's dialogHandlers receives the window when the command
// opens it, records its tabs and closes it with OK or Cancel. The second test also unregisters the
// device, checks that the command refuses with a message and no window, then registers it again
// and reopens.
class PropertyCommandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Keeps settings and standard locations in Qt's test area, away from the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // Creates the index and EDS folders under the program's directory before any fixture
        // starts, so each library load finds them.
        QDir(QCoreApplication::applicationDirPath()).mkpath(QStringLiteral("System/Index"));
        QDir(QCoreApplication::applicationDirPath()).mkpath(QStringLiteral("System/EDS"));
    }

    void propertiesOfTheSelectedNode()
    {
        ShellFixture f;
        QVERIFY(f.start());
        CEDSLibManager& library = f.app->library();
        // The EDS file has to exist before RegisterDevice, which is given only its bare name
        // within this folder.
        QFile eds(library.EdsFolder() + QStringLiteral("command_test.eds"));
        QVERIFY(eds.open(QIODevice::WriteOnly));
        eds.write("[File]\nDescText = \"x\";\nCreateDate = 01-02-2003;\n");
        eds.close();
        LibraryDeviceType type;
        type.typeCode = 7;
        type.name = "General Purpose Discrete I/O";
        LibraryVendor vendor;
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
        // Adds the library's own record, found by identity, not the local copy.
        QCOMPARE(doc.AddLibraryDevice(*library.FindDevice(device.identity)), 1);
        CConfigNode* node = doc.Network().Nodes().front().get();
        node->selected = 1;
        // The selection list is rebuilt from the flags; the command's enabled state follows that
        // list.
        doc.Network().RebuildSelectionFromFlags();
        // Cleared so that IsModified afterwards can only come from the window.
        doc.SetModifiedFlag(false);
        CommandTable& c = f.frame()->commands();
        // Recomputes the enabled state of every action from the current selection.
        c.update();
        QVERIFY(c.action(cmd::NodeProperty)->isEnabled());

        QStringList tabs;
        // The handler returns the window's result as the dialog's outcome, after renaming the node
        // and pressing OK.
        f.prompts.dialogHandlers.push_back([&](QDialog& d) {
            auto& w = dynamic_cast<CProperty&>(d);
            for (int i = 0; i < w.sheet()->count(); ++i)
                tabs << w.sheet()->tabText(i);
            w.show();
            w.generalPage()->nameField()->setText(QStringLiteral("Renamed"));
            w.OnOK();
            return w.result();
        });
        QVERIFY(c.run(cmd::NodeProperty));
        QCOMPARE(tabs, QStringList({"General information", "Parameter", "I/O Data", "EDS File"}));
        QCOMPARE(node->name, std::string("Renamed"));
        QVERIFY(doc.IsModified());
        // Removing the file keeps later runs from finding a leftover EDS file.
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
        QFile eds(library.EdsFolder() + QStringLiteral("logged_out.eds"));
        QVERIFY(eds.open(QIODevice::WriteOnly));
        eds.write("[File]\nDescText = \"x\";\n");
        eds.close();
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
        device.iconIndex = 3;
        SetIdentityName(device.identity.productName, "Logged Out Slave");
        int32_t added = 0;
        QCOMPARE(library.RegisterDevice(type, vendor, device, &added, "logged_out.eds"), 1);
        CTesvikDoc& doc = *f.app->document();
        QCOMPARE(doc.AddLibraryDevice(*library.FindDevice(device.identity)), 1);
        CConfigNode* node = doc.Network().Nodes().front().get();
        node->selected = 1;
        doc.Network().RebuildSelectionFromFlags();
        // Repaints before grabbing, so the image shows the current drawing rather than a stale
        // one.
        const auto picture = [&f] {
            f.canvas()->repaint();
            return f.canvas()->grab().toImage();
        };
        const QImage known = picture();

        // Unregistering clears the node's link to its library device, but the node stays in the
        // network.
        QCOMPARE(library.UnregisterDevice(const_cast<LibraryDevice*>(library.FindDevice(device.identity))), 1);
        QVERIFY(node->libraryDevice == nullptr);
        const QImage unknown = picture();
        QVERIFY(unknown != known);
        doc.SetModifiedFlag(false);
        CommandTable& c = f.frame()->commands();
        c.update();
        QVERIFY(c.run(cmd::NodeProperty));
        // Exactly one message, id 65247, and no window title: the command stopped before opening
        // anything.
        QCOMPARE(f.prompts.ids(), QList<int>{65247});
        QVERIFY(f.prompts.dialogTitles.isEmpty());
        QCOMPARE(int(doc.Network().Nodes().size()), 1);
        QCOMPARE(doc.Network().Nodes().front().get(), node);
        // Neither the node nor the modified flag was touched by the refused command.
        QVERIFY(!doc.IsModified());
        QCOMPARE(picture(), unknown);

        // Registering the same identity again relinks the node, and the drawing returns to the
        // known one.
        QCOMPARE(library.RegisterDevice(type, vendor, device, &added, "logged_out.eds"), 1);
        QVERIFY(node->libraryDevice != nullptr);
        QCOMPARE(picture(), known);
        QStringList tabs;
        f.prompts.dialogHandlers.push_back([&](QDialog& d) {
            auto& w = dynamic_cast<CProperty&>(d);
            for (int i = 0; i < w.sheet()->count(); ++i)
                tabs << w.sheet()->tabText(i);
            w.OnCancel();
            return w.result();
        });
        QVERIFY(c.run(cmd::NodeProperty));
        QCOMPARE(tabs, QStringList({"General information", "Parameter", "I/O Data", "EDS File"}));
        // Still the single earlier message: the second run opened the window without a new prompt.
        QCOMPARE(f.prompts.ids(), QList<int>{65247});
        // Removes the device and its file so the next test starts from an empty library.
        QVERIFY(library.UnregisterDevice(const_cast<LibraryDevice*>(library.FindDevice(device.identity))));
        QFile::remove(library.EdsFolder() + QStringLiteral("logged_out.eds"));
    }
};

QTEST_MAIN(PropertyCommandTest)
#include "test_property_command.moc"
