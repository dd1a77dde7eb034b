/*
 * Builds the two live I/O dialogs of a slave's I/O Data page and connects them to the page's
 * buttons. The input dialog reads on a worker thread: the link call fills a copy of the shared
 * input buffer, and only a result posted back to the GUI thread replaces that buffer and refreshes
 * the length and values fields. A one-second timer starts a read on each tick only while
 * "Continuous reading" is checked, and m_reading keeps reads from overlapping. Closing stops the
 * timer, asks the worker to stop and keeps abandoning the link's wait until the worker ends. The
 * output dialog asks for the polled output length once, before it first shows. It then parses the
 * typed hexadecimal text and sends those bytes, with the link call wrapped in LinkWait.
 */
#include "live_io_dialogs.h"
#include "mapping_widgets.h"

#include "druvon/forms/gateway_wait.h"
#include "link_messages.h"
#include "druvon/params/live_io_rules.h"
#include "property_io.h"

#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

namespace {

// Texts of the dialogs (string-table ids).
inline constexpr int kOutputDone = 65013;
// String-table ids for the message boxes and for the input dialog's polled or change-of-state
// label and group texts.
inline constexpr int kOutputRefused = 65014;
inline constexpr int kTextMasterSilent = 65015;
inline constexpr int kPolledLength = 65016;
inline constexpr int kPolledData = 65017;
inline constexpr int kChangeLength = 65018;
inline constexpr int kChangeData = 65019;

// A read-only field as wide as five digits plus 16 pixels of margin, enough for any decimal length
// shown.
QLineEdit* LengthField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("lengthField"));
    field->setReadOnly(true);
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    return field;
}

// At least 48 digit widths wide and six lines tall plus 12 pixels; the output dialog makes it
// editable and the input dialog read-only.
QPlainTextEdit* ValuesField(QWidget* parent, bool readOnly)
{
    auto* field = new QPlainTextEdit(parent);
    field->setObjectName(QStringLiteral("valuesField"));
    field->setReadOnly(readOnly);
    field->setMinimumSize(field->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 48,
                          field->fontMetrics().lineSpacing() * 6 + 12);
    return field;
}

