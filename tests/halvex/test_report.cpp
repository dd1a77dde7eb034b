// The spreadsheet report written and read back: a scanner configuration with commands of all four
// types and data blocks, and an adapter configuration. The workbook is read by a small script
// (python3's zipfile and XML reader), independently of the library that wrote it; every cell is
// compared by its coordinates and must be a text cell.
#include "chg_fixtures.h"
#include "document_fixtures.h"
#include "support/files.h"

#include "blocks/block_table_ops.h"
#include "halvex/config/chg_file.h"
#include "halvex/config/live_config.h"
#include "halvex/config/mapping.h"
#include "halvex/ui/report.h"
#include "platform/core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

void addCommand(CONFIG& c, const char* node, const char* type, const char* count, const char* mnemonic,
                const char* swap)
{
    INSTRUCTION& i = c.commands[size_t(c.commandCount++)];
    i = INSTRUCTION{};
    i.nodeAddress = node;
    i.type = type;
    i.byteCount = count;
    i.mnemonic = mnemonic;
    i.byteSwap = swap;
    i.nodeIndex = 1;
}

// The workbook as the reading script saw it.
struct Workbook {
    QStringList sheets;
    QJsonObject cells;   // sheet -> cell reference -> {type, text}
    QJsonObject widths;  // sheet -> column number -> width
};

std::optional<Workbook> readBack(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral(PYTHON3_EXECUTABLE), {QStringLiteral(READ_XLSX_SCRIPT), path});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "reading the workbook failed: " << p.readAllStandardError().toStdString();
        return std::nullopt;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Workbook w;
    for (const auto& s : o.value(QStringLiteral("sheets")).toArray())
        w.sheets.append(s.toString());
    w.cells = o.value(QStringLiteral("cells")).toObject();
    w.widths = o.value(QStringLiteral("widths")).toObject();
    return w;
}

QString cellRef(int row, int col)
{
    QString letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(row);
}

// Expected rows of a sheet: row number, then the texts from column 1; nullptr leaves a cell empty.
using Rows = std::map<int, std::vector<const char*>>;

void expectSheet(const Workbook& w, const QString& sheet, const Rows& rows)
{
    SCOPED_TRACE(sheet.toStdString());
    std::map<QString, QString> expected;
    for (const auto& [row, texts] : rows)
        for (size_t c = 0; c < texts.size(); ++c)
            if (texts[c])
                expected[cellRef(row, int(c) + 1)] = QString::fromUtf8(texts[c]);
    const QJsonObject cells = w.cells.value(sheet).toObject();
    std::map<QString, QString> actual;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QJsonObject cell = it.value().toObject();
        const QString type = cell.value(QStringLiteral("type")).toString();
        EXPECT_TRUE(type == QStringLiteral("s") || type == QStringLiteral("inlineStr"))
            << it.key().toStdString() << " is of type " << type.toStdString();
        actual[it.key()] = cell.value(QStringLiteral("text")).toString();
    }
    EXPECT_EQ(actual, expected);
}

const QStringList kSheetNames{QStringLiteral("Ethernet"),        QStringLiteral("PROFINET module"),
                              QStringLiteral("DeviceNet"),       QStringLiteral("DNET POLL INPUT"),
                              QStringLiteral("DNET POLL OUTPUT"), QStringLiteral("DNET COS INPUT"),
                              QStringLiteral("DNET COS OUTPUT"),  QStringLiteral("DeviceNetSlave")};

// Headings every workbook carries.
const std::vector<const char*> kEthernetHeadings{
    "Select Protocol", "Assign IP Mode", "IP Address", "Subnet Mask", "Gateway Address", "DNS1", "DNS2",
    "Number of Input Bytes", "Number of Output Bytes"};
const std::vector<const char*> kModuleHeadings{"Slot Number", "Module", "I address", "Q address"};
const std::vector<const char*> kScannerHeadings{
    "Select Protocol", "DeviceNet Baud Rate", "DeviceNet Node Address", "Explicit Packet Timeout",
    "Network Input Timeout Clear Time", "I/O Scan Time Period", "Input Data Clear/Hold", "Command Resend",
    "DNET POLL INPUT commands", "DNET POLL OUTPUT commands", "DNET COS INPUT commands", "DNET COS OUTPUT commands"};
const std::vector<const char*> kCommandHeadings{"Slave Address (0 to 63)", "Number of Bytes", "Mapping Address",
                                                "Mnemonic Description", "Byte Swap"};
