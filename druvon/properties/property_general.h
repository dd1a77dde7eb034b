// The "General information" page, the first page for every node: the device's identity from the
// device library, and the node's name, description and MAC id, which the user may change. A new
// MAC id is written into the device when the program is online, and the network follows it only
// when the device took it.
#pragma once

#include "druvon/forms/page_form.h"
#include "property_environment.h"
#include "druvon/property_rules/working_scan_list.h"

#include <QSpinBox>

#include <array>
#include <functional>

class QLabel;
class QPlainTextEdit;

// The address field with its spin: a step moves to the next free MAC id, not by one.
class MacSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit MacSpinBox(QWidget* parent = nullptr);
    // Gives the position a step of delta leads to.
    std::function<int(int position, int delta)> step;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

class CPropertyGeneral : public PropertyPage {
    Q_OBJECT
public:
    CPropertyGeneral(PropertyEnvironment& environment, QWidget* parent = nullptr);

    void SetNode(CConfigNode* node) { m_node = node; }
    // The window's working scan list of a master: a new MAC id moves the owners of its nodes too.
    void SetWorkingScanList(const WorkingScanList* working) { m_working = working; }

    // The check that OK and Apply run first: false keeps the window open on this page.
    bool Validate();
    // The MAC id a spin step of delta leads to from position.
    int StepAddress(int position, int delta) const;

    QLineEdit* nameField() const { return m_name; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    MacSpinBox* addressField() const { return m_address; }

protected:
    void OnInitDialog() override;

private:
    // 1 where another node of the network holds that MAC id, as the network stands now.
    std::array<int, 64> UsedMacs() const;
    // Changes the node's MAC id as a confirmed change does; false when the device refused it.
    bool ChangeMacId(int address);
    // Shows why the address is refused (the table's text, or one filled in) and puts the focus on it.
    void Refuse(int textId, const QString& text = {});

    PropertyEnvironment& m_env;
    CConfigNode* m_node = nullptr;
    const WorkingScanList* m_working = nullptr;

    QLabel* m_icon = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_description = nullptr;
    MacSpinBox* m_address = nullptr;
    QLineEdit* m_manufacturer = nullptr;
    QLineEdit* m_type = nullptr;
    QLineEdit* m_device = nullptr;
    QLineEdit* m_catalog = nullptr;
    QLineEdit* m_version = nullptr;
};
