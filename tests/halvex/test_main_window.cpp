// Halvex's main window driven headless: start-up with and without a file, the tool bar, New,
// Open, Save As, closing with each answer of the save prompt, the recent-file list, the about box.
#include "chg_fixtures.h"
#include "druvon/model/annotated_hex.h"  // network files as Druvon saves them
#include "support/files.h"
#include "support/obstructed_profile.h"
#include "support/scripted_prompts.h"
#include "support/hang_guard.h"

#include "halvex/app/about_dlg.h"
#include "halvex/app/commands.h"
#include "halvex/app/main_frame.h"
#include "halvex/app/modbus_config_app.h"
#include "halvex/app/modbus_config_doc.h"
#include "halvex/app/save_prompt.h"
#include "halvex/config/chg_file.h"
#include "halvex/texts.h"
#include "halvex/ui/modbus_config_view.h"
#include "platform/core/texts.h"
#include "platform/ui/flex_grid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

using halvex::CAboutDlg;
using halvex::CMainFrame;

namespace {

// Answers the save prompt by clicking one of its buttons.
// The name is kept by the handler: a caller's temporary text is gone by the time the prompt shows.
std::function<int(QDialog&)> clickInSavePrompt(const QString& button)
{
    // The handler receives every dialog the prompts intercept. It acts only on the save prompt and
    // hands -1 back for any other dialog without showing it.
    return [button](QDialog& d) {
        auto* prompt = qobject_cast<CDSave*>(&d);
        if (!prompt)
            return -1;
        // The button is looked up by its object name, so the names given in the test rows ("yes",
        // "no", "cancel") must match the prompt's children.
        QPushButton* b = d.findChild<QPushButton*>(button);
        // The click is posted with a zero timeout so that it runs once exec() below has started
        // the dialog's own event loop. A click sent before exec() would reach a dialog that is not
        // yet running. With the button as context object, the timer is dropped if the button is
        // destroyed first.
        QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
        // exec() returns the dialog's result for the clicked button, and the handler passes it on
        // as the prompt's answer.
        return d.exec();
    };
}

}  // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows of the test of the
// same name. m_home lives for the whole run and becomes HOME in initTestCase, so every profile and
// setting of every test lands below it.
class TestMainWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

    // Halvex's profile, below the test's configuration folder.
    static QString halvexProfile()
    {
        // The path is the generic configuration folder, then a folder named by kProfileKey, then
        // kAppName with ".conf". It resolves below m_home only because initTestCase points HOME
        // there and turns test mode on first.
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
               QLatin1String(kProfileKey) + u'/' + QLatin1String(kAppName) + QStringLiteral(".conf");
    }

    // For the profile's tests: a start, afterStart, a file opened (which adds it to the
    // recent-file list) and the exit.
    ProgramRunner runHalvex()
    {
        // The file path is captured by value, so every call of the returned runner rewrites the
        // same plant.chg with a fresh new configuration before starting.
        const QString file = m_home.filePath(QStringLiteral("plant.chg"));
        return [file](const std::function<void()>& afterStart) {
            ProgramRun run;
            // If the file cannot be written, the run comes back with its default fields and the
            // program is never started.
            if (!writeFile(file, NewConfigurationFile(1)))
                return run;
            ScriptedPrompts prompts;
            CModbusConfigApp app;
            // afterStart runs between InitInstance and the open. This lets the profile helpers
            // change the profile while the program is up, before the open adds to the recent-file
            // list.
            run.started = app.InitInstance({});
            afterStart();
            // OpenDocumentFile is called before started is read, so the file is opened even when
            // the start failed. started stays true only if both steps succeeded.
            run.started = app.OpenDocumentFile(file) && run.started;
            app.ExitInstance(0);
            // The list is counted after ExitInstance, so the count is the list as the exit left
            // it.
            run.recentFiles = int(app.recentFiles().files().size());
            run.messages = prompts.texts();
            return run;
        };
    }

