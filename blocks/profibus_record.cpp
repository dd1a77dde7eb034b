/*
 * Copies the record's std::string totals into QByteArrays on construction; commit() writes them
 * back, so edits reach the record only there.
 */
#include "profibus_record.h"

ProfibusRecordBinding::ProfibusRecordBinding(tagPROFIBUS& record)
    : m_record(record),
      m_input(QByteArray::fromStdString(record.inputBytes)),
      m_output(QByteArray::fromStdString(record.outputBytes))
{
}

void ProfibusRecordBinding::commit()
{
    m_record.inputBytes = m_input.toStdString();
    m_record.outputBytes = m_output.toStdString();
}
