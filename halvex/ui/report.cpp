/*
 * Builds the spreadsheet report of a configuration as in-memory sheets, then writes them with
 * libxlsxwriter. BuildReportSheets starts from blankWorkbook's headings and widths, and each write
 * helper fills one sheet from the FIELDBUS, CONFIG or block table. Which helpers run depends on
 * the scanner role and the byte totals. WriteReportWorkbook turns each sheet's cell map into
 * string cells, with row 1 in bold, through a temporary file that is committed only after
 * workbook_close succeeds. The first failure stops the writing and comes back as text; an empty
 * text means success.
 */
#include "report.h"

#include "halvex/config/live_config.h"
#include "halvex/texts.h"
#include "platform/core/safe_file.h"
#include "platform/core/texts.h"

#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

// A spreadsheet cell holds at most this many characters; a longer text is cut there.
constexpr int kCellTextMax = 32767;

// Positions of the sheets in the vector blankWorkbook returns, which is also the workbook order;
// kSheetCount sizes that vector.
enum SheetIndex {
    kEthernet,
    kProfinetModule,
    kDeviceNet,
    kPollInput,
    kPollOutput,
    kCosInput,
    kCosOutput,
    kDeviceNetSlave,
    kSheetCount
};

// Turns a stored raw text into a QString for a cell.
QString raw(const Text& t) { return plat::FromRaw(t); }

// Row and column count from 1; a later put to the same cell replaces the earlier text.
void put(ReportSheet& sheet, int row, int col, const QString& text) { sheet.cells[{row, col}] = text; }

// Fills consecutive columns of one row from firstCol; for example, firstCol 2 with three texts
// fills columns 2, 3 and 4.
void putRow(ReportSheet& sheet, int row, int firstCol, std::initializer_list<QString> texts)
{
    int col = firstCol;
    for (const QString& t : texts)
        put(sheet, row, col++, t);
}

// What a template workbook would hold: the eight sheets, the headings of their first row and
// column widths wide enough for them.
std::vector<ReportSheet> blankWorkbook()
{
    // The Ethernet sheet gets no headings here; writeEthernet writes its row 1.
    std::vector<ReportSheet> s(kSheetCount);
    s[kEthernet].name = plat::Text(halvex::texts::kEthernetSheet);
    s[kEthernet].columnWidths = {16, 18, 16, 16, 18, 16, 16, 23, 23};

    s[kProfinetModule].name = plat::Text(halvex::texts::kProfinetModuleSheet);
    putRow(s[kProfinetModule], 1, 1,
           {QStringLiteral("Slot Number"), QStringLiteral("Module"), QStringLiteral("I address"),
            QStringLiteral("Q address")});
    s[kProfinetModule].columnWidths = {13, 24, 12, 12};

    s[kDeviceNet].name = QStringLiteral("DeviceNet");
    putRow(s[kDeviceNet], 1, 1,
           {QStringLiteral("Select Protocol"), QStringLiteral("DeviceNet Baud Rate"),
            QStringLiteral("DeviceNet Node Address"), QStringLiteral("Explicit Packet Timeout"),
            QStringLiteral("Network Input Timeout Clear Time"), QStringLiteral("I/O Scan Time Period"),
            QStringLiteral("Input Data Clear/Hold"), QStringLiteral("Command Resend"),
            QStringLiteral("DNET POLL INPUT commands"), QStringLiteral("DNET POLL OUTPUT commands"),
            QStringLiteral("DNET COS INPUT commands"), QStringLiteral("DNET COS OUTPUT commands")});
    s[kDeviceNet].columnWidths = {16, 21, 24, 24, 33, 22, 22, 17, 27, 28, 26, 27};

    // k indexes both this list and the sheets from kPollInput on, so this order must match the
    // enum.
    const char* commandSheets[] = {"DNET POLL INPUT", "DNET POLL OUTPUT", "DNET COS INPUT", "DNET COS OUTPUT"};
    for (int k = 0; k < 4; ++k) {
        ReportSheet& sheet = s[size_t(kPollInput + k)];
        sheet.name = QString::fromLatin1(commandSheets[k]);
        putRow(sheet, 1, 1,
               {QStringLiteral("Slave Address (0 to 63)"), QStringLiteral("Number of Bytes"),
                QStringLiteral("Mapping Address")});
        // Columns 4 and 5 get their headings from writeCommands, not from here.
        sheet.columnWidths = {24, 17, 17, 36, 16};
    }

    s[kDeviceNetSlave].name = QStringLiteral("DeviceNetSlave");
    putRow(s[kDeviceNetSlave], 1, 1,
           {QStringLiteral("DeviceNet Address (0 to 63)"), QStringLiteral("DeviceNet Baud Rate"),
            QStringLiteral("DeviceNet Input Bytes"), QStringLiteral("DeviceNet Output Bytes"),
            QStringLiteral("Input Data Clear/Hold"), QStringLiteral("Byte Swapping")});
    s[kDeviceNetSlave].columnWidths = {28, 21, 22, 23, 22, 16};
    return s;
}

