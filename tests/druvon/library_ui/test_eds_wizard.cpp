// The EDS wizard driven with clicks and keys through the main window's command, against a library
// in a temporary folder: the three flows to Finish with the files, the index bytes and the tree
// after them, the button texts, the checks of every page, the test report of damaged files, the
// device pages' search and a screenshot of every page.
#include "library_shell.h"

#include "druvon/library_ui/eds_wizard.h"
#include "druvon/library_ui/icon_list_dlg.h"
#include "druvon/library_ui/library_actions.h"
#include "platform/core/safe_file.h"
#include "support/screens.h"
#include "support/hang_guard.h"
#include "support/rename_faults.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>

namespace {

const QString kSensorEds = QStringLiteral(EDS_FIXTURES "/photo_sensor_crlf_1252.eds");
const QString kDriveEds = QStringLiteral(EDS_FIXTURES "/ac_drive_lf_110k.eds");
const QString kGatewayEds = QStringLiteral(WIZARD_FIXTURES "/gateway_dn_pn.eds");
const QString kDamagedEds = QStringLiteral(WIZARD_FIXTURES "/damaged_device_section.eds");

using Drive = std::function<void(CEDSWizard&)>;

void next(CEDSWizard& w)
{
    QTest::mouseClick(w.nextButton(), Qt::LeftButton);
}

void previous(CEDSWizard& w)
{
    QTest::mouseClick(w.previousButton(), Qt::LeftButton);
}

QString page(const CEDSWizard& w)
{
    return w.currentPage()->objectName();
}

// Clicks an action of the action page on its round button, as a user does.
void chooseAction(CEDSWizard& w, int action)
{
    QAbstractButton* radio = w.actionPage().actions()->button(action);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    QVERIFY(radio->isChecked());
}

// From the introduction to the first page of a flow (0 register, 1 log out, 2 change the icon).
void chooseFlow(CEDSWizard& w, int action)
{
    next(w);
    chooseAction(w, action);
    next(w);
}

// Types the path into the file page and goes on to the test page.
void testFile(CEDSWizard& w, const QString& path)
{
    QLineEdit* edit = w.filePage().pathEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, path);
    next(w);
}

// Walks a flow from the introduction to its last page, the register flow with the sensor's file;
// visit sees each page on the way, with its index.
void walkFlow(CEDSWizard& w, int action, int pages, const std::function<void(int)>& visit)
{
    for (int i = 0; i < pages; ++i) {
        visit(i);
        if (i == 1)
            chooseAction(w, action);
        if (i == 2 && action == 0)
            testFile(w, kSensorEds);
        else if (i < pages - 1)
            next(w);
    }
}

// Clicks an icon of an icon list.
void pickIcon(QListWidget* list, int icon)
{
    list->scrollToItem(list->item(icon));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(icon)).center());
}

void clickItem(QTreeView* tree, const QModelIndex& item)
{
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, middleOf(tree, item));
}

// The text of the tree's selected row.
QString selectedText(const QTreeView* tree)
{
    return tree->selectionModel()->selectedIndexes().value(0).data().toString();
}

QImage imageOf(const QLabel* label)
{
    return label->pixmap().toImage();
}

// Which of the banner's step squares a page lights, as the user sees it: along a line across the
// right half of the banner the squares are the four light runs on the blue sky; the lit one is
// yellow, the others pale. -1 when no line crosses four squares with exactly one lit.
int litStep(QWidget* page)
{
    const QImage image = page->grab().toImage();
    for (int y = 0; y < std::min(image.height(), 80); ++y) {
        QList<QColor> squares;  // the colour at the middle of each light run
        int runStart = -1;
        for (int x = image.width() / 2; x <= image.width(); ++x) {
            const bool light = x < image.width() && image.pixelColor(x, y).red() > 180;
            if (light && runStart < 0)
                runStart = x;
            if (!light && runStart >= 0) {
                if (x - runStart >= 6)
                    squares.append(image.pixelColor((runStart + x) / 2, y));
                runStart = -1;
            }
        }
        if (squares.size() != 4)
            continue;
        QList<int> lit;
        for (int i = 0; i < squares.size(); ++i)
            if (squares[i].blue() < 120)
                lit.append(i);
        if (lit.size() == 1)
            return lit.first();
    }
    return -1;
}

struct WizardShell : LibraryShell {
    // Runs "EDS Wizard" with the user's actions; returns the wizard's result.
    int runWizard(const Drive& drive)
    {
        int result = -1;
        prompts.dialogHandlers.push_front([&](QDialog& d) {
            auto& wizard = static_cast<CEDSWizard&>(d);
            wizard.show();
            if (!QTest::qWaitForWindowExposed(&wizard))
                return int(QDialog::Rejected);
            drive(wizard);
            result = wizard.isVisible() ? int(QDialog::Rejected) : wizard.result();
            return result;
        });
        run(cmd::EdsWizard);
        return result;
    }
    QStringList edsFiles() const { return QDir(edsFolder()).entryList(QDir::Files); }
};

}  // namespace

class EdsWizardTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase() { UseTestUserFolders(m_home); }

    void registeringAnEdsFileAddsTheDeviceWithItsCopyAndIndex()
    {
        WizardShell f;
        QVERIFY(f.start());
        // A node of the network names the sensor but has no library record yet.
        LibraryDevice unregistered;
        unregistered.identity.vendorId = 673;
        unregistered.identity.deviceType = 6;
        unregistered.identity.productCode = 1052;
        unregistered.identity.majorRevision = 2;
        unregistered.identity.minorRevision = 3;
        QVERIFY(f.app->AddLibraryDeviceToActiveDoc(unregistered));
        CConfigNode* node = f.app->document()->Network().Nodes().front().get();
        node->libraryDevice = nullptr;
        f.output()->ShowLibraryItem(f.tree()->deviceNetIndex());

        const int result = f.runWizard([](CEDSWizard& w) {
            QCOMPARE(page(w), QStringLiteral("edsWizIntro"));
            chooseFlow(w, CEDSWizard::kRegister);
            QCOMPARE(page(w), QStringLiteral("edsWizFile"));
            testFile(w, kSensorEds);
            QCOMPARE(page(w), QStringLiteral("edsWizTest"));
            QCOMPARE(w.testPage().report()->rowCount(), 0);
            QCOMPARE(w.testPage().status()->text(), QStringLiteral("Error 0, Warning 0"));
            QVERIFY(w.nextButton()->isEnabled());
            next(w);
            QCOMPARE(page(w), QStringLiteral("edsWizIcon"));
            pickIcon(w.iconPage().iconList(), 7);
            next(w);
            QCOMPARE(page(w), QStringLiteral("edsWizSummary"));
            const DeviceSummaryForm* form = w.summaryPage().form();
            QCOMPARE(form->nameEdit()->text(), QStringLiteral("FS-42 Lichttaster DeviceNet"));
            QCOMPARE(form->versionEdit()->text(), QStringLiteral("2.3"));
            QCOMPARE(form->typeEdit()->text(), QStringLiteral("Photoelectric Sensor"));
            QCOMPARE(form->vendorEdit()->text(), QStringLiteral("Feldmann Sensorik GmbH"));
            QCOMPARE(w.nextButton()->text(), QStringLiteral("Finish(&F)"));
            next(w);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(f.prompts.messages.isEmpty());

        // The copy: a new name of its own in the EDS folder, the file's bytes.
        const QStringList files = f.edsFiles();
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{6,8}-\\d{3,6}-\\d+-\\d+\\.eds$")).match(files.first()).hasMatch(),
                 qPrintable(files.first()));
        QCOMPARE(readFile(f.edsFolder() + files.first()), readFile(kSensorEds));
        // The index files, byte for byte.
        QCOMPARE(readFile(f.indexFile("vendtype.ind")),
                 Le32(1) + Le32(6) + Text("Photoelectric Sensor") + Le32(1) + Le32(673) +
                     Text("Feldmann Sensorik GmbH") + Le32(1) + Le32(0));
        QCOMPARE(readFile(f.indexFile("deviceindex.ind")),
                 Le32(1) + Text(files.first().toLatin1().constData()) + Le32(7) + QByteArray(1, '\0') + Le32(673) +
                     Le32(6) + Le32(1052) + Le32(2) + Le32(3) + Name40("FS-42 Lichttaster DeviceNet") +
                     Name40("FS-42-DN-M12") + Le32(0) + Le32(0) + Le32(0));
        // The tree, the node, the output bar.
        QVERIFY(
            ItemAt(f.tree(), {"DeviceNet", "Device Type", "Photoelectric Sensor", "FS-42 Lichttaster DeviceNet"}).isValid());
        QVERIFY(ItemAt(f.tree(), {"DeviceNet", "Manufacturer", "Feldmann Sensorik GmbH", "Photoelectric Sensor",
                                  "FS-42 Lichttaster DeviceNet"}).isValid());
        QCOMPARE(node->libraryDevice, f.library().Devices().front().get());
        QCOMPARE(f.lastMessage(), QStringLiteral("Successfully added new device FS-42 Lichttaster DeviceNet. Device "
                                                 "manufacturer: Feldmann Sensorik GmbH device type: Photoelectric Sensor."));
        QCOMPARE(f.output()->findList()->topLevelItemCount(), 0);
    }

    void theMakersGatewayIsRegisteredAsAMaster_data()
    {
        QTest::addColumn<QString>("eds");
        QTest::addColumn<int>("master");
        QTest::newRow("the maker's gateway") << kGatewayEds << 1;
        QTest::newRow("the maker's drive") << kDriveEds << 0;
        QTest::newRow("another maker's device") << kSensorEds << 0;
    }

    void theMakersGatewayIsRegisteredAsAMaster()
    {
        QFETCH(QString, eds);
        QFETCH(int, master);
        WizardShell f;
        QVERIFY(f.start());
        f.runWizard([&](CEDSWizard& w) {
            chooseFlow(w, CEDSWizard::kRegister);
            testFile(w, eds);
            next(w);
            next(w);
            next(w);
        });
        QCOMPARE(f.library().Devices().size(), size_t(1));
        QCOMPARE(int(f.library().Devices().front()->master), master);
    }

    void theSameFileTwiceIsRefusedAndItsSecondCopyRemoved()
    {
        WizardShell f;
        QVERIFY(f.start());
        const Drive registerDrive = [](CEDSWizard& w) {
            chooseFlow(w, CEDSWizard::kRegister);
            testFile(w, kDriveEds);
            next(w);
            next(w);
            next(w);
        };
        f.runWizard(registerDrive);
        const QByteArray index = readFile(f.indexFile("deviceindex.ind"));
        const QStringList files = f.edsFiles();
        f.runWizard(registerDrive);
        QCOMPARE(f.prompts.texts(),
                 QStringList{"Device VF-550 AC Drive 480V 11kW already exists in the device library!"});
        QCOMPARE(f.edsFiles(), files);
        QCOMPARE(readFile(f.indexFile("deviceindex.ind")), index);
        QCOMPARE(f.output()->messageList()->topLevelItemCount(), 1);
    }

    // The seed tool registers the device while the wizard is open: Finish finds it registered (the
    // library is read again first), says so and leaves no copy; the seed tool's registration stands.
    void aDeviceAnotherProgramRegisteredMeanwhileIsFound()
    {
        WizardShell f;
        QVERIFY(f.start());
        f.runWizard([&](CEDSWizard& w) {
            chooseFlow(w, CEDSWizard::kRegister);
            testFile(w, kDriveEds);
            next(w);
            next(w);
            QProcess tool;
            tool.start(QStringLiteral(SEED_TOOL), {f.root(), kDriveEds});
            QVERIFY(tool.waitForFinished(kHangGuardMs));
            QCOMPARE(tool.exitCode(), 0);
            next(w);
        });
        QCOMPARE(f.prompts.texts(),
                 QStringList{"Device VF-550 AC Drive 480V 11kW already exists in the device library!"});
        QCOMPARE(f.edsFiles(), QStringList{"ac_drive_lf_110k.eds"});
        QCOMPARE(f.output()->messageList()->topLevelItemCount(), 0);
        QVERIFY(ItemAt(f.tree(), devicePath("AC Drive", "VF-550 AC Drive 480V 11kW")).isValid());
        RecordedEvents next;
        CEDSLibManager reloaded(f.root(), &next);
        QCOMPARE(reloaded.Load(), 1);
        QCOMPARE(reloaded.Devices().size(), size_t(1));
        QCOMPARE(reloaded.Devices().front()->edsFileName, std::string("ac_drive_lf_110k.eds"));
        QVERIFY(next.messages.empty());
    }

    // A file whose name has the form of the library's temporary files, which a start removes: its
    // copy gets a name of its own, and outlives the next start.
    void aFileNamedAsALeftTemporaryIsCopiedUnderANameOfItsOwn()
    {
        WizardShell f;
        QVERIFY(f.start());
        QTemporaryDir sources;
        const QString given = sources.path() + QStringLiteral("/.fs42.eds.0123456789abcdef.tmp");
        QVERIFY(QFile::copy(kSensorEds, given));
        f.runWizard([&](CEDSWizard& w) {
            chooseFlow(w, CEDSWizard::kRegister);
            testFile(w, given);
            next(w);
            next(w);
            next(w);
        });
        QCOMPARE(f.library().Devices().size(), size_t(1));
        const QString copy = QString::fromStdString(f.library().Devices().front()->edsFileName);
        QVERIFY2(!copy.startsWith(u'.'), qPrintable(copy));
        RecordedEvents next;
        CEDSLibManager reloaded(f.root(), &next);
        QCOMPARE(reloaded.Load(), 1);
        QVERIFY(next.messages.empty());
        QCOMPARE(readFile(f.edsFolder() + copy), readFile(kSensorEds));
    }

    void aCopyThatCannotBeMadeRegistersNothing()
    {
        WizardShell f;
        QVERIFY(f.start());
        QVERIFY(QDir(f.edsFolder()).removeRecursively());
        f.runWizard([](CEDSWizard& w) {
            chooseFlow(w, CEDSWizard::kRegister);
            testFile(w, kSensorEds);
            next(w);
            next(w);
            next(w);
        });
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY2(f.prompts.texts().first().startsWith(QStringLiteral("Failed to copy file ") + kSensorEds + " to " +
                                                       f.edsFolder()),
                 qPrintable(f.prompts.texts().first()));
        QVERIFY(f.library().Devices().empty());
    }

    // A library that holds as many devices as a library can: the test page says so, and Next stays
    // there; Finish, reached anyway, copies and registers nothing.
    void aFullLibraryIsSaidAtTheTestPage()
    {
        WizardShell f;
        QVERIFY(f.start());
        LibraryFolder full;
        const FullLibraryFiles files = FullLibrary(10, 100000);
        QVERIFY(writeFile(full.index("vendtype.ind"), files.vendtype));
        QVERIFY(writeFile(full.index("deviceindex.ind"), files.deviceindex));
        CEDSLibManager library(full.root());
        QCOMPARE(library.Load(), 1);
        const QString said = QStringLiteral("The device library is full, so FS-42 Lichttaster DeviceNet is not registered: "
                                            "it holds 100000 devices and revisions, as many as a library can hold. Log "
                                            "out devices that are no longer needed with the EDS Wizard to make room.");

        CEDSWizard w({&library, &f.app->libraryImages(), &f.app->search()}, f.frame());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        chooseFlow(w, CEDSWizard::kRegister);
        testFile(w, kSensorEds);
        QCOMPARE(page(w), QStringLiteral("edsWizTest"));
        next(w);
        QCOMPARE(page(w), QStringLiteral("edsWizTest"));
        QCOMPARE(f.prompts.texts(), QStringList{said});

        struct Windows : LibraryWindows {
            QStringList output;
            void OutputMessage(int, const QString& text) override { output.append(text); }
            void ClearFindResults() override {}
            void RefreshTree() override {}
            void RepaintView() override {}
        } windows;
        f.prompts.messages.clear();
        QVERIFY(!RegisterEdsDevice(library, w.data(), QStringLiteral("2024115-10203-5-1234.eds"), windows));
        QCOMPARE(f.prompts.texts(), QStringList{said});
        QVERIFY(windows.output.isEmpty());
        QVERIFY(QDir(full.root() + "/System/EDS").isEmpty());
        QCOMPARE(readFile(full.index("deviceindex.ind")), files.deviceindex);
        QCOMPARE(library.Devices().size(), size_t(100000));
    }

    // A change the wizard makes whose index file cannot be written (a folder stands in its place,
    // or the program runs under a file-size limit, as a shell's "ulimit -f" sets it): one box says
    // why, the output bar logs nothing, and the library stays as it was: its folder byte for byte
    // (no EDS file copied or removed; vendtype.ind, written first, put back), its lists and its tree.
    void aChangeThatCannotBeSavedChangesNothing_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<bool>("fixture");   // the fixture library first, else an empty one
        QTest::addColumn<QString>("blocked");  // the index file that cannot be written
        QTest::addColumn<bool>("limited");   // by the file-size limit, else by a folder in its place
        QTest::addColumn<QString>("why");
        const QString folder = QStringLiteral("replace: Is a directory");
        const QString tooLarge = QStringLiteral("write: File too large");
        // A registration renames vendtype.ind first, a log-out deviceindex.ind.
        QTest::newRow("register") << int(CEDSWizard::kRegister) << false << "deviceindex.ind" << false << folder;
        QTest::newRow("register, vendtype.ind") << int(CEDSWizard::kRegister) << false << "vendtype.ind" << false << folder;
        QTest::newRow("log out") << int(CEDSWizard::kLogOut) << true << "deviceindex.ind" << false << folder;
        QTest::newRow("icon") << int(CEDSWizard::kChangeIcon) << true << "deviceindex.ind" << false << folder;
        // The log-out leaves a type without devices: deviceindex.ind, written first, does not fit.
        QTest::newRow("log out, a file-size limit")
            << int(CEDSWizard::kLogOut) << true << "deviceindex.ind" << true << tooLarge;
        QTest::newRow("icon, a file-size limit")
            << int(CEDSWizard::kChangeIcon) << true << "deviceindex.ind" << true << tooLarge;
    }

    void aChangeThatCannotBeSavedChangesNothing()
    {
        QFETCH(int, flow);
        QFETCH(bool, fixture);
        QFETCH(QString, blocked);
        QFETCH(bool, limited);
        QFETCH(QString, why);
        WizardShell f;
        QVERIFY(f.start());
        if (fixture)
            f.registerFixture();
        const QString blockedPath = f.indexFile(blocked.toLatin1().constData());
        auto index = FilesOf(f.root() + "/System/Index");
        const auto eds = FilesOf(f.edsFolder());
        const std::string lists = DumpLibrary(f.library());
        const QString tree = DumpTree(f.tree(), f.app->libraryImages().small);
        const int logged = f.output()->messageList()->topLevelItemCount();

        // The program ignores SIGXFSZ from its start on, which this test leaves to it. A folder turns
        // up in the file's place as the change renames its new file there.
        std::unique_ptr<FileSizeLimit> limit;
        std::unique_ptr<RenameFaults> folderInPlace;
        if (limited) {
            limit = std::make_unique<FileSizeLimit>(64);
        } else {
            folderInPlace = std::make_unique<RenameFaults>(std::vector<RenameFault>{{blockedPath}});
            index[blocked.toStdString()] = "<folder>";
        }
        const int result = f.runWizard([&](CEDSWizard& w) {
            chooseFlow(w, flow);
            if (flow == CEDSWizard::kRegister) {
                testFile(w, kSensorEds);
                next(w);
                next(w);
            } else {
                next(w);  // FS-42, the preselected device; its icon: the one below its own
            }
            next(w);
        });
        limit.reset();
        folderInPlace.reset();
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(f.prompts.texts(),
                 QStringList{QStringLiteral("The device library index file %1 cannot be written: %2. This change of the "
                                            "library is not saved, and the library is left as it was.")
                                 .arg(blockedPath, why)});
        QCOMPARE(f.output()->messageList()->topLevelItemCount(), logged);
        QCOMPARE(FilesOf(f.root() + "/System/Index"), index);
        QCOMPARE(FilesOf(f.edsFolder()), eds);
        QCOMPARE(DumpLibrary(f.library()), lists);
        QCOMPARE(DumpTree(f.tree(), f.app->libraryImages().small), tree);
    }

    void theButtonTextsFollowThePage_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("texts");  // Next's text on each page of the flow
        QTest::newRow("register") << 0
                                  << QStringList{"Start(&S)", "Next step (&N)", "Next step (&N)", "Next step (&N)",
                                                 "Next step (&N)", "Finish(&F)"};
        QTest::newRow("log out") << 1 << QStringList{"Start(&S)", "Next step (&N)", "Next step (&N)", "Finish(&F)"};
        QTest::newRow("change the icon")
            << 2 << QStringList{"Start(&S)", "Next step (&N)", "Next step (&N)", "Finish(&F)"};
    }

    void theButtonTextsFollowThePage()
    {
        QFETCH(int, action);
        QFETCH(QStringList, texts);
        WizardShell f;
        QVERIFY(f.start());
        f.registerFixture();
        const int result = f.runWizard([&](CEDSWizard& w) {
            QStringList seen;
            QList<bool> previousShown;
            walkFlow(w, action, int(texts.size()), [&](int) {
                seen.append(w.nextButton()->text());
                previousShown.append(w.previousButton()->isVisible());
            });
            QCOMPARE(seen, texts);
            QCOMPARE(previousShown.count(false), 1);
            QVERIFY(!previousShown.first());
            // Cancel on the last page: nothing happens.
            QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(f.library().Devices().size(), size_t(5));
        QVERIFY(f.output()->messageList()->topLevelItemCount() == 0);
    }

    // The banner's four steps: the introduction, the action, the flow's pages, the flow's last
    // page; each page lights its own, going forward and back.
    void theBannerLightsThePagesOwnStep_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QList<int>>("steps");  // the lit step on each page of the flow
        QTest::newRow("register") << 0 << QList<int>{0, 1, 2, 2, 2, 3};
        QTest::newRow("log out") << 1 << QList<int>{0, 1, 2, 3};
        QTest::newRow("change the icon") << 2 << QList<int>{0, 1, 2, 3};
    }

    void theBannerLightsThePagesOwnStep()
    {
        QFETCH(int, action);
        QFETCH(QList<int>, steps);
        WizardShell f;
        QVERIFY(f.start());
        f.registerFixture();
        f.runWizard([&](CEDSWizard& w) {
            QList<int> seen;
            walkFlow(w, action, int(steps.size()), [&](int) { seen.append(litStep(w.currentPage())); });
            QCOMPARE(seen, steps);
            QList<int> back;
            for (int i = 0; i < steps.size(); ++i) {
                back.prepend(litStep(w.currentPage()));
                previous(w);
            }
            QCOMPARE(back, steps);
            w.reject();
        });
    }

    // The file page opens with its name field focused, so that what the user types goes there,
    // and the field and its Browse button are the first Tab stops before the wizard's buttons.
    void theFilePageTakesWhatIsTyped()
    {
        WizardShell f;
        QVERIFY(f.start());
        f.runWizard([&](CEDSWizard& w) {
            QTRY_VERIFY_WITH_TIMEOUT(w.isActiveWindow(), kHangGuardMs);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // Start
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // Next step: register
            QCOMPARE(page(w), QStringLiteral("edsWizFile"));
            QTest::keyClicks(QApplication::focusWidget(), kSensorEds);
            QCOMPARE(w.filePage().pathEdit()->text(), kSensorEds);
            QStringList stops;
            for (int i = 0; i < 5; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                stops.append(QApplication::focusWidget()->objectName());
            }
            QCOMPARE(stops, (QStringList{"browse", "previous", "next", "cancel", "edsPath"}));
            // Back to the action page and on again: the field has the focus again, with what was typed.
            previous(w);
            next(w);
            QCOMPARE(QApplication::focusWidget(), w.filePage().pathEdit());
            QCOMPARE(w.filePage().pathEdit()->text(), kSensorEds);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(page(w), QStringLiteral("edsWizTest"));
            w.reject();
        });
    }

    void goingBackToTheActionPageOffersAnotherFlow()
    {
        WizardShell f;
        QVERIFY(f.start());
        f.registerFixture();
        f.runWizard([](CEDSWizard& w) {
            chooseFlow(w, CEDSWizard::kRegister);
            QCOMPARE(page(w), QStringLiteral("edsWizFile"));
            QTest::keyClicks(w.filePage().pathEdit(), QStringLiteral("/tmp/a.eds"));
            previous(w);
            QCOMPARE(page(w), QStringLiteral("edsWizAction"));
            QCOMPARE(w.pageCount(), 2);
            chooseAction(w, CEDSWizard::kLogOut);
            next(w);
            QCOMPARE(page(w), QStringLiteral("edsWizDevList"));
            // Back again and into the first flow: its page comes back with what was typed.
            previous(w);
            chooseAction(w, CEDSWizard::kRegister);
            next(w);
            QCOMPARE(page(w), QStringLiteral("edsWizFile"));
            QCOMPARE(w.filePage().pathEdit()->text(), QStringLiteral("/tmp/a.eds"));
            // Previous on the introduction does nothing.
            previous(w);
            previous(w);
            QCOMPARE(w.currentIndex(), 0);
            w.OnPrevious();
            QCOMPARE(w.currentIndex(), 0);
            w.reject();
        });
    }

    void anEmptyFileNameStopsAtTheFilePage()
    {
        WizardShell f;
        QVERIFY(f.start());
        f.runWizard([&](CEDSWizard& w) {
            chooseFlow(w, CEDSWizard::kRegister);
            next(w);
            QCOMPARE(page(w), QStringLiteral("edsWizFile"));
            QCOMPARE(f.prompts.texts(), QStringList{"The EDS file name is empty, please fill it out first!"});
            QCOMPARE(w.filePage().focusWidget(), w.filePage().pathEdit());
            // Browse fills the name from the file dialog.
            f.prompts.fileAnswers.push_back(kSensorEds);
            QTest::mouseClick(w.filePage().browseButton(), Qt::LeftButton);
            QCOMPARE(f.prompts.fileFilters, QStringList{"EDS Files (*.eds)"});
            QCOMPARE(w.filePage().pathEdit()->text(), kSensorEds);
            next(w);
            QCOMPARE(page(w), QStringLiteral("edsWizTest"));
            w.reject();
        });
    }

    void aDamagedFileIsOneErrorRowAndNextStaysDisabled_data()
    {
        QTest::addColumn<QString>("eds");          // a path, or the name of a file the test writes
        QTest::addColumn<QByteArray>("holds");     // what that file holds
        QTest::addColumn<qint64>("length");        // and how long it is, the rest sparse (0: what it holds)
        QTest::addColumn<QString>("description");
        QTest::newRow("syntax error") << kDamagedEds << QByteArray() << qint64(0)
                                      << QStringLiteral("Error: line 12 Information: Each entry should end with \";\"");
        QTest::newRow("empty file") << QStringLiteral("empty.eds") << QByteArray() << qint64(0)
                                    << QStringLiteral("Error: line 0 Information: The EDS file is empty.");
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/folder/device.eds") << QByteArray() << qint64(0)
                                      << QStringLiteral("Error: line 0 Information: The EDS file cannot be read: No such file or directory");
        QTest::newRow("no device") << QStringLiteral("notes.eds") << QByteArray("Meeting notes, not an EDS file at all.\n")
                                   << qint64(0)
                                   << QStringLiteral("Error: line 0 Information: There is no [Device] section, so the "
                                                     "file names no device.");
        // A file longer than any EDS file is refused unread; a fault in a line of a megabyte is quoted short.
        QTest::newRow("longer than any EDS file")
            << QStringLiteral("junk.eds") << QByteArray("[Device] ") << (qint64(64) << 20)
            << QStringLiteral("Error: line 0 Information: The EDS file is 67108864 bytes long: the library takes no EDS "
                              "file longer than 8388608 bytes.");
        QTest::newRow("a fault in a long line")
            << QStringLiteral("junk.eds") << "[Device] " + QByteArray(1 << 20, 'x') << qint64(0)
            << QStringLiteral("Error: line 1 Information: In the [Device] block%1...Not a complete entry")
                   .arg(QString(40, u'x'));
    }

    void aDamagedFileIsOneErrorRowAndNextStaysDisabled()
    {
        QFETCH(QString, eds);
        QFETCH(QByteArray, holds);
        QFETCH(qint64, length);
        QFETCH(QString, description);
        QTemporaryDir work;
        if (!eds.contains(u'/')) {
            eds = work.filePath(eds);
            QVERIFY(writeFile(eds, holds));
            if (length > 0)
                QVERIFY(QFile::resize(eds, length));
        }
        WizardShell f;
        QVERIFY(f.start());
        const int result = f.runWizard([&](CEDSWizard& w) {
            chooseFlow(w, CEDSWizard::kRegister);
            // A good file first: its device is what the wizard would register...
            testFile(w, kSensorEds);
            QCOMPARE(w.data().device.identity.productCode, 1052);
            previous(w);
            // ...until another file is tested: nothing of the first one stays.
            testFile(w, eds);
            QTableWidget* report = w.testPage().report();
            QCOMPARE(report->rowCount(), 1);
            QCOMPARE(report->item(0, 0)->text(), QStringLiteral("0"));
            QCOMPARE(report->item(0, 1)->text(), QStringLiteral("Error"));
            QCOMPARE(report->item(0, 2)->text(), description);
            QCOMPARE(report->horizontalHeaderItem(1)->text(), QStringLiteral("Type"));
            QCOMPARE(report->horizontalHeaderItem(2)->text(), QStringLiteral("Description"));
            // The description is shown whole: its row is as high as its wrapped lines.
            const QRect needed = report->fontMetrics().boundingRect(
                QRect(0, 0, report->columnWidth(2) - 8, 1000), Qt::TextWordWrap, description);
            QVERIFY(report->rowHeight(0) >= needed.height());
            QCOMPARE(w.testPage().status()->text(), QStringLiteral("Error 1, Warning 0"));
            QVERIFY(!w.nextButton()->isEnabled());
            QCOMPARE(w.data().device.identity.productCode, 0);
            QCOMPARE(w.data().vendor.name, std::string());
            // Should Next be reached all the same, the test page refuses.
            w.OnNext();
            QCOMPARE(page(w), QStringLiteral("edsWizTest"));
            QCOMPARE(f.prompts.texts(),
                     QStringList{eds + QStringLiteral(" EDS file has an error message and cannot be registered!")});
            screens::keep(&w, "eds_wizard_test_error");
            // Back and a good file: the report is empty again and Next comes back.
            previous(w);
            testFile(w, kSensorEds);
            QCOMPARE(report->rowCount(), 0);
            QVERIFY(w.nextButton()->isEnabled());
            QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(f.library().Devices().empty());
        QVERIFY(f.edsFiles().isEmpty());
    }

    void viewFileOpensAPerUserCopy()
    {
        WizardShell f;
        QVERIFY(f.start());
        f.runWizard([](CEDSWizard& w) {
            chooseFlow(w, CEDSWizard::kRegister);
            testFile(w, kSensorEds);
            QTest::mouseClick(w.testPage().viewButton(), Qt::LeftButton);
            testFile(w, kSensorEds);
            w.reject();
        });
        QCOMPARE(f.prompts.opened.size(), 1);
        const QString copy = f.prompts.opened.first();
        QCOMPARE(copy, EdsViewCopyPath());
        QVERIFY(copy.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
        QVERIFY(copy.endsWith(QStringLiteral("tempedsfiletoopen.txt")));
        QVERIFY(!copy.startsWith(f.app->programDirectory()));
        QCOMPARE(readFile(copy), readFile(kSensorEds));
        // A second view replaces the old copy, even one marked read-only.
        QFile::setPermissions(copy, QFile::ReadOwner);
        ViewEdsFile(kGatewayEds);
        QCOMPARE(readFile(copy), readFile(kGatewayEds));
    }

    // Removing the old copy never reaches through a symbolic link: the link goes and the file it
    // named keeps its mode and its bytes; a link standing for the copy's folder keeps its folder's
    // mode too.
    void viewFileRemovesALinkNeverItsFile()
    {
        WizardShell f;
        QVERIFY(f.start());
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
        QVERIFY(writeFile(victim, "keep me"));
        QVERIFY(QFile::setPermissions(victim, QFile::ReadOwner));
        const QString copy = EdsViewCopyPath();
        QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
        QFile::remove(copy);
        QVERIFY(QFile::link(victim, copy));
        const auto modeOf = [](const QString& path) {
            struct stat st {};
            return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };

        ViewEdsFile(kSensorEds);
        QVERIFY(!QFileInfo(copy).isSymLink());
        QCOMPARE(readFile(copy), readFile(kSensorEds));
        QCOMPARE(modeOf(victim), 0400);
        QCOMPARE(readFile(victim), QByteArray("keep me"));

        // The removal alone, of a link to a read-only file and of a link to nothing.
        const QString link = elsewhere.filePath(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(victim, link));
        QVERIFY(plat::RemoveFileForced(link));
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(modeOf(victim), 0400);
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("nothing")), link));
        QVERIFY(plat::RemoveFileForced(link));
        QVERIFY(!QFileInfo(link).isSymLink());

        // The copy's folder replaced by a link to a folder of someone else's mode.
        const QString folder = QFileInfo(copy).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        const QString shared = elsewhere.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::link(shared, folder));
        ViewEdsFile(kSensorEds);
        QCOMPARE(modeOf(shared), 0755);
        QVERIFY(QFile::remove(folder));
    }

    void loggingOutADeviceRemovesItAndItsFile()
    {
        WizardShell f;
        QVERIFY(f.start());
        f.registerFixture();
        const int result = f.runWizard([&](CEDSWizard& w) {
            chooseFlow(w, CEDSWizard::kLogOut);
            QCOMPARE(page(w), QStringLiteral("edsWizDevList"));
            QTreeView* tree = w.logOutPage().tree();
            const QAbstractItemModel* model = tree->model();
            // The types with their devices; the library's first device is selected.
            QCOMPARE(model->rowCount(), 4);
            QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("General Purpose Discrete I/O"));
            QCOMPARE(model->rowCount(model->index(0, 0, model->index(1, 0))), 3);
            QVERIFY(tree->isExpanded(model->index(3, 0)));
            QCOMPARE(selectedText(tree), QStringLiteral("FS-42"));
            // A type is no device.
            clickItem(tree, model->index(2, 0));
            next(w);
            QCOMPARE(f.prompts.texts().last(), QStringLiteral("Please choose to delete the device first!"));
            QCOMPARE(page(w), QStringLiteral("edsWizDevList"));
            // The search finds the gateway; Next shows what will go.
            QComboBox* box = w.logOutPage().findBox();
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), QStringLiteral("dn-pn"));
            QTest::mouseClick(w.logOutPage().findNextButton(), Qt::LeftButton);
            QCOMPARE(selectedText(tree), QStringLiteral("Gateway DN-PN"));
            next(w);
            QCOMPARE(page(w), QStringLiteral("edsWizDelRev"));
            const DeviceSummaryForm* form = w.logOutConfirmPage().form();
            QCOMPARE(form->nameEdit()->text(), QStringLiteral("Gateway DN-PN"));
            QCOMPARE(form->versionEdit()->text(), QStringLiteral("1.2"));
            QCOMPARE(form->typeEdit()->text(), QStringLiteral("Communication Adapter"));
            QCOMPARE(form->vendorEdit()->text(), QStringLiteral("Orvane Company"));
            QCOMPARE(imageOf(form->iconLabel()), f.app->libraryImages().largeDeviceIcon(0).toImage());
            next(w);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(!QFile::exists(f.edsFolder() + QStringLiteral("gw.eds")));
        QCOMPARE(f.edsFiles().size(), 6);
        QVERIFY(!f.library().FindLibraryDevice(IdentityOf(kFixtureDevices[0])));
        QVERIFY(!ItemAt(f.tree(), {"DeviceNet", "Device Type", "Communication Adapter"}).isValid());
        QCOMPARE(f.lastMessage(), QStringLiteral("Successfully deleted device Gateway DN-PN."));
        QCOMPARE(f.app->findHistory().first(), QStringLiteral("dn-pn"));
    }

    void theDevicePagesSearchWrapsAndReportsNothingFound()
    {
        WizardShell f;
        QVERIFY(f.start());
        f.registerFixture();
        f.runWizard([&](CEDSWizard& w) {
            chooseFlow(w, CEDSWizard::kChangeIcon);
            CEDSWizChangeIcon& p = w.changeIconPage();
            QLineEdit* edit = p.findBox()->lineEdit();
            // The box lists the search history, its first entry selected.
            QCOMPARE(p.findBox()->count(), 10);
            QCOMPARE(edit->selectedText(), QStringLiteral("AC Drive"));
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("kdn-16 i/o rev1"));
            const auto findNext = [&] {
                QTest::mouseClick(p.findNextButton(), Qt::LeftButton);
                return selectedText(p.tree());
            };
            QCOMPARE(findNext(), QStringLiteral("KDN-16 I/O Rev1.5"));
            QCOMPARE(findNext(), QStringLiteral("KDN-16 I/O Rev1.3"));
            QCOMPARE(findNext(), QStringLiteral("KDN-16 I/O Rev1.1"));
            // Past the end it starts again at the top.
            QCOMPARE(findNext(), QStringLiteral("KDN-16 I/O Rev1.5"));
            QVERIFY(f.prompts.messages.isEmpty());
            QCOMPARE(p.findBox()->itemText(0), QStringLiteral("kdn-16 i/o rev1"));
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("valve"));
            QCOMPARE(findNext(), QStringLiteral("KDN-16 I/O Rev1.5"));
            QCOMPARE(f.prompts.texts(), QStringList{"After the search is completed, no items matching valve are found!"});
            QCOMPARE(p.findBox()->count(), 12);
            w.reject();
        });
        QCOMPARE(f.app->findHistory().mid(0, 2), (QStringList{"valve", "kdn-16 i/o rev1"}));
        QCOMPARE(f.app->search().findText, QStringLiteral("valve"));
    }

    void changingAnIconThroughTheWizard()
    {
        WizardShell f;
        QVERIFY(f.start());
        f.registerFixture();
        const LibraryImages& images = f.app->libraryImages();
        // The chooser opened by "change to..." starts at the preset icon; the user picks 30.
        int chooserStart = -1;
        f.prompts.dialogHandlers.push_back([&](QDialog& d) {
            auto& chooser = static_cast<CIconList&>(d);
            chooserStart = chooser.currentIcon();
            chooser.show();
            pickIcon(chooser.list(), 30);
            return int(QDialog::Accepted);
        });
        const int result = f.runWizard([&](CEDSWizard& w) {
            chooseFlow(w, CEDSWizard::kChangeIcon);
            QCOMPARE(page(w), QStringLiteral("edsWizChangeIcon"));
            CEDSWizChangeIcon& p = w.changeIconPage();
            // FS-42 (icon 5) is preselected: the new icon starts one below it.
            QCOMPARE(imageOf(p.currentIcon()), images.largeDeviceIcon(5).toImage());
            QCOMPARE(p.newIcon(), 4);
            // The gateway has icon 0: choosing it keeps the current icon in view.
            clickItem(p.tree(), FindItem(p.tree(), QStringLiteral("Gateway DN-PN")));
            QCOMPARE(imageOf(p.currentIcon()), images.largeDeviceIcon(0).toImage());
            QTest::mouseClick(p.changeButton(), Qt::LeftButton);
            QCOMPARE(chooserStart, 4);
            QCOMPARE(p.newIcon(), 30);
            QCOMPARE(imageOf(p.newIconStatic()), images.largeDeviceIcon(30).toImage());
            next(w);
            QCOMPARE(page(w), QStringLiteral("edsWizIconReview"));
            const DeviceSummaryForm* form = w.iconConfirmPage().form();
            QCOMPARE(form->nameEdit()->text(), QStringLiteral("Gateway DN-PN"));
            QCOMPARE(imageOf(form->iconLabel()), images.largeDeviceIcon(0).toImage());
            QCOMPARE(imageOf(form->newIconLabel()), images.largeDeviceIcon(30).toImage());
            next(w);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(f.library().FindLibraryDevice(IdentityOf(kFixtureDevices[0]))->iconIndex, 30);
        const QModelIndex item =
            ItemAt(f.tree(), {"DeviceNet", "Device Type", "Communication Adapter", "Gateway DN-PN"});
        QCOMPARE(ImageIndex(item.data(Qt::DecorationRole).value<QIcon>(), images.small), 40);
        QCOMPARE(f.lastMessage(), QStringLiteral("Successfully changed the icon of device Gateway DN-PN."));
        CEDSLibManager reread(f.root());
        reread.Load();
        QCOMPARE(reread.FindLibraryDevice(IdentityOf(kFixtureDevices[0]))->iconIndex, 30);
    }

    void theIconFlowRefusesNoDeviceAndTheSameIcon()
    {
        WizardShell f;
        QVERIFY(f.start());
        f.registerFixture();
        f.prompts.dialogHandlers.push_back([&](QDialog& d) {
            auto& chooser = static_cast<CIconList&>(d);
            chooser.show();
            pickIcon(chooser.list(), 5);
            return int(QDialog::Accepted);
        });
        f.runWizard([&](CEDSWizard& w) {
            chooseFlow(w, CEDSWizard::kChangeIcon);
            CEDSWizChangeIcon& p = w.changeIconPage();
            // The sensor's own icon chosen again.
            QTest::mouseClick(p.changeButton(), Qt::LeftButton);
            QCOMPARE(p.newIcon(), 5);
            next(w);
            QCOMPARE(f.prompts.texts().last(), QStringLiteral("The device icon has not been modified!"));
            QCOMPARE(page(w), QStringLiteral("edsWizChangeIcon"));
            // No device selected: "change to..." and Next refuse, a double click does nothing.
            clickItem(p.tree(), p.tree()->model()->index(0, 0));
            QTest::mouseClick(p.changeButton(), Qt::LeftButton);
            QCOMPARE(f.prompts.texts().last(),
                     QStringLiteral("Please select the device you want to modify the icon first!"));
            QTest::mouseDClick(p.tree()->viewport(), Qt::LeftButton, {},
                               middleOf(p.tree(), p.tree()->model()->index(0, 0)));
            next(w);
            QCOMPARE(page(w), QStringLiteral("edsWizChangeIcon"));
            QCOMPARE(f.prompts.messages.size(), 3);
            w.reject();
        });
        QCOMPARE(f.library().FindLibraryDevice(IdentityOf(kFixtureDevices[4]))->iconIndex, 5);
        QVERIFY(f.prompts.dialogHandlers.empty());
    }

    void aConfirmationShowsNoNameForAnIndexThatNamesNothing()
    {
        WizardShell f;
        QVERIFY(f.start());
        f.registerFixture();
        DeviceSummaryForm form(f.app->libraryImages(), false);
        LibraryDevice stray;
        SetIdentityName(stray.identity.productName, "Stray");
        stray.typeIndex = 40;
        stray.vendorIndex = -3;
        form.ShowLibraryDevice(f.library(), stray);
        QCOMPARE(form.nameEdit()->text(), QStringLiteral("Stray"));
        QCOMPARE(form.typeEdit()->text(), QString());
        QCOMPARE(form.vendorEdit()->text(), QString());
        stray.typeIndex = 1;
        stray.vendorIndex = 2;
        form.ShowLibraryDevice(f.library(), stray);
        QCOMPARE(form.typeEdit()->text(), QStringLiteral("General Purpose Discrete I/O"));
        QCOMPARE(form.vendorEdit()->text(), QStringLiteral("Orvane Company"));
    }

    void everyPageShowsItsTextsWhole()
    {
        WizardShell f;
        QVERIFY(f.start());
        f.registerFixture();
        const auto keep = [](CEDSWizard& w) {
            QCoreApplication::processEvents();
            screens::textsFit(&w);
            screens::keep(&w, QStringLiteral("eds_wizard_%1_%2").arg(w.currentIndex()).arg(page(w)));
        };
        f.runWizard([&](CEDSWizard& w) {
            keep(w);
            next(w);
            keep(w);
            next(w);
            keep(w);
            testFile(w, kDriveEds);
            keep(w);
            next(w);
            pickIcon(w.iconPage().iconList(), 3);
            keep(w);
            next(w);
            keep(w);
            previous(w);
            previous(w);
            previous(w);
            previous(w);
            chooseAction(w, CEDSWizard::kLogOut);
            next(w);
            keep(w);
            next(w);
            keep(w);
            previous(w);
            previous(w);
            chooseAction(w, CEDSWizard::kChangeIcon);
            next(w);
            keep(w);
            next(w);
            keep(w);
            w.reject();
        });
    }
};

QTEST_MAIN(EdsWizardTest)
#include "test_eds_wizard.moc"
