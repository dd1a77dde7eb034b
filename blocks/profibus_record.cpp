#include "profibus_record.h"

bool InitialiseProfibusRecord(tagPROFIBUS& record)
{
    if (record.valid != 0)
        return false;
    record.valid = 1;
    // std::string values: assigning through a char pointer trips a false -Wrestrict of GCC 12.
    record.inputBytes = std::string("0");
    record.outputBytes = std::string("0");
    record.blocks.Reset();
    record.blocks.bHasBlocks = 0;
    record.blocks.nEditInputBlock = 0;
    record.blocks.nEditOutputBlock = 0;
    return true;
}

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
