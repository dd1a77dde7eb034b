// What a user sees of the property window's pages and the gateway dialogs: every visible text whole,
// and a picture of each kept when HALVEX_SCREENSHOT_DIR is set.
#include "window_fixture.h"

#include "blocks/block_dialog_fixture.h"
#include "druvon/properties/devicenet_mod.h"
#include "druvon/discovery_ui/device_version.h"
#include "druvon/properties/network_dialogs.h"
#include "support/screens.h"

#include <QCheckBox>
#include <QtTest>

using druvon::CDeviceVersion;

using namespace drive;

namespace {

// Every page of the window in turn.
void KeepPages(CProperty& w, const QString& prefix)
{
    // Each page is made current in turn so that it is laid out and visible before it is checked.
    // The short wait lets the page settle before its texts are measured and the window is
    // pictured.
    for (int i = 0; i < w.sheet()->count(); ++i) {
        w.sheet()->setCurrentIndex(i);
        QTest::qWait(5);
        screens::textsFit(w.sheet()->currentWidget());
        // The picture name joins the prefix, the page index and the tab text, with spaces made
        // underscores and slashes dropped. For example, tab 5 "DeviceNet M/S" of the Modbus window
        // becomes "property_modbus_5_DeviceNet_MS".
        screens::keep(&w, prefix + QStringLiteral("_") + QString::number(i) + QStringLiteral("_") +
                              w.sheet()->tabText(i).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char('/')));
    }
}

}  // namespace

class PropertyScreensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every check of visible text below needs the string table, so the whole run fails here if
        // it cannot be loaded. The pause scale is set to a hundredth so the code under test waits
        // far less.
        QVERIFY(plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS)));
        plat::SetPauseScale(0.01);
    }

    void slaveWindow()
    {
        WindowFixture f;
        // Node 7 is one of the fixture's slaves, so this shows the slave's pages. The gateway
        // tests below open f.master instead.
        auto w = f.Open(f.Node(7));
        KeepPages(*w, QStringLiteral("property_slave"));
        screens::buttonFits(w->applyButton());
    }

    void profinetGatewayWindow()
    {
        WindowFixture f;
        auto w = f.Open(f.master);
        KeepPages(*w, QStringLiteral("property_profinet"));
        // As the window opens by itself: every page fits its own size.
        w->adjustSize();
        QTest::qWait(5);
        screens::keep(w.get(), "property_natural_size");
        // After adjustSize the window must be at least as wide as the sheet's minimum hint, so the
        // widest page is not cut off at the window's own size.
        QVERIFY(w->width() >= w->sheet()->minimumSizeHint().width());
    }

    void modbusGatewayWindow()
    {
        WindowFixture f(MakerDeviceNetIdentity::kModbusTcpProductCode);
        auto w = f.Open(f.master);
        KeepPages(*w, QStringLiteral("property_modbus"));
        screens::buttonFits(w->applyButton());
    }

    void adapterModeDialog()
    {
        WindowFixture f(MakerDeviceNetIdentity::kModbusTcpProductCode);
        CDevicNetMod d(*f.master);
        QVERIFY(showActive(d));
        // The click lands 8 pixels in from the box's left edge at half its height, on the check
        // indicator. This toggles the slave-mode box before the texts are checked and the picture
        // is kept.
        QTest::mouseClick(d.slaveModeBox(), Qt::LeftButton, {}, QPoint(8, d.slaveModeBox()->height() / 2));
        screens::textsFit(&d);
        screens::keep(&d, "devicenet_mod");
    }

    void deviceInformation()
    {
        ScriptedPrompts prompts;
        ScriptedLink link;
        // Any ViewModeModbus2 call the dialog makes through this link is answered with 1.
        link.answer("ViewModeModbus2", {1});
        CDeviceVersion d(link);
        // The fields are filled before the dialog is shown, so the fit check measures texts of
        // realistic length.
        d.serialNumber = QStringLiteral("20240001");
        d.version = QStringLiteral("1.2");
        d.ipAddress = QStringLiteral("192.168.100.250");
        d.macAddress = QStringLiteral("00-1b-2c-3d-4e-5f");
        QVERIFY(showActive(d));
        screens::textsFit(&d);
        screens::keep(&d, "device_version");
    }

    void networkDialogs()
    {
        CDeviceNetPro pro;
        QVERIFY(showActive(pro));
        screens::textsFit(&pro);
        screens::keep(&pro, "devicenet_pro");
        CDDevice family;
        QVERIFY(showActive(family));
        screens::textsFit(&family);
        screens::keep(&family, "ddevice");
    }
};

QTEST_MAIN(PropertyScreensTest)
#include "test_property_screens.moc"