void writeEthernet(ReportSheet& sheet, const FIELDBUS& f)
{
    // Row 1 headings and row 2 values line up column for column; the protocol value is always the
    // literal PROFINET.
    putRow(sheet, 1, 1,
           {plat::Text(halvex::texts::kRowSelectProtocol), plat::Text(halvex::texts::kRowAssignIpMode), plat::Text(halvex::texts::kIpAddress), plat::Text(halvex::texts::kSubnetMask), plat::Text(halvex::texts::kRowGatewayAddress),
            QStringLiteral("DNS1"), QStringLiteral("DNS2"), plat::Text(halvex::texts::kRowInputBytes), plat::Text(halvex::texts::kRowOutputBytes)});
    putRow(sheet, 2, 1,
           {QStringLiteral("PROFINET"), raw(f.ipMode), raw(f.ipAddress), raw(f.subnetMask), raw(f.gateway),
            raw(f.dns1), raw(f.dns2), raw(f.inputBytes), raw(f.outputBytes)});
}

// One row per slot; the input and the output block tables are read in slot order, each through a
// position that moves on only for a slot that uses its direction.
void writeProfinetModules(ReportSheet& sheet, const ProfinetBlockTable& b)
{
    // The slot count is clamped to the table size before SlotModuleType is indexed.
    constexpr int kEntries = ProfinetBlockTable::kEntries;
    const int slotRows = std::min(b.nSlotCount, kEntries);
    int in = 0, out = 0;
    // Slot 0 is never written, and slot s goes to row s + 1. For example, slots 1 to 3 of kinds
    // input, unused and output give rows 2 and 4: in moves to 1 after slot 1, and slot 3 reads
    // output entry 0.
    for (int s = 1; s < slotRows; ++s) {
        const int kind = b.SlotModuleType[size_t(s)];
        const bool usesIn = ProfinetBlockTable::KindUsesInput(kind);
        const bool usesOut = ProfinetBlockTable::KindUsesOutput(kind);
        // A slot using neither direction leaves its row empty and moves neither position.
        if (!usesIn && !usesOut)
            continue;
        // A table from a damaged file may name more blocks than the tables hold.
        if ((usesIn && in >= kEntries) || (usesOut && out >= kEntries))
            break;
        const int row = s + 1;
        put(sheet, row, 1, QString::number(s));
        // An input-and-output slot names only the input block's size but shows both base
        // addresses.
        if (kind == kSlotInputOutput) {
            put(sheet, row, 2, QStringLiteral("input+output-%1byte").arg(b.InputBlockBytes[size_t(in)]));
            put(sheet, row, 3, QString::number(b.InputBlockBase[size_t(in)]));
            put(sheet, row, 4, QString::number(b.OutputBlockBase[size_t(out)]));
        } else if (kind == kSlotInput) {
            put(sheet, row, 2, QStringLiteral("input-%1byte").arg(b.InputBlockBytes[size_t(in)]));
            put(sheet, row, 3, QString::number(b.InputBlockBase[size_t(in)]));
        } else {
            // Every other kind that reaches here is written as an output slot.
            put(sheet, row, 2, QStringLiteral("output-%1byte").arg(b.OutputBlockBytes[size_t(out)]));
            put(sheet, row, 4, QString::number(b.OutputBlockBase[size_t(out)]));
        }
        in += usesIn;
        out += usesOut;
    }
}

