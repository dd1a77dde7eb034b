// The property window on a network document with a device library (a gateway at MAC 0 and slaves
// at 5, 7 and 12, with EDS files), the link selection state, the scripted link library with the
// gateway's configuration calls and the node link over it, and helpers that act on it as a user
// would.
#pragma once

#include "tests/druvon/mapping/mapping_fixture.h"
#include "tests/druvon/params/fake_device_link.h"
#include "support/link_script.h"

#include "druvon/properties/property_environment.h"
#include "druvon/properties/property_window.h"
#include "platform/core/pause.h"
#include "platform/core/texts.h"

#include <QSpinBox>
#include <QTabWidget>

struct WindowFixture : MappingFixture {
    LinkSelection link;
    ScriptedLink gateway;
    FakeDeviceLink device{gateway};  // over the same table: one link library
    LiveInputData liveInput;
    PropertyEnvironment env;

    explicit WindowFixture(int gatewayProduct = MakerDeviceNetIdentity::kGatewayProductCode)
    {
        BuildNetwork(gatewayProduct);
        env.document = document.get();
        env.library = library.get();
        env.link = &link;
        env.gateway = &gateway;
        device.SetOnline(false);
        env.deviceLink = &device;
        env.liveInput = &liveInput;
        env.mapping = services.get();
        env.largeIcon = [](int icon) {
            QPixmap p(48, 48);
            p.fill(QColor::fromHsv((icon * 47) % 360, 140, 210));
            return p;
        };
    }

    CConfigNode* Node(int mac) const { return document->Network().FindNode(mac); }

    // Online as a browse leaves it: the Ethernet path to a gateway of the model.
    void GoOnline(int model)
    {
        link.linkMedium = 1;
        link.gatewayModel = model;
        link.isOnline = document->online = 1;
        device.SetOnline(true);
    }

    // The window on a node, opened and shown as the view opens it (not modal: the test drives it).
    std::unique_ptr<CProperty> Open(CConfigNode* node)
    {
        auto w = std::make_unique<CProperty>(env);
        w->node = node;
        for (const auto& n : document->Network().Nodes())
            w->macTable[size_t(n->macId)] = 1;
        if (!w->OnInitDialog())
            return nullptr;
        w->resize(720, 620);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("the window did not become active");
        return w;
    }
};

namespace drive {

inline QStringList Tabs(const CProperty& w)
{
    QStringList out;
    for (int i = 0; i < w.sheet()->count(); ++i)
        out << w.sheet()->tabText(i);
    return out;
}

// Brings a page to the front, as a click on its tab does.
inline void ShowPage(CProperty& w, QWidget* page)
{
    w.sheet()->setCurrentWidget(page);
    QTest::qWait(1);
}

inline void ShowTab(CProperty& w, const QString& title)
{
    for (int i = 0; i < w.sheet()->count(); ++i)
        if (w.sheet()->tabText(i) == title)
            return ShowPage(w, w.sheet()->widget(i));
    QFAIL(qPrintable(QStringLiteral("no tab ") + title));
}

// Replaces a field's text by typing, then leaves the field with Tab.
inline void Type(QWidget* field, const QString& text, bool leave = true)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    for (const QChar c : text) {
        // A character no key of the test's keyboard has arrives as typed text, as from an input method.
        if (c.unicode() < 0x80)
            QTest::keyClick(field, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    if (leave)
        QTest::keyClick(field, Qt::Key_Tab);
}

inline void Press(CProperty& w, const char* button)
{
    Click(&w, button);
}

}  // namespace drive