const std::vector<const char*> kAdapterHeadings{"DeviceNet Address (0 to 63)", "DeviceNet Baud Rate",
                                                "DeviceNet Input Bytes", "DeviceNet Output Bytes",
                                                "Input Data Clear/Hold", "Byte Swapping"};

std::unique_ptr<DocumentConfig> scannerFixture()
{
    auto l = LoadAsDocument(FilledScannerFile());
    CONFIG& c = l->live.config;
    // A second poll input, with a text that looks like a formula, and a command of no known type.
    addCommand(c, "12", "3", "6", "=SUM(A1:A2)", "Two-byte swap");
    addCommand(c, "12", "7", "2", "stray", "No swap");
    RecalculateMappedAddresses(c, 24, 12);
    return l;
}

TEST(Report, ScannerConfiguration)
{
    const auto l = scannerFixture();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plant.xlsx"));
    ASSERT_EQ(WriteReportWorkbook(path, l->live.fieldbus, l->live.config, l->blocks), QString());
    const auto w = readBack(path);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->sheets, kSheetNames);
    expectSheet(*w, QStringLiteral("Ethernet"),
                {{1, kEthernetHeadings},
                 {2, {"PROFINET", "Manually Assign", "10.1.2.3", "255.255.0.0", "10.1.0.1", "8.8.8.8", "8.8.4.4",
                      "24", "12"}}});
    // Slots: input 8 bytes, input+output 4 bytes, output 8 bytes, input 12 bytes.
    expectSheet(*w, QStringLiteral("PROFINET module"),
                {{1, kModuleHeadings},
                 {2, {"1", "input-8byte", "256"}},
                 {3, {"2", "input+output-4byte", "264", "256"}},
                 {4, {"3", "output-8byte", nullptr, "260"}},
                 {5, {"4", "input-12byte", "268"}}});
    expectSheet(*w, QStringLiteral("DeviceNet"),
                {{1, kScannerHeadings}, {2, {nullptr, "500K", "0", "250", "20", "5", "Hold", "3", "2", "1", "1", "1"}}});
    // Mapping addresses as packed: inputs 8, 2, 6 bytes at 0, 8, 10; outputs 4, 4 bytes at 0, 4.
    expectSheet(*w, QStringLiteral("DNET POLL INPUT"),
                {{1, kCommandHeadings},
                 {2, {"5", "8", "0", "Temp \u00B0C", "No swap"}},
                 {3, {"12", "6", "10", "=SUM(A1:A2)", "Two-byte swap"}}});
    expectSheet(*w, QStringLiteral("DNET POLL OUTPUT"),
                {{1, kCommandHeadings}, {2, {"5", "4", "0", nullptr, "Two-byte swap"}}});
    expectSheet(*w, QStringLiteral("DNET COS INPUT"), {{1, kCommandHeadings}, {2, {"12", "2", "8", nullptr, "No swap"}}});
    expectSheet(*w, QStringLiteral("DNET COS OUTPUT"),
                {{1, kCommandHeadings}, {2, {"12", "4", "4", "Ventil", "Four-byte swap"}}});
    expectSheet(*w, QStringLiteral("DeviceNetSlave"), {{1, kAdapterHeadings}});
    // Every heading fits its column.
    for (const QString& sheet : kSheetNames) {
        const QJsonObject cells = w->cells.value(sheet).toObject();
        const QJsonObject widths = w->widths.value(sheet).toObject();
        for (int col = 1; col <= 12; ++col) {
            const QString heading = cells.value(cellRef(1, col)).toObject().value(QStringLiteral("text")).toString();
            if (!heading.isEmpty()) {
                EXPECT_GE(widths.value(QString::number(col)).toDouble(), heading.size())
                    << sheet.toStdString() << " column " << col;
            }
        }
    }
}

