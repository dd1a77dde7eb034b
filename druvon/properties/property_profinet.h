// The "PROFINET Parameter" page of a gateway that carries the PROFINET side: its address settings
// and the byte totals of its PROFINET data blocks, all read-only here, and "Configue", which opens
// the data-block dialog on the gateway's record.
#pragma once

#include "druvon/forms/page_form.h"
#include "property_environment.h"

class CPropertyProfibus : public PropertyPage {
    Q_OBJECT
public:
    explicit CPropertyProfibus(QWidget* parent = nullptr);

    void SetNode(CConfigNode* node) { m_node = node; }

    // Runs the data-block dialog on the node's record, then shows the totals again.
    void OnConfigure();
    // Writes the address fields into the record (the dialog wrote the blocks and totals).
    void Store();

protected:
    void OnInitDialog() override;

private:
    void ShowTotals();

    CConfigNode* m_node = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_mask = nullptr;
    QLineEdit* m_gateway = nullptr;
    QLineEdit* m_dns1 = nullptr;
    QLineEdit* m_dns2 = nullptr;
    QLineEdit* m_inputBytes = nullptr;
    QLineEdit* m_outputBytes = nullptr;
};
