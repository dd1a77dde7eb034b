// The run both programs' DCP search dialogs share, on controls of its own and without a network:
// the adapter list is empty (or fails), and found devices are handed in as a capture would.
#include "gateway_ui/dcp_search_run.h"
#include "gateway_ui/device_list.h"
#include "support/hang_guard.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

using Run = gwui::DcpSearchRun;

class Controls : public QWidget, public gwui::SearchControls {
public:
    Controls()
    {
        m_list = gwui::MakeDeviceList(this, {{QStringLiteral("IP"), 100, QString()}}, [](int) {});
        m_status = gwui::MakeSearchStatus(this, QStringLiteral("searching"), QStringLiteral("completed"));
        m_progress = gwui::MakeSearchProgress(this, QStringLiteral("bar"));
        m_refresh = new QPushButton(this);
        m_ok = new QPushButton(this);
        m_cancel = new QPushButton(this);
    }
};

dcp::FoundDevice device(const char* ip)
{
    dcp::FoundDevice d;
    d.response.ip = ip;
    d.adapter = "eth0";
    return d;
}

struct Fixture {
    Controls controls;
    gw::DeviceSelection selection;
    int notices = 0;
    QStringList failures;
    std::unique_ptr<Run> run;

    explicit Fixture(Run::Bar bar = Run::Bar::GoesOn, Run::Ok ok = Run::Ok::WhenIdle, bool listingFails = false)
    {
        selection.adapterLister = [listingFails](std::vector<plat::NetAdapter>*, std::string* error) {
            if (listingFails)
                *error = "no adapters";
            return !listingFails;
        };
        Run::Program p;
        p.searchingText = QStringLiteral("searching");
        p.completedText = QStringLiteral("completed");
        p.bar = bar;
        p.ok = ok;
        p.acceptor = [] { return [](const dcp::IdentifyResponse&) { return true; }; };
        p.rowTexts = [](int, const dcp::FoundDevice& d) { return QStringList{QString::fromStdString(d.response.ip)}; };
        p.adaptersFailed = [this](const std::string& error) { failures << QString::fromStdString(error); };
        p.nothingFound = [this] { ++notices; };
        run = std::make_unique<Run>(controls, selection, std::move(p));
    }
};

}  // namespace

