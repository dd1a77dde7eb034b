// A device dragged out of the library tree onto the network view, with the platform's own drag:
// the drop adds the device at the lowest free MAC id; a drag released anywhere else adds nothing,
// then or later. Ends with a new user's first session: register an EDS file, see the device in
// the tree, drag it onto the diagram, save the network, log the device out.
#include "library_shell.h"

#include "druvon/library_ui/eds_wizard.h"
#include "druvon/shell/tesvik_view.h"
#include "support/hang_guard.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Sends a mouse event to the window under the widget's point, as the system would.
void sendToWindow(QWidget* widget, const QPoint& at, QEvent::Type type, Qt::MouseButton button,
                  Qt::MouseButtons buttons)
{
    QWindow* window = widget->window()->windowHandle();
    const QPoint global = widget->mapToGlobal(at);
    QMouseEvent event(type, window->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

enum class DragEnd { Release, Escape };

// Presses the left button on the item and moves until the drag starts; while the drag runs, the
// pointer goes to the target's point, where the button is released (or Escape is pressed).
// Returns when the drag is over: true when a drag ran.
bool dragItem(QTreeView* tree, const QModelIndex& item, QWidget* target, const QPoint& at, DragEnd end)
{
    const QPoint start = middleOf(tree, item);
    bool moving = false;
    bool ranInDrag = false;
    bool ended = false;
    QTimer::singleShot(50, tree, [&] {
        ranInDrag = moving;
        sendToWindow(target, at - QPoint(10, 10), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        sendToWindow(target, at, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        if (end == DragEnd::Release) {
            sendToWindow(target, at, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        } else {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(target->window()->windowHandle(), &escape);
        }
        ended = true;
    });
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, start);
    moving = true;
    for (const QPoint step : {QPoint(8, 0), QPoint(40, 4)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start + step), tree->viewport()->mapToGlobal(QPointF(start + step)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
    }
    moving = false;
    if (!QTest::qWaitFor([&] { return ended; }, kHangGuardMs))
        return false;
    // The release went to the drag; the test's own record of the button follows it. The finished
    // drag is let go as the program's event loop would between two drags.
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, start);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return ranInDrag;
}

QPoint middle(const QWidget* w)
{
    return w->rect().center();
}

}  // namespace

class LibraryDragTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase() { UseTestUserFolders(m_home); }

    void aDeviceDroppedOnTheNetworkTakesTheLowestFreeAddress()
    {
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        f.networkWithAGapAtOne();
        CDeviceLibTree* tree = f.tree();
        tree->ExpandAll();
        // The older revision 1.3 of KDN-16 is dragged: the node gets that revision's record.
        const QModelIndex revision =
            ItemAt(tree, {"DeviceNet", "Device Type", "General Purpose Discrete I/O", "KDN-16 I/O", "KDN-16 I/O Rev1.3"});
        QVERIFY(revision.isValid());
        QVERIFY(dragItem(tree, revision, f.canvas(), middle(f.canvas()), DragEnd::Release));
        const auto& nodes = f.app->document()->Network().Nodes();
        QCOMPARE(int(nodes.size()), 3);
        const CConfigNode* added = nodes.back().get();
        QCOMPARE(added->macId, 1);
        QCOMPARE(added->libraryDevice, LibraryItemDevice(revision));
        QCOMPARE(added->configuredIdentity.minorRevision, 3);
        QVERIFY(f.app->document()->IsModified());
        QVERIFY(f.lastMessage().contains(QStringLiteral("KDN-16 I/O")));
    }

    void aDragEndedElsewhereAddsNothingThenOrLater_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("released over the tree") << QStringLiteral("tree");
        QTest::newRow("released over the output bar") << QStringLiteral("output");
        QTest::newRow("cancelled over the network") << QStringLiteral("escape");
    }

    void aDragEndedElsewhereAddsNothingThenOrLater()
    {
        QFETCH(QString, where);
        LibraryShell f;
        QVERIFY(f.start());
        f.registerFixture();
        CDeviceLibTree* tree = f.tree();
        const QModelIndex sensor = ItemAt(tree, {"DeviceNet", "Device Type", "Photoelectric Sensor", "FS-42"});
        tree->scrollTo(sensor);
        if (where == QStringLiteral("tree"))
            QVERIFY(dragItem(tree, sensor, tree->viewport(), middleOf(tree, tree->deviceNetIndex()), DragEnd::Release));
        else if (where == QStringLiteral("output"))
            QVERIFY(dragItem(tree, sensor, f.output()->messageList()->viewport(), QPoint(40, 20), DragEnd::Release));
        else
            QVERIFY(dragItem(tree, sensor, f.canvas(), middle(f.canvas()), DragEnd::Escape));
        QVERIFY(f.app->document()->Network().Nodes().empty());
        // A later click and a later release on the network add nothing either.
        QTest::mouseClick(f.canvas(), Qt::LeftButton, {}, middle(f.canvas()));
        QTest::mouseRelease(f.canvas(), Qt::LeftButton, {}, middle(f.canvas()) + QPoint(20, 20));
        QVERIFY(f.app->document()->Network().Nodes().empty());
        // A type is not dragged at all.
        const QModelIndex type = ItemAt(tree, {"DeviceNet", "Device Type", "Photoelectric Sensor"});
        QVERIFY(!dragItem(tree, type, f.canvas(), middle(f.canvas()), DragEnd::Release));
        QVERIFY(f.app->document()->Network().Nodes().empty());
        // And the next drag of a device onto the network adds it.
        QVERIFY(dragItem(tree, sensor, f.canvas(), middle(f.canvas()), DragEnd::Release));
        QCOMPARE(int(f.app->document()->Network().Nodes().size()), 1);
    }

    void aNewUsersFirstSession()
    {
        LibraryShell f;
        QVERIFY(f.start());
        // Tools > EDS Wizard: register the sensor's EDS file, browsed for.
        f.prompts.fileAnswers.push_back(QStringLiteral(EDS_FIXTURES "/photo_sensor_crlf_1252.eds"));
        f.prompts.dialogHandlers.push_back([](QDialog& d) {
            auto& w = static_cast<CEDSWizard&>(d);
            w.show();
            QTest::mouseClick(w.nextButton(), Qt::LeftButton);
            QTest::mouseClick(w.nextButton(), Qt::LeftButton);
            QTest::mouseClick(w.filePage().browseButton(), Qt::LeftButton);
            for (int i = 0; i < 4; ++i)
                QTest::mouseClick(w.nextButton(), Qt::LeftButton);
            return w.result();
        });
        QTest::keyClick(f.frame(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(f.prompts.dialogHandlers.empty());
        CDeviceLibTree* tree = f.tree();
        const QModelIndex sensor = ItemAt(tree, {"DeviceNet", "Device Type", "Photoelectric Sensor",
                                                 "FS-42 Lichttaster DeviceNet"});
        QVERIFY(sensor.isValid());
        // Drag it onto the network, twice.
        QVERIFY(dragItem(tree, sensor, f.canvas(), middle(f.canvas()), DragEnd::Release));
        QVERIFY(dragItem(tree, sensor, f.canvas(), middle(f.canvas()) + QPoint(100, 0), DragEnd::Release));
        QCOMPARE(int(f.app->document()->Network().Nodes().size()), 2);
        // Save the network.
        QTemporaryDir work;
        const QString file = work.filePath(QStringLiteral("line1.qvn"));
        f.prompts.fileAnswers.push_back(file);
        QVERIFY(f.run(cmd::FileSaveAs));
        QVERIFY(QFile::exists(file));
        QVERIFY(!f.app->document()->IsModified());
        // Log the device out: its EDS copy goes, the nodes keep their place without a record.
        const QString copy = f.library().EdsFilePath(*f.library().Devices().front());
        QVERIFY(QFile::exists(copy));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, middleOf(tree, sensor));
        f.prompts.messageAnswers = {plat::IDYES};
        QVERIFY(f.run(cmd::LogOutDevice));
        QVERIFY(!QFile::exists(copy));
        QVERIFY(f.library().Devices().empty());
        for (const auto& node : f.app->document()->Network().Nodes())
            QCOMPARE(node->libraryDevice, nullptr);
        QCOMPARE(f.lastMessage(), QStringLiteral("Successfully deleted device FS-42 Lichttaster DeviceNet."));
        // The saved network still opens with both nodes.
        f.prompts.messageAnswers = {plat::IDNO};
        QVERIFY(f.app->OpenDocumentFile(file));
        QCOMPARE(int(f.app->document()->Network().Nodes().size()), 2);
    }
};

// The drag runs the platform's own drag loop, which the headless "offscreen" platform does not
// have: "minimal" has it, and draws fonts when asked to.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    QApplication app(argc, argv);
    LibraryDragTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_library_drag.moc"
