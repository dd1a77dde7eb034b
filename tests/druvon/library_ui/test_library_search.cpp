// The library search: the search dialog's start, its checks and history, Find Next and Find ALL
// over a fixture library with their end messages, the continuation after a match and the start
// again at the root, and the Find tab of the output bar.
#include "library_shell.h"

#include "druvon/library_ui/device_search_dlg.h"
#include "druvon/library_ui/library_search.h"
#include "support/screens.h"
#include "support/hang_guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Records the caption each message box was shown with.
struct CaptionedPrompts : ScriptedPrompts {
    QStringList captions;
    int message(int textId, const QString& text, plat::Buttons buttons, plat::Icon icon) override
    {
        captions.append(plat::ShownCaption());
        return ScriptedPrompts::message(textId, text, buttons, icon);
    }
};

struct SearchShell : LibraryShell {
    CDeviceSearch* dialog() const { return frame()->searchDialog(); }
    LibrarySearchState& state() const { return app->search(); }
    // Types a text into the dialog's find box and presses the start button.
    void search(const QString& text)
    {
        QLineEdit* edit = dialog()->findBox()->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::mouseClick(dialog()->startButton(), Qt::LeftButton);
    }
    QString selectedPath() const
    {
        QStringList path;
        for (QModelIndex i = tree()->selectedIndex(); i.isValid(); i = i.parent())
            path.prepend(i.data().toString());
        return path.join(u'/');
    }
    QStringList findRows() const
    {
        QStringList rows;
        const QTreeWidget* list = output()->findList();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows.append(list->topLevelItem(i)->text(0) + u' ' + list->topLevelItem(i)->text(1));
        return rows;
    }
};

}  // namespace

using Options = std::array<int, 5>;
Q_DECLARE_METATYPE(Options)

class LibrarySearchTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // A started program with the fixture library, its own prompts recording captions, the
    // search dialog open with "Device Type" ticked.
    static void open(SearchShell& f, CaptionedPrompts& prompts)
    {
        Q_UNUSED(prompts);
        QVERIFY(f.start());
        f.registerFixture();
        QVERIFY(f.run(cmd::FindDevice));
        QVERIFY(f.dialog()->isVisible());
        QTest::mouseClick(f.dialog()->typeBox(), Qt::LeftButton);
        QVERIFY(f.dialog()->typeBox()->isChecked());
    }