void writeScanner(ReportSheet& sheet, const CONFIG& c)
{
    const ScannerSettings& s = c.scanner;
    // The counts follow the order of types, which matches the four command-count headings of the
    // DeviceNet sheet.
    std::array<int, 4> counts{};
    const std::array<const char*, 4> types{kTypePollInput, kTypePollOutput, kTypeCosInput, kTypeCosOutput};
    for (int j = 0; j < c.commandsInUse(); ++j)
        for (size_t k = 0; k < types.size(); ++k)
            counts[k] += c.commands[size_t(j)].type == types[k];
    // Row 2 starts at column 2, so Select Protocol stays empty; the settings then fill columns 2
    // to 8 in heading order, and the four counts fill 9 to 12.
    putRow(sheet, 2, 2,
           {raw(s.baudRate), raw(s.nodeAddress), raw(s.explicitTimeout), raw(s.inputTimeoutClear),
            raw(s.scanPeriod), raw(s.clearHold), raw(s.commandResend), QString::number(counts[0]),
            QString::number(counts[1]), QString::number(counts[2]), QString::number(counts[3])});
}

void writeCommands(ReportSheet& sheet, const CONFIG& c, const char* type)
{
    // Adds two headings beside the three that blankWorkbook put in columns 1 to 3.
    put(sheet, 1, 4, plat::Text(halvex::texts::kMnemonicDescription));
    put(sheet, 1, 5, plat::Text(halvex::texts::kByteSwap));
    // Matching commands go on consecutive rows from 2 in configuration order; the third command of
    // this type lands on row 4 whatever its index.
    int row = 2;
    for (int j = 0; j < c.commandsInUse(); ++j) {
        const INSTRUCTION& i = c.commands[size_t(j)];
        if (i.type != type)
            continue;
        putRow(sheet, row++, 1,
               {raw(i.nodeAddress), raw(i.byteCount), raw(i.mappingAddress), raw(i.mnemonic), raw(i.byteSwap)});
    }
}

// The adapter values fill row 2, columns 1 to 6, in the order of the DeviceNetSlave headings.
void writeAdapter(ReportSheet& sheet, const AdapterSettings& a)
{
    putRow(sheet, 2, 1,
           {raw(a.address), raw(a.baudRate), raw(a.inputBytes), raw(a.outputBytes), raw(a.clearHold),
            raw(a.byteSwap)});
}

// Names the step that failed, followed by the library's own description of the error.
QString libraryError(const char* what, lxw_error e)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLatin1(lxw_strerror(e)));
}

// The error of a workbook's close, which writes the file. Where the system refused a write or an
// open (a full disk, a file-size limit, a missing folder), errno tells why, and the user reads
// the system's reason as the other saves say it, not the zip writer's code for "see errno".
QString closeError(lxw_error e, int err)
{
    // Only these file and zip failures look at errno; any other code, or an errno of 0, falls back
    // to the library's text.
    switch (e) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
        if (err != 0)
            return QStringLiteral("write: %1").arg(QString::fromLocal8Bit(std::strerror(err)));
        break;
    default: break;
    }
    return libraryError("write", e);
}

}  // namespace

