/*
 * Builds an about dialog of a logo loaded with premultiplied colours, heading lines, a link,
 * footer lines and a Close button. The widgets are created without parents and take the dialog as
 * parent once the grid layout installed on it holds them. BuildAboutBox returns the picture and
 * link so callers can reach them.
 */
#include "about_box.h"

#include "platform/ui/prompt.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace plat {

namespace {

// Draws the logo at its own size from the top-left corner; the colours are premultiplied.
class LogoView : public QWidget {
public:
    explicit LogoView(const QImage& logo) : m_logo(logo)
    {
        // Without a logo the view keeps a 200 by 56 space and paints nothing.
        setFixedSize(m_logo.isNull() ? QSize(200, 56) : m_logo.size());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_logo.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_logo);
    }

private:
    QImage m_logo;
};

}  // namespace

QImage LoadPremultipliedImage(const QString& path)
{
    QImage image;
    if (!image.load(path))
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = px[x];
            const int a = qAlpha(p);
            // Each channel is scaled by alpha/255 with integer division; for example red 200 at
            // alpha 128 gives 200*128/255 = 100.
            px[x] = qRgba(qRed(p) * a / 255, qGreen(p) * a / 255, qBlue(p) * a / 255, a);
        }
    }
    // The colours are premultiplied now; tell the painter so that it blends by alpha correctly.
    return image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied) ? image : QImage();
}

AboutBoxParts BuildAboutBox(QDialog& dialog, const QImage& logo, const QString& pictureName, const AboutBoxTexts& texts)
{
    auto* picture = new LogoView(logo);
    picture->setObjectName(pictureName);

    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(texts.address));
    link->setObjectName(QStringLiteral("hyperlink"));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label does not open links itself; activation goes to the handler that calls
    // OpenExternal.
    link->setOpenExternalLinks(false);
    QObject::connect(link, &QLabel::linkActivated, &dialog, [](const QString& url) { OpenExternal(url); });

    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);

    auto* column = new QVBoxLayout;
    for (const QString& line : texts.heading)
        column->addWidget(new QLabel(line));
    column->addSpacing(8);
    column->addWidget(new QLabel(texts.linkLead));
    column->addWidget(link);
    for (const QString& line : texts.footer)
        column->addWidget(new QLabel(line));

    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(picture, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addLayout(column, 0, 1);
    grid->addWidget(close, 1, 1, Qt::AlignRight);
    // SetFixedSize holds the dialog at the layout's size hint, so it cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    return {picture, link};
}

}  // namespace plat
