// What the simulated gateway's DCP devices were asked, and the user's hand on a device list, for
// the tests that drive a search or assignment dialog against the simulated gateway in the peer
// namespace of the veth harness. Every wait is bounded.
#pragma once

#include "support/simgw_process.h"
#include "support/scripted_prompts.h"

#include "gateway/dcp_frames.h"
#include "gateway/device_selection.h"
#include "platform/core/pause.h"
#include "platform/net/raw_ethernet.h"
#include "platform/core/texts.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace dcproad {

inline std::string env(const char* name)
{
    return SimGatewayProcess::Env(name);
}

// Devices both programs' searches meet: two of the maker's gateways (the second answers with an
// 802.1Q tag), another maker's device that no search lists, and a gateway at the peer's own
// address, so that its UDP information service is the simulated one.
inline constexpr char kA[] = "mac=02:00:00:00:0a:01,name=gw-a,ip=10.77.0.20,mask=255.255.255.0,gw=10.77.0.1";
inline constexpr char kB[] =
    "mac=02:00:00:00:0b:02,name=plc-gateway-b,ip=10.77.0.21,mask=255.255.255.0,gw=10.77.0.1,tagged=1";
inline constexpr char kForeign[] =
    "mac=02:00:00:00:0f:0f,name=other,ip=10.77.0.30,mask=255.255.255.0,gw=10.77.0.1,vendor=0x1234";
inline constexpr char kInfo[] = "mac=02:00:00:00:0e:05,name=gw-info,ip=10.77.0.2,mask=255.255.255.0,gw=10.77.0.1";

// A program's start for the dialogs under test: paths in test mode, its string table, pauses
// scaled down. False when the string table cannot be read.
inline bool startProgram(const QString& stringTable)
{
    QStandardPaths::setTestModeEnabled(true);
    const bool loaded = plat::LoadStringTable(stringTable);
    plat::SetPauseScale(0.05);
    return loaded;
}

// An adapter list that cannot be read, with this error.
inline gw::AdapterLister failingAdapterLister(std::string text)
{
    return [text](std::vector<plat::NetAdapter>*, std::string* error) {
        *error = text;
        return false;
    };
}

// Starts the simulated gateway on the first link's peer end with these devices (and further
// options); every DCP frame must come from this side's own address there.
inline bool startGateway(SimGatewayProcess& sim, const QStringList& devices, std::vector<std::string> args = {})
{
    args.insert(args.end(), {"--bind", env("HX_PEER_IP"), "--no-tcp", "--iface", env("HX_PEER_IF"), "--expect-src",
                             env("HX_LOCAL_MAC")});
    for (const QString& d : devices)
        args.insert(args.end(), {"--device", d.toStdString()});
    return sim.Start(args, true);
}

// count gateways of the maker, each with an address of its own in 10.77.1.0/16 and its own name.
inline QStringList manyDevices(int count)
{
    QStringList devices;
    for (int i = 0; i < count; ++i)
        devices << QStringLiteral("mac=02:00:00:01:%1:%2,name=gw%3,ip=10.77.1.%4,mask=255.255.0.0,gw=10.77.0.1")
                       .arg(i / 100, 2, 10, QChar(u'0'))
                       .arg(i % 100, 2, 10, QChar(u'0'))
                       .arg(i)
                       .arg(i + 1);
    return devices;
}

// The MAC text of a simulated device given as "mac=02:00:...,name=..." in the list's form.
inline QString macOf(const char* device)
{
    const QString d = QString::fromLatin1(device);
    return d.mid(d.indexOf(QStringLiteral("mac=")) + 4, 17).toUpper().replace(u':', u'-');
}