// A button that Enter does not press: the dialogs act only on a click.
QPushButton* PlainButton(QWidget* parent, const char* text, const char* name)
{
    // NamedButton takes the name before the text, so the arguments are swapped here.
    QPushButton* button = NamedButton(parent, name, text);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// ---- input ----

CDlgShowInput::CDlgShowInput(DeviceLink& link, LiveInputData& input, int nodeMac, const QString& kind,
                             QWidget* parent)
    : QDialog(parent), m_link(link), m_input(input), m_mac(nodeMac), m_polled(kind == QLatin1String("Polled"))
{
    setObjectName(QStringLiteral("showInput"));
    setWindowTitle(QStringLiteral("DeviceNet input"));

    // m_polled picks the polled or change-of-state string ids for both the length label and the
    // data group.
    m_label = new QLabel(plat::Text(m_polled ? kPolledLength : kChangeLength), this);
    m_label->setObjectName(QStringLiteral("lengthLabel"));
    m_length = LengthField(this);
    m_group = new QGroupBox(plat::Text(m_polled ? kPolledData : kChangeData), this);
    m_group->setObjectName(QStringLiteral("valuesGroup"));
    m_values = ValuesField(m_group, true);
    (new QVBoxLayout(m_group))->addWidget(m_values);

    auto* read = PlainButton(this, "Read", "readButton");
    // Read alone is made the default button.
    read->setDefault(true);
    m_continuous = new QCheckBox(QStringLiteral("Continuous reading"), this);
    m_continuous->setObjectName(QStringLiteral("continuousReading"));
    auto* cancel = PlainButton(this, "Cancel", "cancelButton");

    auto* top = new QHBoxLayout;
    top->addWidget(m_label);
    top->addWidget(m_length);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_continuous);
    buttons->addStretch();
    buttons->addWidget(read);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_group, 1);
    layout->addLayout(buttons);

    connect(read, &QPushButton::clicked, this, [this] { OnRead(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The timer ticks for the dialog's whole life; OnTimer checks the box on each tick, so ticking
    // the box takes effect at the next tick without restarting the timer.
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    m_timer.start(kPeriodMs);
}

bool CDlgShowInput::Continuous() const
{
    return m_continuous->isChecked();
}

void CDlgShowInput::OnRead()
{
    // A read pressed while the timer's read waits for the gateway does not start a second one.
    if (m_reading)
        return;
    // Cleared only in ShowInput: if the worker sees a stop request, nothing is posted and the flag
    // stays set, which happens only once done has begun.
    m_reading = true;
    // The call runs on the worker, so that a gateway slow to answer (or silent until the link's
    // time-out) leaves the window painting and its Cancel acting at once. It fills a copy of the
    // buffer: a read without data shows the buffer as it was.
    m_worker.Start([this, data = m_input](plat::Worker::Context& work) mutable {
        if (m_polled)
            m_link.GetPollInput(m_mac, data);
        else
            m_link.GetCosInput(m_mac, data);
        // Once a stop is requested the result is dropped, so nothing is posted to a dialog that is
        // closing.
        if (!work.StopRequested())
            work.Post([this, data] { ShowInput(data); });
    });
}

void CDlgShowInput::ShowInput(const LiveInputData& data)
{
    m_reading = false;
    // Stored in the caller's buffer, which outlives the dialog; the next read starts from this
    // copy.
    m_input = data;
    m_length->setText(QString::number(m_input.count));
    m_values->setPlainText(QString::fromStdString(live_io::InputText(m_input)));
}

void CDlgShowInput::OnTimer()
{
    // A tick that comes while a read is still waiting is dropped by OnRead's guard rather than
    // queued, so a slow gateway gives fewer reads, not a backlog.
    if (Continuous())
        OnRead();
}

void CDlgShowInput::done(int result)
{
    // The dialog closes at once; the timer never reads again, and a read that waits for the
    // gateway is given up (it ends within the link's next look at the request, a few
    // milliseconds).
    m_timer.stop();
    // The timer is stopped first so that no new read can start while the worker is being wound
    // down.
    m_worker.RequestStop();
    while (m_worker.Running()) {
        // AbandonWait is repeated every 2 ms, because a single call may come before the worker has
        // entered the link's wait.
        m_link.AbandonWait();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Join only after Running is false, so the wait here is short and the worker's lambda no
    // longer touches this dialog.
    m_worker.Join();
    QDialog::done(result);
}

// ---- output ----

CDlgOutData::CDlgOutData(DeviceLink& link, int nodeMac, QWidget* parent)
    : QDialog(parent), m_link(link), m_mac(nodeMac)
{
    setObjectName(QStringLiteral("outData"));
    setWindowTitle(QStringLiteral("Polling output"));

    auto* label = new QLabel(QStringLiteral("Polling output data length"), this);
    m_length = LengthField(this);
    auto* group = new QGroupBox(QStringLiteral("Polling output data (hexadecimal)"), this);
    m_values = ValuesField(group, false);
    (new QVBoxLayout(group))->addWidget(m_values);
    auto* output = PlainButton(this, "Output", "outputButton");
    auto* cancel = PlainButton(this, "Cancel", "cancelButton");

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_length);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(output);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);

    connect(output, &QPushButton::clicked, this, [this] { OnOutput(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgOutData::setVisible(bool visible)
{
    // OnInitDialog runs before the base shows the window, so the length is fetched first;
    // m_initialised keeps a later hide and show from asking again.
    if (visible && !m_initialised)
        OnInitDialog();
    QDialog::setVisible(visible);
}

void CDlgOutData::OnInitDialog()
{
    // Set before the request, so a failed request is not repeated on the next show.
    m_initialised = true;
    AttributeData reply;
    // Waits over the parent widget, because this dialog is not yet on screen.
    const int result = LinkWait(parentWidget(), m_link).Call(
        [&] { return m_link.ReadIoLength(live_io::OutputLengthPath(m_mac), reply); });
    // Attribute errors are tested first and get the device's status text; any other result that is
    // not kOk gets the master-silent message. Either way the length field stays empty.
    if (linkresult::IsAttributeError(result)) {
        plat::MessageBox(DeviceRefusalText(result));
        return;
    }
    if (result != linkresult::kOk) {
        plat::MessageBoxId(kTextMasterSilent);
        return;
    }
    // OutputLength may give no value for the reply on this serial path; the field is then left
    // blank.
    if (const auto length = live_io::OutputLength(m_link.SerialPath(), reply))
        m_length->setText(QString::number(*length));
}

void CDlgOutData::OnOutput()
{
    // Lowercased first, so upper- and lowercase hex digits parse alike.
    const std::string text = m_values->toPlainText().toLower().toStdString();
    // An empty text sends nothing and shows no message.
    if (text.empty())
        return;
    const auto bytes = live_io::ParseOutputText(text);
    // Checks go in order: the parser's error id, then too many bytes, then text that held no
    // bytes.
    if (bytes.errorId != 0) {
        plat::MessageBoxId(bytes.errorId);
        return;
    }
    if (bytes.tooMany) {
        plat::MessageBox(QStringLiteral("At most %1 bytes can be output at once.").arg(live_io::kMaxOutputBytes));
        return;
    }
    if (bytes.bytes.empty())
        return;  // white space only
    const int result = LinkWait(this, m_link).Call([&] { return m_link.SetPollOutput(m_mac, bytes.bytes); });
    // Only a result of 0 counts as done; any other value shows the refusal message.
    plat::MessageBoxId(result == 0 ? kOutputDone : kOutputRefused);
}

// ---- the I/O Data page's buttons ----

void ConnectLiveIoDialogs(CPropertyIO& page, DeviceLink& link, LiveInputData& input)
{
    // The lambdas hold the page, link and buffer by reference, so all three must outlive the
    // page's use of them; each dialog lives on the stack only while it runs modally.
    page.openLiveInput = [&page, &link, &input](int mac, const char* kind) {
        CDlgShowInput dialog(link, input, mac, QLatin1String(kind), &page);
        plat::ExecDialog(dialog);
    };
    page.openLiveOutput = [&page, &link](int mac) {
        CDlgOutData dialog(link, mac, &page);
        plat::ExecDialog(dialog);
    };
}
