/*
 * Draws the wizard's banner and builds the page base and the device summary form. Banner pictures
 * for every step are drawn once per width class into function-local statics. Each page's
 * paintEvent stretches the picture for its lit step across its top, and the constructor reserves
 * space for it above the heading and body. MakeWindow and DropWindow track whether a page's
 * controls have been filled, which Check uses to let a page that was never shown pass.
 * DeviceSummaryForm fills four read-only fields and one or two icon labels from a device's
 * identity, and ShowLibraryDevice looks up the type and vendor names through the library's index
 * lists.
 */
#include "eds_wizard_page.h"

#include "druvon/library/lib_manager.h"

#include "platform/core/texts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// The banner pictures: a wide one for pages wider than 500 pixels and a narrow one, each drawn
// once and stretched to the page's width.
constexpr int kWideBannerWidth = 600;
constexpr int kNarrowBannerWidth = 480;
constexpr int kBannerHeight = 64;

// The banner of a page whose step is lit.
QImage DrawBanner(int width, int litStep)
{
    // The sky gradient runs left to right across the whole width, under the trunk, the nodes and
    // the two lines of title text drawn below.
    QImage image(width, kBannerHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, width, 0);
    sky.setColorAt(0, QColor(32, 64, 120));
    sky.setColorAt(1, QColor(120, 160, 210));
    p.fillRect(image.rect(), sky);
    // A DeviceNet trunk at the right with a node on each drop, one per step of the wizard.
    const int busY = kBannerHeight - 14;
    p.setPen(QPen(QColor(230, 236, 246), 2));
    p.drawLine(width / 2, busY, width - 12, busY);
    for (int i = 0; i < CEDSWizPage::kBannerSteps; ++i) {
        // Spreads the nodes evenly from 30 pixels right of the centre to 30 pixels short of the
        // right edge: at width 600 and four steps, x = 330 + i*240/3, which gives 330, 410, 490
        // and 570.
        const int x = width / 2 + 30 + i * (width / 2 - 60) / (CEDSWizPage::kBannerSteps - 1);
        p.drawLine(x, busY, x, busY - 14);
        // Only the node whose index equals litStep is filled amber; a litStep outside 0 to
        // kBannerSteps-1 lights none.
        p.setBrush(i == litStep ? QColor(240, 190, 40) : QColor(200, 214, 236));
        p.drawRoundedRect(QRectF(x - 11, busY - 36, 22, 22), 3, 3);
    }
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(22);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(16, 6, width / 2, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("EDS Wizard"));
    QFont line = p.font();
    line.setPixelSize(12);
    line.setBold(false);
    p.setFont(line);
    p.drawText(QRect(18, 36, width / 2, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("DeviceNet device library"));
    return image;
}

using Banners = std::array<QImage, CEDSWizPage::kBannerSteps>;

// One picture per step, and each array index equals the step lit in that picture, so Banner can
// pick a picture by step directly.
Banners DrawBanners(int width)
{
    Banners banners;
    for (int step = 0; step < CEDSWizPage::kBannerSteps; ++step)
        banners[size_t(step)] = DrawBanner(width, step);
    return banners;
}

const QImage& Banner(int pageWidth, int step = 0)
{
    // Function-local statics: each set is drawn on the first call and kept for the program's life,
    // so painting never redraws the gradient or the text.
    static const Banners wide = DrawBanners(kWideBannerWidth);
    static const Banners narrow = DrawBanners(kNarrowBannerWidth);
    // Widths above 500 take the 600-pixel set and all others the 480-pixel set; the step is
    // clamped, so a step of 7 shows the last node lit and a step of -1 the first.
    return (pageWidth > 500 ? wide : narrow)[size_t(std::clamp(step, 0, CEDSWizPage::kBannerSteps - 1))];
}

int BannerHeight(int pageWidth)
{
    const QImage& banner = Banner(pageWidth);
    // The height keeps the picture's aspect ratio at the page's width, in integer pixels: a
    // 560-wide page picks the 600-pixel set, so 560*64/600 = 59; a 480-wide page gives 480*64/480
    // = 64.
    return pageWidth * banner.height() / banner.width();
}

template <typename T>
const T* AtIndex(const std::vector<std::unique_ptr<T>>& list, int32_t index)
{
    // Returns null for a negative index or one at or past the end, so a device whose type or
    // vendor index names nothing can still be shown.
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)].get() : nullptr;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

