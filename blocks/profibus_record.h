// Where Druvon binds the data-block dialog: the PROFINET record of a gateway node (tagPROFIBUS,
// shared with the link library). The record keeps its byte totals as raw std::string; the dialogs
// edit them as QByteArray, so a binding holds copies for one run of a dialog and writes them back.
#pragma once

#include "block_table_ops.h"

#include "records/gateway_settings.h"

#include <QByteArray>

// The dialogs' view of a node's record for one run: the table is the record's own, the totals are
// copies that go back into the record when the binding ends (or at commit()).
class ProfibusRecordBinding {
public:
    explicit ProfibusRecordBinding(tagPROFIBUS& record);
    ~ProfibusRecordBinding() { commit(); }
    ProfibusRecordBinding(const ProfibusRecordBinding&) = delete;
    ProfibusRecordBinding& operator=(const ProfibusRecordBinding&) = delete;

    ProfinetBlockBinding binding() { return {&m_record.blocks, &m_input, &m_output}; }
    // Writes the totals as the dialog left them into the record.
    void commit();

private:
    tagPROFIBUS& m_record;
    QByteArray m_input;
    QByteArray m_output;
};
