// The Recalculate Mapped Address and Document Output commands run from the main window as a user
// would, with a script answering the message boxes and the save dialog.
#include "chg_fixtures.h"
#include "support/files.h"
#include "support/scripted_prompts.h"

#include "halvex/app/commands.h"
#include "halvex/app/main_frame.h"
#include "halvex/app/modbus_config_app.h"
#include "halvex/app/modbus_config_doc.h"
#include "halvex/texts.h"
#include "halvex/ui/modbus_config_view.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using Setup = std::function<void(CModbusConfigView*)>;
// Registers the callback type so QTest data columns can carry it.
Q_DECLARE_METATYPE(Setup)

namespace {

void addCommand(CONFIG& c, const char* node, const char* type, const char* count, int nodeIndex)
{
    // Takes the next slot past the count and resets it first, so nothing left from an earlier
    // command survives. commandCount must be below capacity.
    INSTRUCTION& i = c.commands[size_t(c.commandCount++)];
    i = INSTRUCTION{};
    i.nodeAddress = node;
    i.type = type;
    i.byteCount = count;
    i.mappingAddress = "0";
    i.byteSwap = "No swap";
    i.nodeIndex = nodeIndex;
}

QStringList addresses(CModbusConfigView* v)
{
    QStringList out;
    for (int j = 0; j < v->config().commandCount; ++j)
        out.append(QString::fromLatin1(v->config().commands[size_t(j)].mappingAddress));
    return out;
}

// The filled scanner fixture (node 5: poll input 8, poll output 4; node 12: COS input 2, COS
// output 4) with a poll input of 6 bytes added to node 12, so that no node has COS commands only,
// and the COS input's address out of place.
void unpacked(CModbusConfigView* v)
{
    // This becomes command 4. Packed, the inputs are 0 (8 bytes), 8 (2 bytes) and 10 (6 bytes),
    // and the outputs are 0 and 4.
    addCommand(v->config(), "12", "3", "6", 2);
    // Moving the COS input away from 8 gives the recalculation something to change.
    v->config().commands[2].mappingAddress = "99";
    // Exactly 8 + 2 + 6 input bytes, so the packed inputs fit.
    v->fieldbus().inputBytes = "16";
    v->RebuildTree();
}

}  // namespace

class TestMappingCommands : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Starts the program on the filled scanner configuration.
    std::unique_ptr<CModbusConfigApp> start(const QByteArray& file = FilledScannerFile())
    {
        // Writes the configuration into the temporary directory and starts the program on it.
        // Either failure returns null, which the callers' QVERIFY catches.
        const QString path = m_dir.filePath(QStringLiteral("plant.chg"));
        if (!writeFile(path, file))
            return nullptr;
        auto app = std::make_unique<CModbusConfigApp>();
        if (!app->InitInstance({path}))
            return nullptr;
        // Clears the flag so IsModified afterwards reflects only the command under test.
        app->document()->SetModifiedFlag(false);
        return app;
    }