// The requests a device saw, in order: get, identify (addressed to it), name:<set name>,
// ip:<set address>, refused, ignored, and udp for an information query.
inline QStringList road(const SimGatewayProcess& sim, const QString& mac)
{
    QStringList out;
    const auto value = [](const std::string& line, const char* key) {
        const size_t at = line.find(key);
        if (at == std::string::npos)
            return QString();
        const size_t from = at + std::strlen(key);
        return QString::fromStdString(line.substr(from, line.find(' ', from) - from));
    };
    for (const std::string& line : sim.LogLines({"proto="})) {
        const QString l = QString::fromStdString(line);
        if (l.contains(QStringLiteral("proto=udp")) && l.contains(QStringLiteral("query=1")))
            out << QStringLiteral("udp");
        else if (l.contains(QStringLiteral("dst=") + mac) && l.contains(QStringLiteral("service=get")))
            out << QStringLiteral("get");
        else if (l.contains(QStringLiteral("dst=") + mac) && l.contains(QStringLiteral("service=identify")))
            out << QStringLiteral("identify");
        else if (l.contains(QStringLiteral("mac=") + mac) && l.contains(QStringLiteral("action=set-name")))
            out << QStringLiteral("name:") + value(line, "name=");
        else if (l.contains(QStringLiteral("mac=") + mac) && l.contains(QStringLiteral("action=set-ip")))
            out << QStringLiteral("ip:") + value(line, "ip=");
        else if (l.contains(QStringLiteral("mac=") + mac) && l.contains(QStringLiteral("action=set-refused")))
            out << QStringLiteral("refused");
        else if (l.contains(QStringLiteral("mac=") + mac) && l.contains(QStringLiteral("action=set-ignored")))
            out << QStringLiteral("ignored");
    }
    return out;
}

// True once the simulated gateway has logged every frame this side sent on the first link before
// the call: it reads the link's frames in order, so a DCP request to an address nobody has, sent
// now and seen in its log, comes after all of them.
inline bool everythingSentIsLogged(const SimGatewayProcess& sim)
{
    static int marker = 0;
    const plat::MacAddress to{0x02, 0x00, 0x00, 0x00, 0xFE, uint8_t(++marker)};
    plat::MacAddress from{};
    if (!plat::ParseMac(env("HX_LOCAL_MAC"), &from))
        return false;
    const dcp::Frame f = dcp::BuildIdentifyAll(to, from);
    return plat::SendRawFrame(env("HX_LOCAL_IF"), f.data(), f.size())
        && sim.WaitForLog({"service=identify", "dst=" + plat::FormatMac(to)}, 3000);
}

// The row that shows this station name in column 2, or -1.
inline int rowOf(const QTableWidget* list, const QString& name)
{
    for (int r = 0; r < list->rowCount(); ++r) {
        if (list->item(r, 2) && list->item(r, 2)->text() == name)
            return r;
    }
    return -1;
}

inline void clickRow(QTableWidget* list, int row)
{
    const QRect rect = list->visualItemRect(list->item(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

inline void clickBesideRows(QTableWidget* list)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 5));
}

// Runs fn once cond holds, polling every 20 ms (also inside a modal loop); after timeoutMs fn runs all
// the same, so that a test that would hang ends.
inline void when(QObject* context, std::function<bool()> cond, std::function<void()> fn, int timeoutMs = kHangGuardMs)
{
    auto* timer = new QTimer(context);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        if (!cond() && started->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        fn();
    });
    timer->start(20);
}

// Answers the search dialog that a Browse button opens next as a user would: clicks the named
// device as soon as it is listed, then the dialog's OK as soon as it is offered.
template <class SearchDialog>
void pickOnceListed(ScriptedPrompts& prompts, const QString& name)
{
    prompts.dialogHandlers.push_back([name](QDialog& d) {
        auto* s = qobject_cast<SearchDialog*>(&d);
        if (!s)
            return -1;
        when(s, [s, name] { return s->isVisible() && rowOf(s->list(), name) >= 0; }, [s, name] {
            const int row = rowOf(s->list(), name);
            if (row >= 0)
                clickRow(s->list(), row);
            when(s, [s] { return s->okButton()->isEnabled(); }, [s] { QTest::mouseClick(s->okButton(), Qt::LeftButton); });
        });
        return -1;
    });
}

}  // namespace dcproad

// Skips the test case (or the whole test) unless it runs inside the veth harness.
#define SKIP_WITHOUT_VETH()                            \
    do {                                               \
        if (dcproad::env("HX_NETNS_PEER").empty())     \
            QSKIP("needs the veth harness");           \
    } while (false)

// The simulated gateway logs a request a moment after it arrives, later still on a busy machine:
// wait until the device's road is the one expected, then until everything sent has been logged,
// so that a request that should not have come cannot slip in unseen.
#define EXPECT_ROAD(sim, mac, expected)                                            \
    do {                                                                           \
        QTRY_COMPARE_WITH_TIMEOUT(dcproad::road((sim), (mac)), (expected), kHangGuardMs);  \
        QVERIFY(dcproad::everythingSentIsLogged(sim));                             \
        QCOMPARE(dcproad::road((sim), (mac)), (expected));                         \
    } while (false)
