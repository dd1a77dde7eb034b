// The small dialogs around the gateway (device information, the network's path, the gateway
// family) and the slave's EDS file page with its "Open...".
#include "window_fixture.h"

#include "support/wait_watch.h"

#include "druvon/discovery_ui/device_version.h"
#include "druvon/properties/network_dialogs.h"
#include "druvon/properties/property_eds_file.h"
#include "druvon/texts.h"

#include <QRadioButton>
#include <QtTest>

using druvon::CDeviceVersion;

using namespace drive;

namespace {

// Finds a line edit by object name and returns nullptr when none matches. The tests dereference
// the result at once.
QLineEdit* FieldOf(QWidget* page, const char* name)
{
    return page->findChild<QLineEdit*>(QLatin1String(name));
}

// EDS text whose create date is month-day-year with a two-digit year, and whose times have leading
// zeros. The date test expects 12-16-98 as 1998-12-16 and 9:05:30 as 9:5:30. The copy test
// compares the copied file against these same bytes.
const QByteArray kDriveEds = "[File]\n"
                             "    DescText = \"VF drive\";\n"
                             "    CreateDate = 12-16-98;\n"
                             "    CreateTime = 9:05:30;\n"
                             "    ModDate = 03-07-2021;\n"
                             "    ModTime = 17:45:02;\n"
                             "    Revision = 2.3;\n"
                             "[Device]\n"
                             "    ProdName = \"VF Drive\";\n";

}  // namespace

class GatewayDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Loads the string table so text ids resolve, which prompts.texts() needs when a test checks a
    // message's wording.
    void initTestCase() { QVERIFY(plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS))); }

    // connect is EtherNetConnect2's result, and role is ViewModeModbus2's. Role 1 shows Slave, 0
    // shows Master, and -1 shows nothing and a read failure.
    void deviceVersionAsksTheGatewaysRole_data()
    {
        QTest::addColumn<int>("connect");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QList<int>>("messages");
        QTest::newRow("slave") << 0 << 1 << "DeviceNet Slave" << QList<int>{};
        QTest::newRow("master") << 0 << 0 << "DeviceNet Master" << QList<int>{};
        QTest::newRow("query fails") << 0 << -1 << "" << QList<int>{druvon::texts::kReadFailed};
        // A failed connect skips the mode query: its calls list has no ViewModeModbus2.
        QTest::newRow("no connection") << -1 << 0 << "" << QList<int>{druvon::texts::kReadFailed};
    }

    void deviceVersionAsksTheGatewaysRole()
    {
        QFETCH(int, connect);
        QFETCH(int, role);
        QFETCH(QString, shown);
        QFETCH(QList<int>, messages);
        ScriptedPrompts prompts;
        ScriptedLink link;
        link.answer("EtherNetConnect2", {connect});
        link.answer("ViewModeModbus2", {role});
        CDeviceVersion d(link);
        // Fed in as a string and expected back unchanged, sign included.
        d.serialNumber = QStringLiteral("-2147483647");
        d.version = QStringLiteral("1.2");
        d.ipAddress = QStringLiteral("10.77.0.2");
        d.macAddress = QStringLiteral("00-1b-2c-3d-4e-5f");
        d.show();
        QCOMPARE(d.roleField()->text(), shown);
        QCOMPARE(prompts.ids(), messages);
        // Disconnect follows in both cases, also after a connect that failed.
        const std::vector<std::string> calls =
            connect == 0 ? std::vector<std::string>{"EtherNetConnect2(10.77.0.2)", "ViewModeModbus2", "Disconnect"}
                         : std::vector<std::string>{"EtherNetConnect2(10.77.0.2)", "Disconnect"};
        QCOMPARE(link.calls, calls);
        // The identity is shown whatever the gateway said.
        QCOMPARE(FieldOf(&d, "serialNumber")->text(), QStringLiteral("-2147483647"));
        QCOMPARE(FieldOf(&d, "version")->text(), QStringLiteral("1.2"));
        QCOMPARE(FieldOf(&d, "ip")->text(), QStringLiteral("10.77.0.2"));
        QCOMPARE(FieldOf(&d, "mac")->text(), QStringLiteral("00-1b-2c-3d-4e-5f"));
    }

    // A gateway that does not answer the connect or the mode query: before the dialog opens, the
    // window below it keeps painting while the call waits, the wait's window shows, and Cancel gives
    // the call up at once; the dialog then opens as after that call's failure.
    void deviceVersionWaitsForASilentGateway_data()
    {
        // The call the link never answers, so the dialog's request waits until the user gives up.
        QTest::addColumn<QString>("silent");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("connect") << "EtherNetConnect2" << QStringList{"EtherNetConnect2(10.77.0.2)", "Disconnect"};
        QTest::newRow("mode query") << "ViewModeModbus2"
                                    << QStringList{"EtherNetConnect2(10.77.0.2)", "ViewModeModbus2", "Disconnect"};
    }
    void deviceVersionWaitsForASilentGateway()
    {
        QFETCH(QString, silent);
        QFETCH(QStringList, calls);
        ScriptedPrompts prompts;
        ScriptedLink link;
        link.silent = {silent.toStdString()};
        // Plays the window the dialog opens from. The test waits until it is exposed, so painting
        // can be observed during the wait.
        QWidget search;  // the gateway search, which opens the dialog
        search.resize(300, 200);
        search.show();
        QVERIFY(QTest::qWaitForWindowExposed(&search));
        CDeviceVersion d(link, &search);
        d.ipAddress = QStringLiteral("10.77.0.2");
        WaitWatch watch(&search);
        d.show();
        // The watch must have seen the wait window shown and the search window painted while the
        // call was blocked.
        QVERIFY(watch.shown && watch.painted && watch.grabbed);
        // Given up by the user, and the request ended by that, not by its own wait.
        QVERIFY(watch.SinceGivenUp() >= 0);
        // No timeout ended the request; the single give-up did.
        QCOMPARE(link.timedOut.load(), 0);
        QCOMPARE(link.givenUp.load(), 1);
        // The dialog still opens after the given-up call, with an empty role and one kReadFailed
        // message.
        QVERIFY(d.isVisible());
        QCOMPARE(d.roleField()->text(), QString());
        QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kReadFailed});
        QStringList made;
        for (const auto& c : link.calls)
            made << QString::fromStdString(c);
        QCOMPARE(made, calls);
    }

    // A preset path of 3 is overridden: after show, only button 1 is checked and enabled, and
    // accept stores 1.
    void networkPropertyAlwaysChoosesTheGatewayInterface()
    {
        CDeviceNetPro d;
        d.pathIndex = 3;
        d.show();
        QVERIFY(d.pathButton(1)->isChecked());
        QVERIFY(d.pathButton(1)->isEnabled());
        QVERIFY(!d.pathButton(0)->isEnabled() && !d.pathButton(2)->isEnabled() && !d.pathButton(3)->isEnabled());
        QCOMPARE(FieldOf(&d, "name")->text(), QStringLiteral("DeviceNet"));
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.pathIndex, 1);
    }

    // The list starts at index 0; one Down key moves it to index 1, which accept stores in chosen.
    void gatewayFamilyChoice()
    {
        CDDevice d;
        QCOMPARE(d.list()->currentIndex(), 0);
        QCOMPARE(d.list()->itemText(1), QStringLiteral("RQ720-KV-TW/RQ710-KV-TW"));
        d.show();
        d.list()->setFocus();
        QTest::keyClick(d.list(), Qt::Key_Down);
        d.accept();
        QCOMPARE(d.chosen, 1);
    }

    // Dates lose their leading zeros and become year-month-day, and times lose the zeros of each
    // part. No message is shown.
    void edsFilePageShowsTheFilesDates()
    {
        WindowFixture f;
        CConfigNode* drive = f.AddNode(f.Register("VF Drive", 0x200, false, 5, kDriveEds), 20);
        auto w = f.Open(drive);
        ShowTab(*w, QStringLiteral("EDS File"));
        QWidget* page = w->edsFilePage();
        QCOMPARE(FieldOf(page, "creationDate")->text(), QStringLiteral("1998-12-16"));
        QCOMPARE(FieldOf(page, "creationTime")->text(), QStringLiteral("9:5:30"));
        QCOMPARE(FieldOf(page, "modificationDate")->text(), QStringLiteral("2021-3-7"));
        QCOMPARE(FieldOf(page, "modificationTime")->text(), QStringLiteral("17:45:2"));
        QCOMPARE(FieldOf(page, "revision")->text(), QStringLiteral("2.3"));
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void edsFilePageOfAnUnreadableFileStaysEmpty()
    {
        WindowFixture f;
        // An empty CreateDate leaves the page's fields empty, including revision, without any
        // message.
        CConfigNode* drive = f.AddNode(f.Register("Broken", 0x201, false, 5, "[File]\nCreateDate = ;\n"), 20);
        auto w = f.Open(drive);
        ShowTab(*w, QStringLiteral("EDS File"));
        QVERIFY(FieldOf(w->edsFilePage(), "creationDate")->text().isEmpty());
        QVERIFY(FieldOf(w->edsFilePage(), "revision")->text().isEmpty());
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void aMissingEdsFileIsNamed()
    {
        WindowFixture f;
        // Removing the library's Valve Block.eds before opening node 5 must give exactly one
        // message, whose text names the unreadable EDS file.
        QVERIFY(QFile::remove(f.library->EdsFolder() + QStringLiteral("Valve Block.eds")));
        auto w = f.Open(f.Node(5));
        QVERIFY(w);
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY(f.prompts.texts()[0].startsWith(QStringLiteral("The EDS file of the device cannot be read")));
    }

    // "Open..." copies the file into the user's own runtime folder, never into the program's, and
    // replaces whatever lies at that name without following it.
    void openCopiesIntoTheUsersOwnFolder()
    {
        // A runtime folder only its owner can enter, which XDG_RUNTIME_DIR then points at for the
        // viewer copy's path.
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        WindowFixture f;
        CConfigNode* drive = f.AddNode(f.Register("VF Drive", 0x200, false, 5, kDriveEds), 20);
        auto w = f.Open(drive);
        ShowTab(*w, QStringLiteral("EDS File"));
        // The copy's path lies under that runtime folder and ends in the fixed name.
        const QString target = CPropertyEDSFile::ViewerCopyPath();
        QVERIFY(target.startsWith(runtime.path()));
        QVERIFY(target.endsWith(QStringLiteral("/tempedsfiletoopen.txt")));
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep me");
        v.close();
        // Puts a symlink at the copy's path, pointing at a file elsewhere. After Open, the path
        // must hold a regular file with the EDS bytes, and the other file must still say "keep
        // me".
        QVERIFY(QFile::link(victim, target));

        Click(w->edsFilePage(), "open");
        // Records the path handed to the viewer; it must be the copy, not the library's file.
        QCOMPARE(f.prompts.opened, QStringList{target});
        QFile copy(target);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), kDriveEds);
        QVERIFY(!QFileInfo(target).isSymLink());
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("keep me"));
        // Nothing lands in the library's folders.
        QVERIFY(!QFile::exists(f.library->RootFolder() + QStringLiteral("/System/tempedsfiletoopen.txt")));
        // Unset so the variable does not reach later tests in this process.
        qunsetenv("XDG_RUNTIME_DIR");
    }
};

QTEST_MAIN(GatewayDialogsTest)
#include "test_gateway_dialogs.moc"
