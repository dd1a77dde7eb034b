// A slave node with a device's EDS text in the property window's parser, and the Parameter page
// hosted on it alone, as the property window hosts it; helpers that act as a user would.
#pragma once

#include "fake_device_link.h"

#include "druvon/eds/eds_parser.h"
#include "druvon/model/node_records.h"
#include "druvon/properties/property_param.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

// A device's parameters: a scaled time, an enumerated speed, a read-only counter, a float gain,
// a parameter wider than a value can be, and one without a link path.
inline const char kDriveEds[] =
    "[File]\n"
    "DescText = \"Drive\";\n"
    "[Params]\n"
    // reserved, path size, path, descriptor, type, size, name, units, help, min, max, default,
    // multiplier, divisor, base, offset, links x4, decimal precision
    "Param1 = 0, 6, \"20 0F 24 01 30 01\", 0x0004, 0xC7, 2, \"Ramp time\", \"s\", \"Time to full speed\",\n"
    "         0, 30000, 250, 1, 10, 1, 0, 0, 0, 0, 0, 0;\n"
    "Param2 = 0, 6, \"20 0F 24 02 30 01\", 0x0002, 0xC6, 1, \"Speed step\", \"\", \"Step of the speed\",\n"
    "         1, 3, 2;\n"
    "Param3 = 0, 6, \"20 0F 24 03 30 01\", 0x0010, 0xC4, 4, \"Run counter\", \"\", \"Starts so far\",\n"
    "         0, 100000000, 1000000;\n"
    "Param4 = 0, 6, \"20 0F 24 04 30 01\", 0x0000, 0xCA, 4, \"Gain\", \"\", \"Controller gain\",\n"
    "         -10, 10, 2.5;\n"
    "Param5 = 0, 6, \"20 0F 24 05 30 01\", 0x0000, 0xC7, 12, \"Label\", \"\", \"A text of twelve bytes\",\n"
    "         0, 65535, 7;\n"
    "Param6 = 0, 0, \"\", 0x0000, 0xC7, 2, \"Local only\", \"\", \"Not on the device\", 0, 10, 3;\n"
    "[EnumPar]\n"
    "Param2 = \"Slow\", \"Medium\", \"Fast\";\n";

enum DriveRow { kRampRow, kStepRow, kCounterRow, kGainRow, kLabelRow, kLocalRow };

struct ParamsFixture {
    FakeDeviceLink link;
    CEDSPraser parser;
    CConfigNode node;
    QTabWidget window;  // the property window's sheet, holding the page alone
    CPropertyParam* page = new CPropertyParam;

    explicit ParamsFixture(const char* eds = kDriveEds, bool online = true)
    {
        link.SetOnline(online);
        node.macId = 9;
        parser.Reset();
        parser.SetText(MakeEdsText(eds));
        parser.Tokenize();
        page->SetNode(&node, &parser);
        page->SetLink(&link);
        window.addTab(page, QStringLiteral("Parameter"));
        window.resize(560, 420);
        window.show();
        QTest::qWait(1);
    }

    QTreeWidget* List() const { return page->List(); }
    QPushButton* Button(const char* name) const { return page->findChild<QPushButton*>(QLatin1String(name)); }
    QComboBox* Mode() const { return page->findChild<QComboBox*>(QStringLiteral("modeCombo")); }
    QString RowValue(int row) const { return List()->topLevelItem(row)->text(2); }
    EdsParam& Param(int number) { return *parser.FindParam(number); }

    // A click on a row, as a user selects it.
    void SelectRow(int row)
    {
        QTreeWidgetItem* item = List()->topLevelItem(row);
        QVERIFY(item != nullptr);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, List()->visualItemRect(item).center());
    }
    void Click(const char* name)
    {
        QPushButton* b = Button(name);
        QVERIFY2(b && b->isEnabled(), name);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void SetMode(int index)
    {
        Mode()->setCurrentIndex(index);
    }
};

// Presses a dialog's OK; true when the dialog closed with it.
inline bool PressOk(QDialog& dialog)
{
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return dialog.result() == QDialog::Accepted;
}