// Every sheet comes back with its headings, even one that receives no values.
std::vector<ReportSheet> BuildReportSheets(const FIELDBUS& fieldbus, const CONFIG& config,
                                           const ProfinetBlockTable& blocks)
{
    LoadHalvexTexts();
    std::vector<ReportSheet> sheets = blankWorkbook();
    writeEthernet(sheets[kEthernet], fieldbus);
    // The PROFINET sheet gets values only when either byte total is at least 1 and the table has
    // slots. For example, input 0 and output 16 with 4 slots qualifies, but both totals 0 does
    // not.
    if ((plat::NumberOfText(fieldbus.inputBytes) >= 1 || plat::NumberOfText(fieldbus.outputBytes) >= 1)
        && blocks.nSlotCount > 0)
        writeProfinetModules(sheets[kProfinetModule], blocks);
    // The role picks the settings sheet: scanner settings for the scanner role, adapter settings
    // for any other role. The four command sheets are filled either way.
    const bool scanner = config.role == plat::TextBytes(halvex::texts::kDeviceNetScanner);  // "DeviceNet Scanner"
    if (scanner)
        writeScanner(sheets[kDeviceNet], config);
    writeCommands(sheets[kPollInput], config, kTypePollInput);
    writeCommands(sheets[kPollOutput], config, kTypePollOutput);
    writeCommands(sheets[kCosInput], config, kTypeCosInput);
    writeCommands(sheets[kCosOutput], config, kTypeCosOutput);
    if (!scanner)
        writeAdapter(sheets[kDeviceNetSlave], config.adapter);
    return sheets;
}

QString WriteReportWorkbook(const QString& path, const std::vector<ReportSheet>& sheets)
{
    // The workbook is written to a temporary path; nothing reaches path until commit succeeds.
    plat::TempFileForTarget file(path, plat::SaveTarget::UsersFile);
    // encodeName gives the file-system byte encoding that the library's C open expects.
    const QByteArray tempName = QFile::encodeName(file.tempPath());
    lxw_workbook* wb = workbook_new(tempName.constData());
    // A workbook that could not be created is reported before anything is written.
    if (!wb)
        return QStringLiteral("The workbook could not be created.");

    QString error;
    // One bold format serves every row-1 cell; if it cannot be made, headings are passed a null
    // format and written plain.
    lxw_format* heading = workbook_add_format(wb);
    if (heading)
        format_set_bold(heading);
    for (const ReportSheet& sheet : sheets) {
        const QByteArray name = sheet.name.toUtf8();
        // Sheet names go to the library as UTF-8; a refused name ends the writing with an error
        // naming the sheet.
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
        if (!ws) {
            error = QStringLiteral("The sheet \"%1\" could not be added.").arg(sheet.name);
            break;
        }
        // The library's column index is 0-based, while widths start with column 1; the loop stops
        // at the first error.
        for (size_t c = 0; c < sheet.columnWidths.size() && error.isEmpty(); ++c) {
            const lxw_error e = worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheet.columnWidths[c], nullptr);
            if (e != LXW_NO_ERROR)
                error = libraryError("column width", e);
        }
        // The map runs in (row, column) order, so cells go out row by row, and positions become
        // 0-based: cell (1, 2) is written at row 0, column 1.
        for (const auto& [at, text] : sheet.cells) {
            if (!error.isEmpty())
                break;
            // The text is cut to the cell limit in characters before it is converted to UTF-8.
            const QByteArray utf8 = text.left(kCellTextMax).toUtf8();
            // Always a text cell, whatever the text looks like: a value is never read as a
            // number or a formula.
            const lxw_error e = worksheet_write_string(ws, lxw_row_t(at.first - 1), lxw_col_t(at.second - 1),
                                                       utf8.constData(), at.first == 1 ? heading : nullptr);
            if (e != LXW_NO_ERROR)
                error = libraryError("cell", e);
        }
        if (!error.isEmpty())
            break;
    }
    // Closing writes the file; it also frees the workbook when something above failed.
    errno = 0;
    // errno is cleared just before the close and read right after it, so closeError sees only what
    // the close set.
    const lxw_error closed = workbook_close(wb);
    const int closeErrno = errno;
    // An error from the sheets above wins over the close's own result.
    if (!error.isEmpty())
        return error;
    if (closed != LXW_NO_ERROR)
        return closeError(closed, closeErrno);
    // The temporary file is committed only after a successful close; on failure, commit puts its
    // reason in error.
    if (!file.commit(&error))
        return error;
    return {};
}

QString WriteReportWorkbook(const QString& path, const FIELDBUS& fieldbus, const CONFIG& config,
                            const ProfinetBlockTable& blocks)
{
    return WriteReportWorkbook(path, BuildReportSheets(fieldbus, config, blocks));
}
