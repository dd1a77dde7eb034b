/*
 * Lists a node's I/O connections from its EDS and offers buttons for live data. On the first show,
 * OnInitDialog has the parser read the [IO_Info] section once, and FillList adds a kind row for
 * each present connection kind, followed by its input and output rows. Each entry row carries a
 * pointer to its EdsIoEntry under Qt::UserRole. The buttons call the openLiveInput or
 * openLiveOutput callback with the node's MAC id, and do nothing while the node or that callback
 * is unset.
 */
#include "property_io.h"

#include "mapping_widgets.h"

#include "druvon/eds/eds_parser.h"
#include "druvon/model/node_records.h"
#include "druvon/texts.h"
#include "platform/core/texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The page's six small images: the four connection kinds, then input and output.
QIcon IoImage(int index)
{
    // Indexes 0 to 3 are the connection kinds, since FillList passes the kind number itself as the
    // image index.
    static const QColor kColours[] = {QColor(48, 106, 197), QColor(197, 120, 48), QColor(64, 150, 64),
                                      QColor(140, 70, 160)};
    static const char kLetters[] = {'P', 'S', 'C', 'Y'};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Indexes 4 and 5 take the arrow branch.
    if (index < 4) {
        p.setBrush(kColours[index]);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(kLetters[index])));
    } else {
        // An arrow into the device (input) or out of it (output).
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        // Index 4 is input, anything else here is output.
        const bool in = index == 4;
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        // Input puts the tip at x=13 with barbs back to x=9, pointing right; output puts it at x=3
        // with barbs at x=7, pointing left.
        const double tip = in ? 13 : 3;
        const double back = in ? 9 : 7;
        p.drawLine(QPointF(tip, 8), QPointF(back, 4));
        p.drawLine(QPointF(tip, 8), QPointF(back, 12));
    }
    return QIcon(pixmap);
}

}  // namespace

CPropertyIO::CPropertyIO(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ioDataPage"));
    setWindowTitle(QStringLiteral("I/O Data"));
    m_list = ReportList(this, "ioList", {plat::Text(druvon::texts::kColumnMessageType), plat::Text(druvon::texts::kColumnSize), plat::Text(druvon::texts::kColumnDataDescription)}, {100, 80, 220});
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* polledInput = new QPushButton(QStringLiteral("Polled input"), this);
    polledInput->setObjectName(QStringLiteral("polledInput"));
    auto* polledOutput = new QPushButton(QStringLiteral("Polled output"), this);
    polledOutput->setObjectName(QStringLiteral("polledOutput"));
    auto* cosInput = new QPushButton(QStringLiteral("Cos input"), this);
    cosInput->setObjectName(QStringLiteral("cosInput"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {polledInput, polledOutput, cosInput})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    // Polled and Cos input open the same live input callback, told apart only by the kind's name.
    connect(polledInput, &QPushButton::clicked, this, [this] {
        if (m_node && openLiveInput)
            openLiveInput(m_node->macId, "Polled");
    });
    connect(cosInput, &QPushButton::clicked, this, [this] {
        if (m_node && openLiveInput)
            openLiveInput(m_node->macId, "Cos");
    });
    connect(polledOutput, &QPushButton::clicked, this, [this] {
        if (m_node && openLiveOutput)
            openLiveOutput(m_node->macId);
    });
}

void CPropertyIO::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The list is filled on the first show rather than at construction.
    if (!m_initialised)
        OnInitDialog();
}

void CPropertyIO::OnInitDialog()
{
    // m_initialised is set even after a failed parse, so a failed parse is not tried again.
    if (m_initialised)
        return;
    // An EDS text whose [IO_Info] cannot be read leaves the list empty.
    if (m_parser != nullptr && m_parser->ParseIoInfo())
        FillList();
    m_initialised = true;
}

void CPropertyIO::FillList()
{
    static const char* const kKindNames[] = {"Polled", "Strobed", "Cos", "Cyclic"};
    const EdsIoInfo& io = m_parser->ioInfo;
    const auto addRow = [this](const QString& type, const QString& size, const QString& text, int image) {
        auto* item = new QTreeWidgetItem({type, size, text});
        item->setIcon(0, IoImage(image));
        m_list->addTopLevelItem(item);
        return item;
    };
    const auto addEntry = [&](const char* label, const EdsIoEntry& entry, int image) {
        QTreeWidgetItem* item = addRow(QLatin1String(label), QStringLiteral("%1-Bytes").arg(entry.size),
                                       plat::FromRaw(QByteArray::fromStdString(entry.name)), image);
        // The pointer points into m_parser->ioInfo, so it is usable only while that data lives.
        item->setData(0, Qt::UserRole, QVariant::fromValue<const void*>(&entry));
    };
    // kind indexes kKindNames, the connections array and the kind images alike.
    for (int kind = kEdsPoll; kind <= kEdsCyclic; ++kind) {
        const EdsConnectionInfo& c = io.connections[size_t(kind)];
        // A missing kind adds no rows, and so does a present kind with neither entry.
        if (!c.present)
            continue;
        const QString name = QLatin1String(kKindNames[kind]);
        bool kindRow = false;
        if (c.inputEntry) {
            addRow(name, QString(), QString(), kind);
            kindRow = true;
            // Image 4 is the input arrow.
            addEntry("--Input", *c.inputEntry, 4);
        }
        if (c.outputEntry) {
            // An output-only kind still gets its kind row before the output row.
            if (!kindRow)
                addRow(name, QString(), QString(), kind);
            addEntry("--Output", *c.outputEntry, 5);
        }
    }
}