private slots:
    void initTestCase() { UseTestUserFolders(m_home); }

    void theDialogStartsWithNothingTickedAndRefusesWhatCannotBeSearched()
    {
        SearchShell f;
        CaptionedPrompts prompts;
        QVERIFY(f.start());
        QVERIFY(f.run(cmd::FindDevice));
        CDeviceSearch* d = f.dialog();
        QVERIFY(f.frame()->commands().action(cmd::FindDevice)->isChecked());
        QVERIFY(!d->typeBox()->isChecked() && !d->vendorBox()->isChecked() && !d->deviceBox()->isChecked());
        QVERIFY(!d->vendorBox()->isEnabled() && !d->deviceBox()->isEnabled());
        QVERIFY(d->findNextButton()->isChecked() && d->fuzzyButton()->isChecked());
        // The start button has one text before and after the mode buttons, the text table's.
        const QString startText = d->startButton()->text();
        QCOMPARE(startText, QStringLiteral("Start searching(&G)"));
        // The history fills the box, its first entry in the edit.
        QCOMPARE(d->findBox()->count(), 10);
        QCOMPARE(d->findBox()->currentText(), QStringLiteral("AC Drive"));
        QCOMPARE(d->findBox()->lineEdit()->selectedText(), QStringLiteral("AC Drive"));
        screens::textsFit(d);
        screens::keep(d, "library_search");
        // No range: refused, the state untouched, the dialog stays.
        QTest::mouseClick(d->startButton(), Qt::LeftButton);
        QCOMPARE(prompts.ids(), QList<int>{0});
        QCOMPARE(prompts.texts().last(), QStringLiteral("You should at least choose a search range!"));
        QCOMPARE(prompts.captions.last(), QStringLiteral("Kolvira"));
        QVERIFY(d->isVisible());
        QCOMPARE(f.state().findStarted, 0);
        QCOMPARE(f.state().options, (Options{0, 0, 0, 0, 0}));
        // No text: refused, the box gets the focus.
        QTest::mouseClick(d->typeBox(), Qt::LeftButton);
        f.search(QString());
        QCOMPARE(prompts.texts().last(), QStringLiteral("Find content can't be empty!"));
        QCOMPARE(prompts.captions.last(), QStringLiteral("Kolvira"));
        QVERIFY(d->focusWidget() == d->findBox() || d->focusWidget() == d->findBox()->lineEdit());
        QCOMPARE(f.state().findStarted, 0);
        // The mode buttons name the start button.
        QTest::mouseClick(d->findAllButton(), Qt::LeftButton);
        QCOMPARE(d->startButton()->text(), startText);
        QTest::mouseClick(d->findNextButton(), Qt::LeftButton);
        QCOMPARE(d->startButton()->text(), QStringLiteral("Find Next (&G)"));
        screens::textsFit(d);
        // Escape only hides it, and the command's mark follows.
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        QVERIFY(!f.frame()->commands().action(cmd::FindDevice)->isChecked());
        QVERIFY(d->typeBox()->isChecked());
    }

    void fuzzyAndExactMatching_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("found");  // empty: nothing matches
        const QString adapter = QStringLiteral("DeviceNet/Device Type/Communication Adapter");
        QTest::newRow("fuzzy, lower case") << "adapter" << false << adapter;
        QTest::newRow("exact, lower case") << "communication adapter" << true << QString();
        QTest::newRow("exact, as written") << "Communication Adapter" << true << adapter;
        QTest::newRow("fuzzy, a device's name") << "KDN" << false << QString();
        QTest::newRow("fuzzy, inside a word") << "ELECTRIC" << false
                                              << QStringLiteral("DeviceNet/Device Type/Photoelectric Sensor");
    }

    void fuzzyAndExactMatching()
    {
        QFETCH(QString, text);
        QFETCH(bool, exact);
        QFETCH(QString, found);
        SearchShell f;
        CaptionedPrompts prompts;
        open(f, prompts);
        if (exact)
            QTest::mouseClick(f.dialog()->exactButton(), Qt::LeftButton);
        f.search(text);
        QVERIFY(!f.dialog()->isVisible());
        QCOMPARE(f.state().findStarted, 1);
        QCOMPARE(f.state().findText, text);
        if (found.isEmpty()) {
            QCOMPARE(prompts.texts(), QStringList{"Find completed!"});
            QCOMPARE(prompts.captions, QStringList{"Druvon"});
            QCOMPARE(f.state().findCompleted, 1);
            QCOMPARE(f.output()->findList()->topLevelItemCount(), 0);
        } else {
            QVERIFY(prompts.messages.isEmpty());
            QCOMPARE(f.selectedPath(), found);
            QCOMPARE(f.state().findCompleted, 0);
            QVERIFY(f.tree()->hasFocus());
            QCOMPARE(f.findRows().size(), 1);
            QCOMPARE(f.output()->tabs()->currentIndex(), 1);
        }
    }

    void findNextContinuesAfterTheMatchThenEndsAndReopens()
    {
        SearchShell f;
        CaptionedPrompts prompts;
        open(f, prompts);
        // "Discrete I/O" is a type listed under "Device Type" and under two makers.
        f.search(QStringLiteral("discrete"));
        QCOMPARE(f.selectedPath(), QStringLiteral("DeviceNet/Device Type/General Purpose Discrete I/O"));
        QVERIFY(f.run(cmd::FindNext));
        QCOMPARE(f.selectedPath(),
                 QStringLiteral("DeviceNet/Manufacturer/Kestrel Automation/General Purpose Discrete I/O"));
        // The Find tab holds the last match only, numbered from 0.
        QCOMPARE(f.findRows(), QStringList{"0 General Purpose Discrete I/O"});
        QVERIFY(f.run(cmd::FindNext));
        QCOMPARE(f.selectedPath(), QStringLiteral("DeviceNet/Manufacturer/Orvane Company/General Purpose Discrete I/O"));
        QVERIFY(prompts.messages.isEmpty());
        // Nothing after it: "Find completed!", then Find Next opens the dialog in "Find Next" mode.
        QVERIFY(f.run(cmd::FindNext));
        QCOMPARE(prompts.texts(), QStringList{"Find completed!"});
        QCOMPARE(f.state().findCompleted, 1);
        QTest::mouseClick(f.dialog()->findAllButton(), Qt::LeftButton);
        f.dialog()->hide();
        QVERIFY(f.run(cmd::FindNext));
        QVERIFY(f.dialog()->isVisible());
        QVERIFY(f.dialog()->findNextButton()->isChecked());
        // Pressed again while the dialog is open, it closes it.
        QVERIFY(f.run(cmd::FindNext));
        QVERIFY(!f.dialog()->isVisible());
    }

    void findNextBeforeAnySearchOpensAndClosesTheDialog()
    {
        SearchShell f;
        CaptionedPrompts prompts;
        QVERIFY(f.start());
        QTest::mouseClick(f.frame()->searchDialog()->findAllButton(), Qt::LeftButton);
        QTest::keyClick(f.frame(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(f.dialog()->isVisible());
        QVERIFY(f.dialog()->findNextButton()->isChecked());
        QTest::keyClick(f.frame(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(!f.dialog()->isVisible());
        QVERIFY(prompts.messages.isEmpty());
    }

    void aMatchAtTheEndOfTheTreeStartsTheNextFindAtTheRoot()
    {
        SearchShell f;
        CaptionedPrompts prompts;
        open(f, prompts);
        f.state().options = {1, 1, 1, 0, 0};
        f.state().findText = QStringLiteral("orvane dio");
        f.state().findStarted = 1;
        f.tree()->ExpandAll();
        // The last item of the tree is Orvane DIO 8 under its maker; a find stopped there goes on
        // from the root and meets the first Orvane DIO 8 under "Device Type".
        f.frame()->FindInLibrary();
        QCOMPARE(f.selectedPath(), QStringLiteral("DeviceNet/Device Type/General Purpose Discrete I/O/Orvane DIO 8"));
        f.frame()->FindInLibrary();
        const QString last = QStringLiteral("DeviceNet/Manufacturer/Orvane Company/General Purpose Discrete I/O/Orvane DIO 8");
        QCOMPARE(f.selectedPath(), last);
        QVERIFY(!NextItemInTreeOrder(f.tree()->selectedIndex()).isValid());
        f.frame()->FindInLibrary();
        QCOMPARE(f.selectedPath(), QStringLiteral("DeviceNet/Device Type/General Purpose Discrete I/O/Orvane DIO 8"));
        QVERIFY(prompts.messages.isEmpty());
    }

    void findAllListsEveryMatchAndCounts_data()
    {
        QTest::addColumn<Options>("options");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("message");
        // A type a maker lists is found under "Device Type" and under the maker.
        QTest::newRow("a type twice") << Options{1, 0, 0, 1, 0} << "sensor"
                                      << QStringList{"0 Photoelectric Sensor", "1 Photoelectric Sensor"}
                                      << "After the find is completed, the 2 item is found to match the sensor!";
        // Makers and devices, with the revisions of a device.
        QTest::newRow("devices and revisions")
            << Options{0, 0, 1, 1, 0} << "kdn"
            << QStringList{"0 KDN-16 I/O", "1 KDN-16 I/O Rev1.5", "2 KDN-16 I/O Rev1.3", "3 KDN-16 I/O Rev1.1",
                           "4 KDN-16 I/O", "5 KDN-16 I/O Rev1.5", "6 KDN-16 I/O Rev1.3", "7 KDN-16 I/O Rev1.1"}
            << "After the find is completed, the 8 item is found to match the kdn!";
        QTest::newRow("makers") << Options{0, 1, 0, 1, 1} << "Orvane Company"
                                << QStringList{"0 Orvane Company"}
                                << "After the find is completed, the 1 item is found to match the Orvane Company!";
        QTest::newRow("nothing") << Options{1, 1, 1, 1, 0} << "valve" << QStringList()
                                 << "After the find is completed, no items matching valve are found!\n"
                                    " Try to use other search methods!";
    }

    void findAllListsEveryMatchAndCounts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        QFETCH(Options, options);
        SearchShell f;
        CaptionedPrompts prompts;
        QVERIFY(f.start());
        f.registerFixture();
        f.state().options = options;
        f.state().findText = text;
        f.state().findCompleted = 0;
        f.frame()->FindInLibrary();
        QCOMPARE(f.findRows(), rows);
        QCOMPARE(prompts.texts(), QStringList{message});
        QCOMPARE(prompts.captions, QStringList{"Druvon"});
        // "Find ALL" leaves the Find Next progress as it was.
        QCOMPARE(f.state().findCompleted, 0);
        // A double click on a row selects its item in the tree.
        if (!rows.isEmpty()) {
            CFindResultList* list = f.output()->findList();
            QTreeWidgetItem* row = list->topLevelItem(list->topLevelItemCount() - 1);
            const QPoint at = list->visualItemRect(row).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            QVERIFY(CFindResultList::treeIndexOf(row).isValid());
            QCOMPARE(f.tree()->currentIndex(), CFindResultList::treeIndexOf(row));
            QCOMPARE(f.tree()->selectedIndex(), CFindResultList::treeIndexOf(row));
        }
    }

    void theDialogsFindAllThroughItsButtons()
    {
        SearchShell f;
        CaptionedPrompts prompts;
        open(f, prompts);
        QTest::mouseClick(f.dialog()->findAllButton(), Qt::LeftButton);
        f.search(QStringLiteral("Motor"));
        QCOMPARE(f.findRows(), (QStringList{"0 Motor Starter", "1 Motor Starter"}));
        QCOMPARE(f.state().options, (Options{1, 0, 0, 1, 0}));
        // A change of the library empties the Find tab: its rows stood for items that are gone.
        Register(f.library(), {27, "Pneumatic Valve", 5, "Valve Works", 1, 1, 0, "VB-8", "VB-8", "vb8.eds", 1});
        QCOMPARE(f.output()->findList()->topLevelItemCount(), 0);
    }

    // Opened again with Ctrl+F after a search, the dialog waits for the next text: the find box
    // has the focus with its text selected, so what the user types replaces it.
    void reopenedTheFindBoxTakesWhatIsTyped()
    {
        SearchShell f;
        CaptionedPrompts prompts;
        open(f, prompts);
        f.search(QStringLiteral("motor"));
        QVERIFY(!f.dialog()->isVisible());
        QCOMPARE(f.selectedPath(), QStringLiteral("DeviceNet/Device Type/Motor Starter"));
        QTRY_VERIFY_WITH_TIMEOUT(f.frame()->isActiveWindow(), kHangGuardMs);
        QTest::keyClick(f.frame(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(f.dialog()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(f.dialog()->isActiveWindow(), kHangGuardMs);
        QLineEdit* edit = f.dialog()->findBox()->lineEdit();
        QVERIFY(QApplication::focusWidget() == f.dialog()->findBox() || QApplication::focusWidget() == edit);
        QCOMPARE(edit->selectedText(), QStringLiteral("motor"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("photo"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.state().findText, QStringLiteral("photo"));
        QCOMPARE(f.selectedPath(), QStringLiteral("DeviceNet/Device Type/Photoelectric Sensor"));
    }

    void theHistoryTakesNewTextsFirstAndNoCaseTwins()
    {
        SearchShell f;
        CaptionedPrompts prompts;
        open(f, prompts);
        QComboBox* box = f.dialog()->findBox();
        f.search(QStringLiteral("motor starter"));
        QCOMPARE(f.app->findHistory().size(), 10);
        QCOMPARE(box->count(), 10);
        QVERIFY(f.run(cmd::FindDevice));
        f.search(QStringLiteral("Photo"));
        QCOMPARE(f.app->findHistory().first(), QStringLiteral("Photo"));
        QCOMPARE(box->itemText(0), QStringLiteral("Photo"));
        QCOMPARE(box->count(), 11);
        QVERIFY(f.run(cmd::FindDevice));
        f.search(QStringLiteral("PHOTO"));
        QCOMPARE(f.app->findHistory().size(), 11);
        QCOMPARE(f.state().findText, QStringLiteral("PHOTO"));
    }
};

QTEST_MAIN(LibrarySearchTest)
#include "test_library_search.moc"