TEST(Report, AdapterConfiguration)
{
    auto l = LoadAsDocument(AdapterFile());
    CONFIG& c = l->live.config;
    // The command list stays in the adapter role and is reported.
    addCommand(c, "3", "16", "4", "kept", "No swap");
    // A block in the table but byte totals of 0: the module sheet keeps only its headings.
    QByteArray in = "0", out = "0";
    AddBlock(l->blocks, kSlotInput, 8, in, out);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("adapter.xlsx"));
    ASSERT_EQ(WriteReportWorkbook(path, l->live.fieldbus, c, l->blocks), QString());
    const auto w = readBack(path);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->sheets, kSheetNames);
    expectSheet(*w, QStringLiteral("Ethernet"),
                {{1, kEthernetHeadings},
                 {2, {"PROFINET", "DHCP", "192.168.0.10", "255.255.255.0", "192.168.0.1", "0.0.0.0", "0.0.0.0", "0",
                      "0"}}});
    expectSheet(*w, QStringLiteral("PROFINET module"), {{1, kModuleHeadings}});
    expectSheet(*w, QStringLiteral("DeviceNet"), {{1, kScannerHeadings}});
    expectSheet(*w, QStringLiteral("DNET POLL INPUT"), {{1, kCommandHeadings}});
    expectSheet(*w, QStringLiteral("DNET POLL OUTPUT"), {{1, kCommandHeadings}});
    expectSheet(*w, QStringLiteral("DNET COS INPUT"), {{1, kCommandHeadings}});
    expectSheet(*w, QStringLiteral("DNET COS OUTPUT"), {{1, kCommandHeadings}, {2, {"3", "4", nullptr, "kept", "No swap"}}});
    expectSheet(*w, QStringLiteral("DeviceNetSlave"),
                {{1, kAdapterHeadings}, {2, {"7", "500K", "16", "32", "Hold", "Two-byte swap"}}});
}

TEST(Report, TextsBeyondACellAreCutAndControlCharactersKeepTheFileReadable)
{
    auto l = LoadAsDocument(FilledScannerFile());
    l->live.config.commands[0].mnemonic = QByteArray(40000, 'x');
    l->live.config.commands[3].mnemonic = "tab\there\x01";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    ASSERT_EQ(WriteReportWorkbook(path, l->live.fieldbus, l->live.config, l->blocks), QString());
    const auto w = readBack(path);
    ASSERT_TRUE(w);
    const auto text = [&](const char* sheet, const char* ref) {
        return w->cells.value(QLatin1String(sheet)).toObject().value(QLatin1String(ref)).toObject().value(
            QStringLiteral("text")).toString();
    };
    EXPECT_EQ(text("DNET POLL INPUT", "D2"), QString(32767, QLatin1Char('x')));
    EXPECT_TRUE(text("DNET COS OUTPUT", "D2").startsWith(QStringLiteral("tab\there")));
}

// A write that fails says the system's reason, as the programs' other saves do, and costs nothing:
// no file is left where there was none, and an old file stays as it was.
struct FailedWrite {
    const char* name;
    bool folderMissing;  // the report goes to a folder that does not exist
    rlim_t sizeLimit;    // a file-size limit, as a shell's "ulimit -f" sets it (0 for none)
    const char* error;   // what the failure says
};

void PrintTo(const FailedWrite& c, std::ostream* os)
{
    *os << c.name;
}

class ReportWrite : public ::testing::TestWithParam<FailedWrite> {};

TEST_P(ReportWrite, AFailedWriteSaysWhyLeavesNoFileAndKeepsAnOldOne)
{
    const FailedWrite& c = GetParam();
    const auto l = scannerFixture();
    QTemporaryDir dir;
    const QString path = dir.filePath(c.folderMissing ? QStringLiteral("no/such/folder/report.xlsx")
                                                      : QStringLiteral("report.xlsx"));
    if (!c.folderMissing) {
        ASSERT_TRUE(writeFile(path, "old contents"));
    }
    QString error;
    {
        plat::LetWritesPastTheSizeLimitFail();  // as the program does at its start
        std::unique_ptr<FileSizeLimit> limit;
        if (c.sizeLimit > 0)
            limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
        error = WriteReportWorkbook(path, l->live.fieldbus, l->live.config, l->blocks);
    }
    EXPECT_EQ(error.toStdString(), c.error);
    if (c.folderMissing) {
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        return;
    }
    EXPECT_EQ(readFile(path), QByteArray("old contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.xlsx")});
}

INSTANTIATE_TEST_SUITE_P(
    Report, ReportWrite,
    ::testing::Values(FailedWrite{"aFolderThatDoesNotExist", true, 0, "write: No such file or directory"},
                      // Less than the workbook needs.
                      FailedWrite{"aFileSizeLimit", false, 2000, "write: File too large"}),
    [](const ::testing::TestParamInfo<FailedWrite>& info) { return std::string(info.param.name); });

}  // namespace
