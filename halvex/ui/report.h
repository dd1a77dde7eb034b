// The spreadsheet report of a configuration: a workbook of eight sheets (Ethernet settings, PROFINET
// data blocks, DeviceNet scanner or adapter settings and the four command lists). Every value is a
// text cell. The workbook carries its own headings and column widths, so no template file is needed.
#pragma once

#include "halvex/config/records.h"

#include <QString>

#include <map>
#include <utility>
#include <vector>

struct ReportSheet {
    QString name;
    // Cell texts by (row, column), both counted from 1.
    std::map<std::pair<int, int>, QString> cells;
    // Column widths in characters, column 1 first.
    std::vector<double> columnWidths;
};

// The sheets in workbook order: "Ethernet", "PROFINET module", "DeviceNet", "DNET POLL INPUT",
// "DNET POLL OUTPUT", "DNET COS INPUT", "DNET COS OUTPUT", "DeviceNetSlave". Each holds its
// headings; the values go into the sheets that the role and the data blocks call for.
std::vector<ReportSheet> BuildReportSheets(const FIELDBUS& fieldbus, const CONFIG& config,
                                           const ProfinetBlockTable& blocks);

// Writes the sheets as an .xlsx workbook. The file is made under a temporary name in the target's
// folder and renamed over the target only when complete, so a failure leaves nothing half-written
// under the chosen name (and an older file there unharmed). Returns an empty text on success,
// otherwise what went wrong.
QString WriteReportWorkbook(const QString& path, const std::vector<ReportSheet>& sheets);

// Both steps: the report of a configuration, written to path.
QString WriteReportWorkbook(const QString& path, const FIELDBUS& fieldbus, const CONFIG& config,
                            const ProfinetBlockTable& blocks);