private slots:
    // initTestCase runs once before every other slot. The order of its steps matters: HOME must be
    // set before anything asks for a standard location.
    void initTestCase()
    {
        // The user's home of this run: the profile lives below it.
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
        // Clearing these settings empties the recent-file list left by any earlier run.
        // recentFilesKeepFourAcrossRuns reads the same organisation and application names
        // directly.
        QSettings(QStringLiteral("Local AppWizard-Generated Applications"), QStringLiteral("DUZEVEDERevuzo")).clear();
    }

    // Starting without a file must show the default configuration of device model 1 and raise no
    // message at all.
    void startsWithANewConfiguration()
    {
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({}));
        CMainFrame* frame = app.mainFrame();
        // The window opens shrunk to the form: the view is the form's size.
        QCOMPARE(frame->view()->size(), frame->view()->formSize());
        QVERIFY(frame->width() < 1034 && frame->height() < 778);
        QCOMPARE(app.document()->deviceModel(), 1);
        QCOMPARE(frame->windowTitle(), QStringLiteral("Gateway Configuration Software Halvex - PROFINET/DeviceNet"));
        QCOMPARE(frame->view()->deviceLabel()->text(), QStringLiteral("Device - RQ710-KV-TW"));
        QCOMPARE(frame->messagePane()->text(), QStringLiteral("Ready!"));
        QCOMPARE(frame->view()->tree()->topLevelItemCount(), 2);
        // Row 2, column 1 of the grid holds the IP address. The later test that reads rows 1 to 8
        // shows the same value in the same place.
        QCOMPARE(frame->view()->grid()->textMatrix(2, 1), QStringLiteral("192.168.0.10"));
        QVERIFY(prompts.messages.isEmpty());
    }

    // Every initial update shrinks the window to the form, side by side, and never grows it; a
    // maximised window stays as it is.
    void initialUpdateShrinksTheWindowToTheForm()
    {
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({}));
        CMainFrame* frame = app.mainFrame();
        CModbusConfigView* view = frame->view();
        const QSize form = view->formSize();
        const QSize fitted = frame->size();

        // Wider than the form but lower: New takes the width back and keeps the height.
        frame->resize(fitted.width() + 300, fitted.height() - 100);
        // Resizes are applied by the window system and may arrive late, so the size is polled.
        // kHangGuardMs bounds the wait.
        QTRY_COMPARE_WITH_TIMEOUT(frame->size(), QSize(fitted.width() + 300, fitted.height() - 100), kHangGuardMs);
        QVERIFY(frame->runCommand(cmd::FileNew));
        QCOMPARE(view->width(), form.width());
        // Worked case: if the fitted window is 800×600, it is resized to 1100×500. New narrows it
        // back to 800 wide and keeps 500 high, giving 800×500.
        QCOMPARE(frame->size(), QSize(fitted.width(), fitted.height() - 100));

        // Smaller on both sides: nothing changes.
        frame->resize(fitted - QSize(200, 150));
        QTRY_COMPARE_WITH_TIMEOUT(frame->size(), fitted - QSize(200, 150), kHangGuardMs);
        QVERIFY(frame->runCommand(cmd::FileNew));
        // With the same 800×600 fit, a 600×450 window is smaller on both sides, so New leaves it
        // at 600×450.
        QCOMPARE(frame->size(), fitted - QSize(200, 150));

        // A maximised window is the third case. Its size is taken only after the maximised state
        // is seen, then compared after New.
        frame->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(frame->isMaximized(), kHangGuardMs);
        const QSize maximised = frame->size();
        QVERIFY(frame->runCommand(cmd::FileNew));
        QVERIFY(frame->isMaximized());
        QCOMPARE(frame->size(), maximised);
    }

    void toolBarHoldsTheTwelveCommandsInOrder()
    {
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({}));
        QList<int> ids;
        // Every tool-bar action must be a command, never a separator. The command id is read from
        // the action's data.
        for (QAction* a : app.mainFrame()->toolBar()->actions()) {
            QVERIFY(!a->isSeparator());
            ids.append(a->data().toInt());
        }
        QCOMPARE(ids, (QList<int>{cmd::FileNew, cmd::FileOpen, cmd::FileSave, cmd::AddNode, cmd::DeleteNode,
                                  cmd::IncreaseMapping, cmd::DeleteMapping, cmd::UploadConfiguration,
                                  cmd::DownloadConfiguration, cmd::RecalculateMappedAddress, cmd::DocumentOutput,
                                  cmd::Monitor}));
        // QVERIFY2 prints the action's text, so a failure names the button whose icon is missing.
        for (QAction* a : app.mainFrame()->toolBar()->actions())
            QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
        // The monitor button only points elsewhere.
        QVERIFY(app.mainFrame()->runCommand(cmd::Monitor));
        // Monitor runs and raises exactly one message, with id kMonitorMovedToTesvik, and does
        // nothing else visible here.
        QCOMPARE(prompts.ids(), QList<int>{halvex::texts::kMonitorMovedToTesvik});
    }

    // A path given at start-up is opened before the window shows. The filled scanner file is
    // device model 0, unlike the model 1 of a new configuration.
    void startsWithAFileFromTheCommandLine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plant.chg"));
        QVERIFY(writeFile(path, FilledScannerFile()));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({path}));
        QCOMPARE(app.document()->deviceModel(), 0);
        QCOMPARE(app.mainFrame()->windowTitle(), QStringLiteral("plant.chg - PROFINET/DeviceNet"));
        QCOMPARE(app.mainFrame()->view()->deviceLabel()->text(), QStringLiteral("Device - RQ720-KV-TW"));
        QTreeWidgetItem* network = app.mainFrame()->view()->deviceNetRoot();
        QCOMPARE(network->childCount(), 2);
        QCOMPARE(network->child(1)->text(0), QStringLiteral("Node-12"));
        QCOMPARE(network->child(1)->childCount(), 2);
        QCOMPARE(network->child(1)->child(0)->text(0), QStringLiteral("DNET COS INPUT"));
        // The opened file heads the recent-file list as an absolute path, even though the path
        // handed over came from the temporary folder.
        QCOMPARE(app.recentFiles().files().value(0), QFileInfo(path).absoluteFilePath());
    }

    // The content column does two jobs. When exists is true it is the file's bytes. When exists is
    // false it marks what to put in the file's place: empty for nothing, or "folder", "fifo" or
    // "device".
    void startEndsWhenTheFileCannotBeRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("message");
        QTest::newRow("missing") << QByteArray() << false << halvex::texts::kOpenFailed;
        QTest::newRow("a folder") << QByteArray("folder") << false << halvex::texts::kOpenFailed;
        QTest::newRow("truncated") << FilledScannerFile().left(300) << true << halvex::texts::kUnexpectedFileFormat;
        QTest::newRow("not a configuration") << QByteArray("hello world, this is text") << true << halvex::texts::kUnexpectedFileFormat;
        QTest::newRow("a network") << GoldenFile("master.qvn.hex") << true << halvex::texts::kUnexpectedFileFormat;
        // A single trailing zero byte after a complete configuration already counts as the wrong
        // format, not as padding.
        QTest::newRow("one byte more") << FilledScannerFile() + QByteArray(1, '\0') << true
                                       << halvex::texts::kUnexpectedFileFormat;
        // Nothing but a regular file is opened: a named pipe or a device would hold the program
        // before its window appears.
        QTest::newRow("a named pipe") << QByteArray("fifo") << false << halvex::texts::kOpenFailed;
        QTest::newRow("a device") << QByteArray("device") << false << halvex::texts::kOpenFailed;
    }

    void startEndsWhenTheFileCannotBeRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(int, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.chg"));
        // The branches follow the marker of the row. A row with exists false and an empty content
        // creates nothing, which gives the missing-file case.
        if (exists)
            QVERIFY(writeFile(path, content));
        else if (content == "folder")
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bad.chg")));
        else if (content == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        else if (content == "device")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        // The start must fail rather than open a window, and exactly one message with the row's id
        // must have been raised.
        QVERIFY(!app.InitInstance({path}));
        QCOMPARE(prompts.ids(), QList<int>{message});
        // The sentence, an empty line, the file and the reason, as Druvon shows them.
        QVERIFY2(prompts.texts().first().startsWith(plat::Text(message) + QStringLiteral("\n\n") +
                                                    QDir::toNativeSeparators(path) + u'\n'),
                 qPrintable(prompts.texts().first()));
        // A rejected file must never be written back; its bytes are compared with what the row
        // wrote.
        if (exists)
            QCOMPARE(readFile(path), content);
        // For the pipe and the device, the reason part of the message must name the kind of file
        // that was refused.
        if (content == "fifo" || content == "device")
            QVERIFY2(prompts.texts().first().contains(content == "fifo" ? "named pipe" : "device"),
                     qPrintable(prompts.texts().first()));
    }

    // A command whose node index names no node: the file opens, the command shows nowhere in the
    // tree, the status bar says so, and saving writes it back as it was.
    void commandsWithoutANodeOpenAndAreSavedAsTheyWere()
    {
        // The image is changed only in its last four bytes. The rest of the filled file stays as
        // the fixture builds it.
        QByteArray image = FilledScannerFile();
        // The last command (node 12's change-of-state output) names node 9 of 2.
        image.replace(image.size() - 4, 4, QByteArray("\x09\x00\x00\x00", 4));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("orphan.chg"));
        QVERIFY(writeFile(path, image));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({path}));
        // The file opens without any message: the stray command is reported only in the status
        // bar.
        QVERIFY(prompts.messages.isEmpty());
        QTreeWidgetItem* network = app.mainFrame()->view()->deviceNetRoot();
        QCOMPARE(network->childCount(), 2);
        QCOMPARE(network->child(0)->childCount(), 2);
        // Node 12 now shows one command instead of two, because its last command has moved to a
        // node that does not exist.
        QCOMPARE(network->child(1)->childCount(), 1);
        QCOMPARE(network->child(1)->child(0)->text(0), QStringLiteral("DNET COS INPUT"));
        QCOMPARE(app.mainFrame()->statusBar()->currentMessage(), HiddenCommandsNotice(1));
        QVERIFY(HiddenCommandsNotice(1).contains(QStringLiteral("names no node")));
        // The document is marked changed before Save. The bytes written must then equal the edited
        // image exactly, stray command included.
        app.document()->SetModifiedFlag();
        QVERIFY(app.mainFrame()->runCommand(cmd::FileSave));
        QCOMPARE(readFile(path), image);
        // A new configuration has no such command: the notice goes.
        app.document()->SetModifiedFlag(false);
        QVERIFY(app.mainFrame()->runCommand(cmd::FileNew));
        QCOMPARE(app.mainFrame()->statusBar()->currentMessage(), QString());
    }

    // Save through a symbolic link writes the file the link names and keeps the link.
    void saveGoesThroughALinkToItsFile()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("store")));
        const QString real = dir.filePath(QStringLiteral("store/plant.chg"));
        QVERIFY(writeFile(real, FilledScannerFile()));
        const QString link = dir.filePath(QStringLiteral("plant.chg"));
        // The link target is relative, so it resolves from the link's own folder to
        // store/plant.chg.
        QVERIFY(QFile::link(QStringLiteral("store/plant.chg"), link));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({link}));
        // New makes the saved content differ from the stored file, so the test can tell that the
        // write reached the real file.
        QVERIFY(app.mainFrame()->runCommand(cmd::FileNew));
        prompts.fileAnswers.push_back(link);
        QVERIFY(app.mainFrame()->runCommand(cmd::FileSaveAs));
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Successfully saved!")});
        QVERIFY(QFileInfo(link).isSymLink());
        // The file behind the link now holds the new configuration, while the link itself is still
        // a link.
        QCOMPARE(readFile(real), NewConfigurationFile(1));
        // Listing hidden files as well checks that the save left no temporary or backup file
        // beside the real one.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("store"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("plant.chg")});
    }

    // Saving over a read-only file is refused with the reason; the file stays as it was.
    void saveOverAReadOnlyFileIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("locked.chg"));
        QVERIFY(writeFile(path, FilledScannerFile()));
        // Only read permission is kept for owner, group and others, so opening the file for
        // writing fails with EACCES.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({path}));
        app.document()->SetModifiedFlag();
        QVERIFY(app.mainFrame()->runCommand(cmd::FileSave));
        QCOMPARE(prompts.ids(), QList<int>{halvex::texts::kSaveFailed});
        // The save-failed message must carry the system's own text for EACCES as its reason.
        QVERIFY2(prompts.texts().first().contains(QString::fromLocal8Bit(std::strerror(EACCES))),
                 qPrintable(prompts.texts().first()));
        QCOMPARE(readFile(path), FilledScannerFile());
        // A refused save must leave the document marked changed, so its edits are still protected
        // by the save prompt.
        QVERIFY(app.document()->IsModified());
    }

    void saveAsWritesTheFileAndReportsIt()
    {
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({}));
        // The name is given without an extension; the file that appears on disk is expected to be
        // "new.chg".
        const QString path = dir.filePath(QStringLiteral("new"));
        prompts.fileAnswers.push_back(path);
        QVERIFY(app.mainFrame()->runCommand(cmd::FileSaveAs));
        // Save As offers a single filter, for .chg files.
        QCOMPARE(prompts.fileFilters, QStringList{QStringLiteral("Config File(*.chg)")});
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Successfully saved!")});
        QCOMPARE(readFile(path + QStringLiteral(".chg")), NewConfigurationFile(1));
        QCOMPARE(app.mainFrame()->windowTitle(), QStringLiteral("new.chg - PROFINET/DeviceNet"));
        // Save now writes to the same file without asking.
        QVERIFY(app.mainFrame()->runCommand(cmd::FileSave));
        // The filter list still has one entry, so this Save did not open the file dialog again.
        QCOMPARE(prompts.fileFilters.size(), 1);
    }

    void failedSaveLeavesTheOldFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.chg"));
        QVERIFY(writeFile(path, FilledScannerFile()));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({path}));
        app.document()->SetModifiedFlag();
        {
            // A disk that fills up half-way through the file: no file may grow past 4 KiB.
            const FileSizeLimit limit(4096);
            QVERIFY(app.mainFrame()->runCommand(cmd::FileSave));
        }
        QCOMPARE(prompts.ids(), QList<int>{halvex::texts::kSaveFailed});
        QVERIFY(!prompts.texts().contains(QStringLiteral("Successfully saved!")));
        QCOMPARE(readFile(path), FilledScannerFile());
        // The folder holds only the original file afterwards: no half-written or temporary file is
        // left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.chg")});
        // The document stays marked changed after the failed write.
        QVERIFY(app.document()->IsModified());
    }

    void closingUnchangedAsksNothing()
    {
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({}));
        // close() returns true when the window accepted the close. An unchanged document opens no
        // dialog on the way.
        QVERIFY(app.mainFrame()->close());
        QVERIFY(prompts.dialogTitles.isEmpty());
    }

    void closingChangedAsksTheSavePrompt_data()
    {
        QTest::addColumn<QString>("button");
        // A "yes" row with an empty name makes the file dialog answer with an empty path, as a
        // cancelled dialog does.
        QTest::addColumn<QString>("fileName");  // for "yes": the name given, empty for cancelled
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("written");
        QTest::newRow("no") << "no" << QString() << true << false;
        QTest::newRow("cancel") << "cancel" << QString() << false << false;
        QTest::newRow("yes, named") << "yes" << "closing.chg" << true << true;
        QTest::newRow("yes, file dialog cancelled") << "yes" << QString() << false << false;
    }

    void closingChangedAsksTheSavePrompt()
    {
        QFETCH(QString, button);
        QFETCH(QString, fileName);
        QFETCH(bool, closes);
        QFETCH(bool, written);
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({}));
        // A distinctive address is set so that a saved file can be recognised by its bytes, and an
        // unsaved edit by the view.
        app.mainFrame()->view()->fieldbus().ipAddress = "10.0.0.7";
        app.document()->SetModifiedFlag();
        prompts.dialogHandlers.push_back(clickInSavePrompt(button));
        if (button == QLatin1String("yes"))
            prompts.fileAnswers.push_back(fileName.isEmpty() ? QString() : dir.filePath(fileName));
        // Exit runs the same close as the close box.
        QVERIFY(app.mainFrame()->runCommand(cmd::AppExit));
        // Exactly one dialog, the save prompt, appears in every row. Answering it never leads to a
        // second prompt.
        QCOMPARE(prompts.dialogTitles, QStringList{QStringLiteral("Save Configuration")});
        QCOMPARE(app.mainFrame()->isVisible(), !closes);
        // closing.chg is read in every row, and whether it was written is judged by whether any
        // bytes came back.
        const QByteArray saved = readFile(dir.filePath(QStringLiteral("closing.chg")));
        QCOMPARE(!saved.isEmpty(), written);
        if (written)
            QVERIFY(saved.contains("10.0.0.7"));
        if (!closes)
            QCOMPARE(app.mainFrame()->view()->fieldbus().ipAddress, QByteArray("10.0.0.7"));
    }

    void savePromptKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        // The prompt's results are 1 for No and 2 for Cancel. Enter chooses No, not Yes.
        QTest::newRow("Enter chooses No") << int(Qt::Key_Return) << 1;
        QTest::newRow("Escape chooses Cancel") << int(Qt::Key_Escape) << 2;
    }

    void savePromptKeys()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        CModbusConfigDoc doc;
        CDSave prompt(&doc);
        // The key is posted so that it arrives while exec() is running the prompt's loop; sent
        // earlier, no dialog would be there to take it.
        QTimer::singleShot(0, &prompt, [&prompt, key] { QTest::keyClick(&prompt, Qt::Key(key)); });
        QCOMPARE(prompt.exec(), result);
    }

    void newAndOpenAskBeforeReplacingChanges()
    {
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other.chg"));
        QVERIFY(writeFile(other, FilledScannerFile()));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({}));
        CModbusConfigView* view = app.mainFrame()->view();
        view->fieldbus().ipAddress = "10.9.9.9";
        app.document()->SetModifiedFlag();

        // Cancel keeps everything.
        prompts.dialogHandlers.push_back(clickInSavePrompt(QStringLiteral("cancel")));
        // runCommand returns true because the command ran, even though the prompt's Cancel stopped
        // it from replacing anything.
        QVERIFY(app.mainFrame()->runCommand(cmd::FileNew));
        QCOMPARE(view->fieldbus().ipAddress, QByteArray("10.9.9.9"));
        prompts.dialogHandlers.push_back(clickInSavePrompt(QStringLiteral("cancel")));
        QVERIFY(app.mainFrame()->runCommand(cmd::FileOpen));
        // No file filter was recorded, so Cancel stopped Open before its file dialog was shown.
        QVERIFY(prompts.fileFilters.isEmpty());
        QCOMPARE(view->fieldbus().ipAddress, QByteArray("10.9.9.9"));

        // No discards and opens.
        prompts.dialogHandlers.push_back(clickInSavePrompt(QStringLiteral("no")));
        prompts.fileAnswers.push_back(other);
        QVERIFY(app.mainFrame()->runCommand(cmd::FileOpen));
        QCOMPARE(view->fieldbus().ipAddress, QByteArray("10.1.2.3"));
        QVERIFY(!app.document()->IsModified());

        // New after a 200-series file returns to the 100-series defaults, without a question.
        const int dialogsBefore = prompts.dialogTitles.size();
        QVERIFY(app.mainFrame()->runCommand(cmd::FileNew));
        QCOMPARE(prompts.dialogTitles.size(), dialogsBefore);
        QCOMPARE(app.document()->deviceModel(), 1);
        QCOMPARE(view->tree()->topLevelItem(1)->childCount(), 0);
        QCOMPARE(view->deviceLabel()->text(), QStringLiteral("Device - RQ710-KV-TW"));
        // Row 7 of the grid shows "0" in the model 1 defaults, the same value listed in the next
        // test's defaults.
        QCOMPARE(view->grid()->textMatrix(7, 1), QStringLiteral("0"));
    }

    void newAfterAFilledConfigurationShowsTheDefaults()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plant.chg"));
        QVERIFY(writeFile(path, FilledScannerFile()));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({path}));
        CMainFrame* frame = app.mainFrame();
        CModbusConfigView* view = frame->view();
        // The filled file has five PROFINET slots; a new configuration has one slot and no input
        // blocks.
        QCOMPARE(app.document()->ProfinetBlocks().nSlotCount, 5);
        view->tree()->setCurrentItem(view->deviceNetRoot()->child(0));
        // The first node is copied so the test can later check that New dropped the copy.
        QVERIFY(frame->runCommand(cmd::CopyNode));

        QVERIFY(frame->runCommand(cmd::FileNew));
        QVERIFY(prompts.dialogTitles.isEmpty());
        QCOMPARE(view->tree()->topLevelItemCount(), 2);
        QCOMPARE(view->deviceNetRoot()->childCount(), 0);
        QCOMPARE(view->deviceLabel()->text(), QStringLiteral("Device - RQ710-KV-TW"));
        QCOMPARE(frame->windowTitle(), QStringLiteral("Gateway Configuration Software Halvex - PROFINET/DeviceNet"));
        QStringList shown;
        for (int row = 1; row <= 8; ++row)
            shown << view->grid()->textMatrix(row, 1);
        QCOMPARE(shown, (QStringList{QStringLiteral("Manually Assign"), QStringLiteral("192.168.0.10"),
                                     QStringLiteral("255.255.255.0"), QStringLiteral("192.168.0.1"),
                                     QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), QStringLiteral("0"),
                                     QStringLiteral("0")}));
        QCOMPARE(app.document()->ProfinetBlocks().nSlotCount, 1);
        QCOMPARE(app.document()->ProfinetBlocks().nInputBlockCount, 0);

        // The node copied from the old configuration is forgotten: a new node cannot receive it.
        view->tree()->setCurrentItem(view->deviceNetRoot());
        QVERIFY(frame->runCommand(cmd::AddNode));
        view->tree()->setCurrentItem(view->deviceNetRoot()->child(0));
        // updateCommandUi recomputes which actions are enabled, so it must run before their state
        // is read.
        frame->updateCommandUi();
        QVERIFY(frame->action(cmd::CopyNode)->isEnabled());
        // Copy is enabled on the new node, but Paste is not, because the node copied before New is
        // gone.
        QVERIFY(!frame->action(cmd::PasteNode)->isEnabled());
    }

    // Only Ctrl+N, Ctrl+O, Ctrl+S and Ctrl+P are the program's keys; the edit and pane keys of the
    // accelerator table run nothing.
    void keysWithoutACommandRunNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plant.chg"));
        QVERIFY(writeFile(path, FilledScannerFile()));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({path}));
        CMainFrame* frame = app.mainFrame();
        // The window must be active and the tree focused, or the key events would go to no widget
        // and prove nothing.
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        CModbusConfigView* view = frame->view();
        QTreeWidget* tree = view->tree();
        tree->setCurrentItem(view->deviceNetRoot()->child(0));
        tree->setFocus();
        // The pairs are the copy, paste, cut, undo and pane keys named in the comment above, in
        // both of their forms where there are two.
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_C, Qt::ControlModifier},     {Qt::Key_Insert, Qt::ControlModifier},
            {Qt::Key_V, Qt::ControlModifier},     {Qt::Key_Insert, Qt::ShiftModifier},
            {Qt::Key_X, Qt::ControlModifier},     {Qt::Key_Delete, Qt::ShiftModifier},
            {Qt::Key_Z, Qt::ControlModifier},     {Qt::Key_Backspace, Qt::AltModifier},
            {Qt::Key_F6, Qt::NoModifier},         {Qt::Key_F6, Qt::ShiftModifier},
        };
        // Each key goes to whichever widget has focus at that moment, in case an earlier key moved
        // the focus.
        for (const auto& [key, modifiers] : keys)
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        // Two nodes and four commands are what the filled file holds, so nothing was pasted, cut
        // or deleted.
        QCOMPARE(view->config().nodeCount, 2);
        QCOMPARE(view->config().commandCount, 4);
        QVERIFY(!app.document()->IsModified());
        frame->updateCommandUi();
        QVERIFY(!frame->action(cmd::PasteNode)->isEnabled());  // nothing was copied
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(prompts.dialogTitles.isEmpty());
        QVERIFY(prompts.fileFilters.isEmpty());

        // Ctrl+S is Save: the file is written again under its name.
        QFile::remove(path);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(readFile(path), FilledScannerFile());
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Successfully saved!")});
    }

    // A file of the earlier form (version 1999, no role block) is saved in its own form; a new
    // configuration, and any configuration in the adapter role, in the current one.
    void earlierFileFormStaysWithItsFile()
    {
        QTemporaryDir dir;
        const QString old = dir.filePath(QStringLiteral("old.chg"));
        QVERIFY(writeFile(old, OldScannerFile()));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({old}));
        CMainFrame* frame = app.mainFrame();
        const QByteArray oldHeader("\xCF\x07\x00\x00", 4);  // version 1999
        const QByteArray currentHeader("\xD0\x07\x00\x00", 4);  // version 2000

        const QString again = dir.filePath(QStringLiteral("again.chg"));
        prompts.fileAnswers.push_back(again);
        QVERIFY(frame->runCommand(cmd::FileSaveAs));
        // Only the four header bytes are compared: the file saved from the old form must still
        // start with the old header.
        QCOMPARE(readFile(again).left(4), oldHeader);

        // The same configuration in the adapter role needs the role block.
        frame->view()->config().role = "DeviceNet Adapter";
        const QString adapter = dir.filePath(QStringLiteral("adapter.chg"));
        prompts.fileAnswers.push_back(adapter);
        QVERIFY(frame->runCommand(cmd::FileSaveAs));
        QCOMPARE(readFile(adapter).left(4), currentHeader);
        // The role written to the file is read back through LoadChgFile, so the role block was
        // written and parsed.
        QCOMPARE(LoadChgFile(readFile(adapter))->role, QByteArray("DeviceNet Adapter"));

        // The old file is opened again, then New replaces it. The new configuration must be saved
        // in the current form, byte for byte as NewConfigurationFile(1).
        QVERIFY(app.OpenDocumentFile(old));
        QVERIFY(frame->runCommand(cmd::FileNew));
        const QString fresh = dir.filePath(QStringLiteral("fresh.chg"));
        prompts.fileAnswers.push_back(fresh);
        QVERIFY(frame->runCommand(cmd::FileSaveAs));
        QCOMPARE(readFile(fresh), NewConfigurationFile(1));
    }

    void increaseMappingOfTheFrameShowsTheMappingTypeDialog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plant.chg"));
        QVERIFY(writeFile(path, FilledScannerFile()));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({path}));
        CMainFrame* frame = app.mainFrame();
        frame->view()->tree()->setCurrentItem(frame->view()->deviceNetRoot()->child(0));
        // The mapping-type dialog is answered with 2 without being shown. The command count stays
        // at the four of the file, so that answer added no command.
        prompts.dialogHandlers.push_back([](QDialog&) { return 2; });
        QVERIFY(frame->runCommand(cmd::IncreaseMapping));
        QCOMPARE(prompts.dialogTitles, QStringList{QStringLiteral("Select Mapping Type")});
        QCOMPARE(frame->view()->config().commandCount, 4);
    }

    void failedOpenKeepsTheConfiguration()
    {
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("bad.chg"));
        QByteArray image = FilledScannerFile();
        // Only the first "CONFIG" in the image is changed, by one letter, which makes the file's
        // format unrecognised while its size stays the same.
        image.replace(image.indexOf("CONFIG"), 6, "CONFIX");
        QVERIFY(writeFile(bad, image));
        const QString good = dir.filePath(QStringLiteral("good.chg"));
        QVERIFY(writeFile(good, AdapterFile()));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({good}));
        prompts.fileAnswers.push_back(bad);
        QVERIFY(app.mainFrame()->runCommand(cmd::FileOpen));
        QCOMPARE(prompts.ids(), QList<int>{halvex::texts::kUnexpectedFileFormat});
        CModbusConfigView* view = app.mainFrame()->view();
        // The adapter configuration of good.chg, its output bytes, its device model and its title
        // all survive the failed open.
        QCOMPARE(view->config().role, QByteArray("DeviceNet Adapter"));
        QCOMPARE(view->config().adapter.outputBytes, QByteArray("32"));
        QCOMPARE(app.document()->deviceModel(), 1);
        QCOMPARE(app.mainFrame()->windowTitle(), QStringLiteral("good.chg - PROFINET/DeviceNet"));
    }

    // Files of another kind, or a configuration with bytes after it, through File > Open: refused
    // with the reason, the file as it was, the configuration on screen and its title unchanged.
    void wrongFilesOpenNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // An empty reason makes endsWith always true, so the network rows check only that the file
        // name is shown.
        QTest::newRow("a network") << GoldenFile("master.qvn.hex") << "plant.qvn" << "";
        QTest::newRow("an empty network") << GoldenFile("empty.qvn.hex") << "empty.qvn" << "";
        QTest::newRow("one byte more") << FilledScannerFile() + QByteArray(1, '\0') << "plant.chg"
                                       << "there is 1 byte after the end of the configuration";
        QTest::newRow("two configurations")
            << FilledScannerFile() + AdapterFile() << "twice.chg"
            << QStringLiteral("there are %1 bytes after the end of the configuration").arg(AdapterFile().size());
    }
    void wrongFilesOpenNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.chg"));
        QVERIFY(writeFile(good, AdapterFile()));
        const QString wrong = dir.filePath(name);
        QVERIFY(writeFile(wrong, content));
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({good}));
        // The stored bytes of the document are a full snapshot, compared after the failed open to
        // show nothing in it changed.
        const QByteArray before = StoreDocument(*app.document());
        const QStringList recent = app.recentFiles().files();

        prompts.fileAnswers.push_back(wrong);
        QVERIFY(app.mainFrame()->runCommand(cmd::FileOpen));
        QCOMPARE(prompts.ids(), QList<int>{halvex::texts::kUnexpectedFileFormat});
        const QString shown = prompts.texts().first();
        QVERIFY2(shown.contains(name) && shown.endsWith(reason), qPrintable(shown));
        QCOMPARE(readFile(wrong), content);
        QCOMPARE(StoreDocument(*app.document()), before);
        QCOMPARE(app.mainFrame()->view()->config().role, QByteArray("DeviceNet Adapter"));
        QCOMPARE(app.mainFrame()->windowTitle(), QStringLiteral("good.chg - PROFINET/DeviceNet"));
        QVERIFY(!app.document()->IsModified());
        // A file that failed to open is not added to the recent-file list.
        QCOMPARE(app.recentFiles().files(), recent);
    }

    void recentFilesKeepFourAcrossRuns()
    {
        QTemporaryDir dir;
        QStringList paths;
        // Five files are opened, one more than the list keeps.
        for (int i = 0; i < 5; ++i) {
            paths << dir.filePath(QStringLiteral("f%1.chg").arg(i));
            QVERIFY(writeFile(paths.last(), NewConfigurationFile(1)));
        }
        {
            ScriptedPrompts prompts;
            CModbusConfigApp app;
            QVERIFY(app.InitInstance({}));
            for (const QString& p : paths) {
                prompts.fileAnswers.push_back(p);
                // Each open puts its file at the head of the list, so after the loop the order
                // runs f4, f3, f2, f1, and f0 has fallen off.
                QVERIFY(app.mainFrame()->runCommand(cmd::FileOpen));
            }
            // The app is exited inside the block, so the list is written before the settings are
            // read below.
            app.ExitInstance(0);
        }
        QSettings s(QStringLiteral("Local AppWizard-Generated Applications"), QStringLiteral("DUZEVEDERevuzo"));
        // File1 is the last file opened (f4) and File4 the oldest kept (f1); a File5 key must not
        // exist.
        QCOMPARE(s.value(QStringLiteral("Recent File List/File1")).toString(), QFileInfo(paths[4]).absoluteFilePath());
        QCOMPARE(s.value(QStringLiteral("Recent File List/File4")).toString(), QFileInfo(paths[1]).absoluteFilePath());
        QVERIFY(!s.contains(QStringLiteral("Recent File List/File5")));
        ScriptedPrompts prompts;
        CModbusConfigApp again;
        QVERIFY(again.InitInstance({}));
        // A second start reads the four entries back from the same settings.
        QCOMPARE(again.recentFiles().files().size(), 4);
    }

    // A profile that cannot be read, whatever stands in its place: the start does not wait for it,
    // says so once, and neither the recent-file list nor the exit writes over it; mended, the
    // profile is read again.
    void anUnreadableProfileIsSaidOnceAndLeftAsItIs_data() { AddObstructedProfileRows(); }

    void anUnreadableProfileIsSaidOnceAndLeftAsItIs()
    {
        // The shared helper runs the program through runHalvex, once for each obstructed-profile
        // row, against Halvex's own profile path under m_home.
        CheckObstructedProfile(halvexProfile(), m_home.path(), runHalvex());
    }

    // A profile that cannot be read at the start and is mended while the program runs: nothing is
    // written over it until the next start, which reads it.
    void anUnreadableProfileMendedWhileRunningIsLeftAsItIs_data() { AddProfileMendedWhileRunningRows(); }

    void anUnreadableProfileMendedWhileRunningIsLeftAsItIs()
    {
        // The same runner is used, and the helper mends the profile through the afterStart step
        // while the program runs.
        CheckProfileMendedWhileRunning(halvexProfile(), m_home.path(), runHalvex());
    }

    void helpAndAboutOpenTheMakersPages()
    {
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({}));
        // Help does not show a dialog: it asks the prompts to open the product page, which they
        // record in opened.
        QVERIFY(app.mainFrame()->runCommand(cmd::HelpContent));
        QCOMPARE(prompts.opened, QStringList{QString::fromLatin1(kProductWebPage)});
        // The about box gets this handler; any other dialog is answered with 2. The handler fires
        // the link as a click would, then answers 1.
        prompts.dialogHandlers.push_back([&](QDialog& d) {
            auto* about = qobject_cast<CAboutDlg*>(&d);
            if (!about)
                return 2;
            emit about->hyperlink()->linkActivated(QString::fromLatin1(kMakerWebAddress));
            return 1;
        });
        QVERIFY(app.mainFrame()->runCommand(cmd::AppAbout));
        QCOMPARE(prompts.dialogTitles, QStringList{QStringLiteral("About Software Halvex")});
        // Following the about box's link opens the maker's address, recorded after the product
        // page.
        QCOMPARE(prompts.opened.last(), QString::fromLatin1(kMakerWebAddress));
    }

    void logoIsPremultipliedWhateverItsDepth_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("32-bit with alpha") << int(QImage::Format_ARGB32);
        QTest::newRow("24-bit") << int(QImage::Format_RGB888);
        QTest::newRow("8-bit indexed") << int(QImage::Format_Indexed8);
    }

    void logoIsPremultipliedWhateverItsDepth()
    {
        QFETCH(int, format);
        QTemporaryDir dir;
        // The four pixels cover half alpha, opaque white, full transparency and opaque red.
        QImage src(4, 1, QImage::Format_ARGB32);
        src.setPixel(0, 0, qRgba(200, 100, 50, 128));
        src.setPixel(1, 0, qRgba(255, 255, 255, 255));
        src.setPixel(2, 0, qRgba(10, 20, 30, 0));
        src.setPixel(3, 0, qRgba(255, 0, 0, 255));
        // The stored image is converted to the row's depth, and the expected values are taken from
        // rereading the saved file rather than from src, since a lower depth can change the
        // pixels.
        QImage stored = src.convertToFormat(QImage::Format(format));
        QVERIFY(stored.save(LogoPath(dir.path())));
        const QImage logo = LoadPremultipliedLogo(LogoPath(dir.path()));
        QCOMPARE(logo.format(), QImage::Format_ARGB32_Premultiplied);
        const QImage reread = QImage(LogoPath(dir.path())).convertToFormat(QImage::Format_ARGB32);
        for (int x = 0; x < 4; ++x) {
            const QRgb in = reread.pixel(x, 0);
            // The logo's scan line is read directly as words, so the test sees the premultiplied
            // values the logo actually holds.
            const QRgb out = reinterpret_cast<const QRgb*>(logo.constScanLine(0))[x];
            const int a = qAlpha(in);
            QCOMPARE(qAlpha(out), a);
            // Worked case for pixel 0 kept with alpha 128: red 200×128/255 = 100, green
            // 100×128/255 = 50, blue 50×128/255 = 25. The division is integer division, so the
            // parts are truncated.
            QCOMPARE(qRed(out), qRed(in) * a / 255);
            QCOMPARE(qGreen(out), qGreen(in) * a / 255);
            QCOMPARE(qBlue(out), qBlue(in) * a / 255);
        }
        // A logo path that does not exist gives a null image, not an error.
        QVERIFY(LoadPremultipliedLogo(dir.filePath(QStringLiteral("missing.png"))).isNull());
    }
};

// QTEST_MAIN builds the application object and runs the private slots in the order they are
// declared. The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