class DcpSearchRunTest : public QObject {
    Q_OBJECT
private slots:
    // A search runs its periods, then ends: bar full, "completed", Refresh and OK back; the
    // nothing-found notice once a dialog however often it searches.
    void searchEndsAfterItsPeriods()
    {
        Fixture f;
        f.run->Start(20, 3);
        QCOMPARE(f.run->Generation(), 1);
        QVERIFY(f.run->Searching());
        QVERIFY(!f.controls.refreshButton()->isEnabled());
        QVERIFY(!f.controls.okButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!f.run->Searching(), kHangGuardMs);
        QCOMPARE(f.run->Ticks(), 3);
        QCOMPARE(f.controls.progress()->value(), 100);
        QCOMPARE(f.controls.statusText()->text(), QStringLiteral("completed"));
        QVERIFY(f.controls.refreshButton()->isEnabled());
        QVERIFY(f.controls.okButton()->isEnabled());
        QCOMPARE(f.notices, 1);

        f.run->Refresh(20, 3);
        QCOMPARE(f.controls.statusText()->text(), QStringLiteral("searching"));
        QCOMPARE(f.run->Generation(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!f.run->Searching(), kHangGuardMs);
        QCOMPARE(f.notices, 1);
    }

    // A device reaches the list on the dialog's thread; one that a search before found arrives
    // too late and is dropped.
    void lateDeviceOfAnEarlierSearchIsDropped()
    {
        Fixture f;
        f.run->Start(60000, 6);
        const auto earlier = f.run->Search()->onFound;
        f.run->Start(60000, 6);
        earlier(device("10.0.0.1"));
        f.run->Search()->onFound(device("10.0.0.2"));
        QTRY_COMPARE_WITH_TIMEOUT(f.controls.list()->rowCount(), 1, kHangGuardMs);
        QCoreApplication::processEvents();
        QCOMPARE(f.controls.list()->rowCount(), 1);
        QCOMPARE(f.controls.list()->item(0, 0)->text(), QStringLiteral("10.0.0.2"));
        QCOMPARE(f.selection.foundDevices, 1);
        QVERIFY(f.run->Found());
    }

    // OK during a search ends it without the notice, and what was found before reaches the list.
    void pickEndsTheSearchWithoutNotice()
    {
        Fixture f;
        f.run->Start(60000, 6);
        f.run->Search()->onFound(device("10.0.0.3"));
        f.run->EndForPick();
        QVERIFY(!f.run->Searching());
        QCOMPARE(f.controls.list()->rowCount(), 1);
        QCOMPARE(f.controls.statusText()->text(), QStringLiteral("completed"));
        QCOMPARE(f.notices, 0);

        Fixture cancelled;
        cancelled.run->Start(60000, 6);
        cancelled.run->Abandon();
        QVERIFY(!cancelled.run->Searching());
        QCOMPARE(cancelled.notices, 0);
    }

    // The bar that goes on starts over past its end; the one from nothing starts at 0 and stops at
    // the end. OK waits for a listed row where the program says so.
    void barAndOkRules()
    {
        Fixture goesOn;
        goesOn.controls.progress()->setValue(90);
        goesOn.run->Start(20, 6);
        QCOMPARE(goesOn.controls.progress()->value(), 90);
        QTRY_VERIFY_WITH_TIMEOUT(goesOn.run->Ticks() >= 1, kHangGuardMs);
        goesOn.run->Abandon();
        int expected = 90;  // 90 + 20 is past the end: 10
        for (int t = 0; t < goesOn.run->Ticks(); ++t)
            expected = expected + 20 > 100 ? (expected + 20) % 100 : expected + 20;
        QCOMPARE(goesOn.controls.progress()->value(), expected);

        Fixture fromNothing(Run::Bar::FromNothing, Run::Ok::WhenListed);
        fromNothing.controls.progress()->setValue(90);
        fromNothing.controls.okButton()->setEnabled(true);
        fromNothing.run->Start(20, 1000);
        QCOMPARE(fromNothing.controls.progress()->value(), 0);
        QVERIFY(!fromNothing.controls.okButton()->isEnabled());
        fromNothing.run->Search()->onFound(device("10.0.0.4"));
        QTRY_VERIFY_WITH_TIMEOUT(fromNothing.controls.okButton()->isEnabled(), kHangGuardMs);
        QVERIFY(fromNothing.run->Searching());  // a period saw the row
        fromNothing.run->EndForPick();
        QCOMPARE(fromNothing.controls.progress()->value(), 100);

        Fixture empty(Run::Bar::FromNothing, Run::Ok::WhenListed);
        empty.run->Start(20, 2);
        QTRY_VERIFY_WITH_TIMEOUT(!empty.run->Searching(), kHangGuardMs);
        QVERIFY(!empty.controls.okButton()->isEnabled());
        QVERIFY(empty.controls.refreshButton()->isEnabled());
    }

    // Adapters that cannot be listed: said, no search, Refresh back; OK back where it only waits
    // for the search.
    void listingFails()
    {
        Fixture idle(Run::Bar::GoesOn, Run::Ok::WhenIdle, true);
        idle.run->Start(20, 3);
        QCOMPARE(idle.failures, QStringList{QStringLiteral("no adapters")});
        QVERIFY(!idle.run->Searching());
        QVERIFY(idle.controls.refreshButton()->isEnabled());
        QVERIFY(idle.controls.okButton()->isEnabled());

        Fixture listed(Run::Bar::FromNothing, Run::Ok::WhenListed, true);
        listed.controls.okButton()->setEnabled(true);
        listed.run->Start(20, 3);
        QCOMPARE(listed.failures.size(), 1);
        QVERIFY(listed.controls.refreshButton()->isEnabled());
        QVERIFY(!listed.controls.okButton()->isEnabled());
    }
};

QTEST_MAIN(DcpSearchRunTest)
#include "dcp_search_run_test.moc"
