// The view's side of the mapped addresses and of the spreadsheet report: runs the plain code on
// the live configuration, shows what it returns, and keeps the changed flag and the tree in step.
#include "modbus_config_view.h"

#include "halvex/texts.h"
#include "report.h"
#include "halvex/config/mapping.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

int CModbusConfigView::CheckCosOnlyNodes()
{
    QString message;
    const int listed = ::CheckCosOnlyNodes(m_live.config, &message);
    if (listed != 0)
        plat::MessageBox(message);
    return listed;
}

bool CModbusConfigView::OnUpdateRecalculate() const
{
    return m_live.config.role == plat::TextBytes(halvex::texts::kDeviceNetScanner);  // "DeviceNet Scanner"
}

void CModbusConfigView::OnDocumentOutput()
{
    // The report shows the packed addresses whether or not they fit.
    bool changed = false;
    m_doc.RecalculateMappedAddresses(&changed);
    if (changed)
        RebuildTree();  // a command page on screen would show the old addresses otherwise

    const QString path = plat::AskSaveFile(QStringLiteral("Excel File(*.xlsx)"), QStringLiteral("xlsx"), {}, this);
    if (path.isEmpty())
        return;
    const QString error = WriteReportWorkbook(path, m_live.fieldbus, m_live.config, m_doc.ProfinetBlocks());
    if (!error.isEmpty()) {
        plat::MessageBox(QStringLiteral("The workbook could not be saved as\n%1\n\n%2").arg(path, error),
                         plat::Buttons::Ok, plat::Icon::Warning);
        return;
    }
    plat::OpenExternal(path);
    plat::MessageBox(QStringLiteral("Successfully saved!"));
}