private slots:
    void recalculate_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("messages");  // ids, or the text of a literal message
        QTest::addColumn<QStringList>("expected");  // mapping addresses afterwards
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("rebuilt");  // the tree was rebuilt (its Ethernet root selected)

        // The message id that every row reaching the question expects first.
        const QString confirm = QStringLiteral("61568");
        // Commands 2 and 4 are rewritten to 8 and 10, the document is marked modified, and the
        // tree is rebuilt.
        QTest::newRow("packs and marks the change")
            << Setup(unpacked) << QList<int>{} << QStringList{confirm}
            << QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("8"), QStringLiteral("4"),
                           QStringLiteral("10")}
            << true << true;
        // The addresses are already packed, so the document stays unmodified, but the tree is
        // still rebuilt.
        QTest::newRow("packed already: no change")
            << Setup([](CModbusConfigView* v) {
                   unpacked(v);
                   v->config().commands[2].mappingAddress = "8";
                   v->config().commands[4].mappingAddress = "10";
               })
            << QList<int>{} << QStringList{confirm}
            << QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("8"), QStringLiteral("4"),
                           QStringLiteral("10")}
            << false << true;
        // Answering the first message with IDCANCEL leaves address 99 and command 4's "0", with no
        // rebuild.
        QTest::newRow("cancel changes nothing")
            << Setup(unpacked) << QList<int>{plat::IDCANCEL} << QStringList{confirm}
            << QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("99"), QStringLiteral("4"),
                           QStringLiteral("0")}
            << false << false;
        // An empty count on command 1 brings a second message, and the addresses are left as they
        // were.
        QTest::newRow("empty byte count changes nothing")
            << Setup([](CModbusConfigView* v) {
                   unpacked(v);
                   v->config().commands[1].byteCount = "";
               })
            << QList<int>{} << QStringList{confirm, QStringLiteral("61569")}
            << QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("99"), QStringLiteral("4"),
                           QStringLiteral("0")}
            << false << false;
        // "-1" is unset like an empty count and stops the command the same way.
        QTest::newRow("unset byte count changes nothing")
            << Setup([](CModbusConfigView* v) {
                   unpacked(v);
                   v->config().commands[4].byteCount = "-1";
               })
            << QList<int>{} << QStringList{confirm, QStringLiteral("61569")}
            << QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("99"), QStringLiteral("4"),
                           QStringLiteral("0")}
            << false << false;
        // 8 + 2 + 6 input bytes in an area of 15: reported, and the addresses are rewritten all the same.
        QTest::newRow("out of range is reported")
            << Setup([](CModbusConfigView* v) {
                   unpacked(v);
                   // 16 input bytes against 15. The message is shown, yet the rewrite and the
                   // modified flag still happen.
                   v->fieldbus().inputBytes = "15";
                   v->RebuildTree();
               })
            << QList<int>{} << QStringList{confirm, QStringLiteral("61570")}
            << QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("8"), QStringLiteral("4"),
                           QStringLiteral("10")}
            << true << true;
        // Both nodes hold COS commands only: the command stops before it asks.
        QTest::newRow("nodes with COS commands only")
            << Setup([](CModbusConfigView* v) {
                   // Retyping node 5's poll commands to COS (15, 16) leaves both nodes with COS
                   // commands only. Without unpacked there are four commands. The literal message
                   // has no id and is compared as text.
                   v->config().commands[0].type = "15";
                   v->config().commands[1].type = "16";
                   v->config().commands[2].mappingAddress = "99";
               })
            << QList<int>{}
            << QStringList{QStringLiteral("The gateway does not support configuring only COS command entries under "
                                          "a single node. \r\nAdd a POLL command entry at the following node:5,12")}
            << QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("99"), QStringLiteral("4")}
            << false << false;
    }

    void recalculate()
    {
        QFETCH(Setup, setup);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, expected);
        QFETCH(bool, modified);
        QFETCH(bool, rebuilt);

        ScriptedPrompts prompts;
        auto app = start();
        QVERIFY(app);
        CModbusConfigView* v = app->mainFrame()->view();
        setup(v);
        // Show a command page, as a user who looks at an address would.
        v->tree()->setCurrentItem(v->deviceNetRoot()->child(1)->child(0));
        // Answers must be queued before the command runs. Rows with none go on past the question.
        for (int a : answers)
            prompts.messageAnswers.push_back(a);
        QVERIFY(app->mainFrame()->runCommand(cmd::RecalculateMappedAddress));

        QStringList shown;
        for (const AskedMessage& m : prompts.messages)
            shown.append(m.id ? QString::number(m.id) : m.text);
        QCOMPARE(shown, messages);
        // The buttons are checked only when the question came first. The COS-only row shows
        // another message first.
        if (!prompts.messages.isEmpty() && prompts.messages.first().id == halvex::texts::kRecalculateMappingQuestion)
            QCOMPARE(prompts.messages.first().buttons, plat::Buttons::OkCancel);
        QCOMPARE(addresses(v), expected);
        QCOMPARE(app->document()->IsModified(), modified);
        QCOMPARE(v->tree()->currentItem() == v->ethernetRoot(), rebuilt);
    }

    void recalculateOnlyInTheScannerRole()
    {
        ScriptedPrompts prompts;
        auto app = start(AdapterFile());
        QVERIFY(app);
        // In the adapter role the command does not run, its action is disabled, and no message
        // appears.
        QVERIFY(!app->mainFrame()->runCommand(cmd::RecalculateMappedAddress));
        QVERIFY(!app->mainFrame()->action(cmd::RecalculateMappedAddress)->isEnabled());
        QVERIFY(prompts.messages.isEmpty());

        auto scanner = start();
        QVERIFY(scanner);
        // The action's enabled state is refreshed before it is read.
        scanner->mainFrame()->updateCommandUi();
        QVERIFY(scanner->mainFrame()->action(cmd::RecalculateMappedAddress)->isEnabled());
    }

    void documentOutputWritesOpensAndReports()
    {
        ScriptedPrompts prompts;
        auto app = start();
        QVERIFY(app);
        CModbusConfigView* v = app->mainFrame()->view();
        unpacked(v);
        // A name without extension gets ".xlsx".
        prompts.fileAnswers.push_back(m_dir.filePath(QStringLiteral("plant")));
        QVERIFY(app->mainFrame()->runCommand(cmd::DocumentOutput));
        const QString saved = m_dir.filePath(QStringLiteral("plant.xlsx"));
        QCOMPARE(prompts.fileFilters, QStringList{QStringLiteral("Excel File(*.xlsx)")});
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Successfully saved!")});
        QCOMPARE(prompts.opened, QStringList{saved});
        // An .xlsx workbook is a ZIP archive, so the file starts with "PK".
        QCOMPARE(readFile(saved).left(2), QByteArray("PK"));
        // The report carries the packed addresses, and they are a change to save.
        QCOMPARE(addresses(v).value(2), QStringLiteral("8"));
        QVERIFY(app->document()->IsModified());
    }

    void documentOutputCancelledWritesNothing()
    {
        ScriptedPrompts prompts;
        auto app = start();
        QVERIFY(app);
        const QStringList before = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        // No file answer is queued, so the dialog is cancelled. The file listing, hidden files
        // included, must stay the same.
        QVERIFY(app->mainFrame()->runCommand(cmd::DocumentOutput));
        QCOMPARE(prompts.fileFilters.size(), 1);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(prompts.opened.isEmpty());
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), before);
        // The fixture's addresses were packed already.
        QVERIFY(!app->document()->IsModified());
    }

    void documentOutputFailureIsReportedAndOpensNothing()
    {
        ScriptedPrompts prompts;
        auto app = start();
        QVERIFY(app);
        // The "gone" subdirectory does not exist, so the save fails. The report names the path,
        // nothing is opened, and no file is left.
        const QString path = m_dir.filePath(QStringLiteral("gone/report.xlsx"));
        prompts.fileAnswers.push_back(path);
        QVERIFY(app->mainFrame()->runCommand(cmd::DocumentOutput));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages.first().text.startsWith(QStringLiteral("The workbook could not be saved as\n") + path));
        QVERIFY(prompts.opened.isEmpty());
        QVERIFY(!QFile::exists(path));
    }
};

// Generates main() to run the slots above, each of which starts its own program instance.
QTEST_MAIN(TestMappingCommands)
#include "test_mapping_commands.moc"
