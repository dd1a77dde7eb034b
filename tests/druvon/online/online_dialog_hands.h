// A user's hand on the dialogs of the road to a browse, as the tests of the running program answer
// them: the access path through "Setting interface", the Modbus TCP gateway search, the interface
// settings. Each returns a handler for ScriptedPrompts::dialogHandlers that runs its dialog for real.
#pragma once

#include "druvon/discovery_ui/search_modbus_gateway.h"
#include "druvon/shell/access_path_dlg.h"
#include "druvon/shell/interface_settings_dlg.h"
#include "support/dcp_road.h"
#include "support/screens.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

// The access path: "Setting interface" (which runs the gateway search and the interface settings
// that follow), then OK; the pictures before and after are kept under the names given.
inline std::function<int(QDialog&)> PathThroughSetting(const char* before, const char* after)
{
    return [before, after](QDialog& d) {
        auto* path = qobject_cast<CNetPathSel*>(&d);
        if (!path)
            return -1;
        dcproad::when(path, [path] { return path->isVisible(); }, [path, before, after] {
            screens::keep(path, before);
            QTest::mouseClick(path->settingButton(), Qt::LeftButton);
            screens::keep(path, after);
            path->accept();
        });
        return -1;
    };
}

// The Modbus TCP search run as it is: the first gateway listed is clicked, then "Selected"; the
// picture of the list is kept when a name is given.
inline std::function<int(QDialog&)> PickFirstModbusGateway(const char* shot = nullptr)
{
    return [shot](QDialog& d) {
        auto* s = qobject_cast<SearchModbusGateway*>(&d);
        if (!s)
            return -1;
        dcproad::when(s, [s] { return s->isVisible() && s->list()->topLevelItemCount() > 0; }, [s, shot] {
            if (shot)
                screens::keep(s, shot);
            QTreeWidget* list = s->list();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
            dcproad::when(s, [s] { return s->okButton()->isEnabled(); },
                          [s] { QTest::mouseClick(s->okButton(), Qt::LeftButton); });
        });
        return -1;
    };
}

// The scanner address and baud rate confirmed in the interface settings.
inline std::function<int(QDialog&)> InterfaceSettings(const QString& address, int baud)
{
    return [address, baud](QDialog& d) {
        auto* s = qobject_cast<EtherNetSetting*>(&d);
        if (!s)
            return -1;
        s->addressEdit()->setText(address);
        s->baudList()->setCurrentIndex(baud);
        s->accept();
        return s->result();
    };
}