QLabel* NewIconStatic(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(52, 52);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

CEDSWizPage::CEDSWizPage(const EdsWizardContext& context, const QString& heading, QWidget* parent)
    : QWidget(parent), m_context(context)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 8);
    // Leaves room above the heading for the banner that paintEvent draws over the widget's top,
    // sized as for a 560-pixel page.
    outer->addSpacing(BannerHeight(560));
    if (!heading.isEmpty()) {
        auto* title = new QLabel(heading, this);
        title->setObjectName(QStringLiteral("heading"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        outer->addWidget(title);
    }
    m_body = new QVBoxLayout;
    // Stretch factor 1 gives the body all the height left after the banner space and the heading.
    outer->addLayout(m_body, 1);
}

void CEDSWizPage::MakeWindow()
{
    OnInitDialog();
    // The flag is set only after OnInitDialog, so until a page's controls have been filled once,
    // Check passes it without calling OnCheck.
    m_initialised = true;
}

void CEDSWizPage::SetBannerStep(int step)
{
    // Repaints only when the lit step actually changes.
    if (step == m_bannerStep)
        return;
    m_bannerStep = step;
    update();
}

void CEDSWizPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales the chosen picture to the full width with smooth filtering; its height follows
    // BannerHeight, so a page narrower than 501 pixels switches to the narrow set.
    p.drawImage(QRect(0, 0, width(), BannerHeight(width())), Banner(width(), m_bannerStep));
}

DeviceSummaryForm::DeviceSummaryForm(const LibraryImages& images, bool withNewIcon, QWidget* parent)
    : QWidget(parent), m_images(images)
{
    m_name = ReadOnlyEdit(this, "deviceName");
    m_version = ReadOnlyEdit(this, "deviceVersion");
    m_type = ReadOnlyEdit(this, "deviceType");
    m_vendor = ReadOnlyEdit(this, "deviceVendor");
    m_icon = NewIconStatic(this);
    m_icon->setObjectName(QStringLiteral("deviceIcon"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Device name:"), m_name);
    form->addRow(QStringLiteral("Version:"), m_version);
    form->addRow(QStringLiteral("Device type:"), m_type);
    form->addRow(QStringLiteral("Supplier:"), m_vendor);
    auto* icons = new QHBoxLayout;
    icons->addWidget(new QLabel(QStringLiteral("Icon:"), this));
    icons->addWidget(m_icon);
    if (withNewIcon) {
        m_newIcon = NewIconStatic(this);
        m_newIcon->setObjectName(QStringLiteral("newIcon"));
        icons->addSpacing(24);
        icons->addWidget(new QLabel(QStringLiteral("Change to:"), this));
        icons->addWidget(m_newIcon);
    }
    icons->addStretch(1);
    form->addRow(icons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
}

void DeviceSummaryForm::Show(const NodeIdentity& identity, const std::string& typeName, const std::string& vendorName,
                             int icon)
{
    m_name->setText(plat::FromRaw(identity.productName));
    // The version reads as major.minor; for example, revisions 2 and 10 show as 2.10.
    m_version->setText(QStringLiteral("%1.%2").arg(identity.majorRevision).arg(identity.minorRevision));
    m_type->setText(plat::FromRaw(QByteArray::fromStdString(typeName)));
    m_vendor->setText(plat::FromRaw(QByteArray::fromStdString(vendorName)));
    m_icon->setPixmap(m_images.largeDeviceIcon(icon));
    // Moves each field's cursor back to the start, so a text longer than its field shows its
    // beginning rather than its end.
    for (QLineEdit* e : {m_name, m_version, m_type, m_vendor})
        e->setCursorPosition(0);
}

void DeviceSummaryForm::ShowLibraryDevice(const CEDSLibManager& library, const LibraryDevice& device)
{
    const LibraryDeviceType* type = AtIndex(library.DeviceTypes(), device.typeIndex);
    const LibraryVendor* vendor = AtIndex(library.Vendors(), device.vendorIndex);
    // A missing type or vendor becomes an empty field, and the rest of the form is still filled.
    Show(device.identity, type ? type->name : std::string(), vendor ? vendor->name : std::string(), device.iconIndex);
}

void DeviceSummaryForm::ShowNewIcon(int icon)
{
    // m_newIcon exists only when the form was built withNewIcon; otherwise the call does nothing.
    if (m_newIcon)
        m_newIcon->setPixmap(m_images.largeDeviceIcon(icon));
}
