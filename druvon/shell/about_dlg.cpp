#include "about_dlg.h"

#include "platform/prompt.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

QImage LoadDruvonLogo(const QString& programDirectory)
{
    QImage source(programDirectory + QStringLiteral("OrvaneCompany.png"));
    if (source.isNull())
        return {};
    QImage logo = source.convertToFormat(QImage::Format_ARGB32);
    const qsizetype pixels = qsizetype(logo.width()) * logo.height();
    auto* bits = reinterpret_cast<QRgb*>(logo.bits());
    for (qsizetype i = 0; i < pixels; ++i) {
        const int alpha = qAlpha(bits[i]);
        const auto scaled = [alpha](int colour) { return colour * alpha / 255; };
        bits[i] = qRgba(scaled(qRed(bits[i])), scaled(qGreen(bits[i])), scaled(qBlue(bits[i])), alpha);
    }
    // Drawn with per-pixel alpha: the colours are premultiplied now.
    logo.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return logo;
}

CAboutDlg::CAboutDlg(const QString& programDirectory, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Software Druvon"));
    m_logo = LoadDruvonLogo(programDirectory);

    // Control 1200: the logo at its own size at the top-left corner.
    m_picture = new QWidget;
    m_picture->setObjectName(QStringLiteral("logo"));
    m_picture->setFixedSize(m_logo.isNull() ? QSize(200, 56) : m_logo.size());
    m_picture->installEventFilter(this);

    m_link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(QString::fromLatin1(kDruvonMakerAddress)));
    m_link->setObjectName(QStringLiteral("hyperlink"));
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_link, &QLabel::linkActivated, this, [](const QString& url) { plat::OpenExternal(url); });

    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("Gateway Configuration Software Druvon")));
    texts->addWidget(new QLabel(QStringLiteral("Version 3.1.3")));
    texts->addSpacing(8);
    texts->addWidget(new QLabel(QStringLiteral("More technical information, please visit:")));
    texts->addWidget(m_link);
    texts->addWidget(new QLabel(QStringLiteral("Sales: sales@orvane-company.example")));
    texts->addWidget(new QLabel(QStringLiteral("Support: support@orvane-company.example")));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_picture, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addLayout(texts, 0, 1);
    grid->addWidget(close, 1, 1, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

bool CAboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picture && event->type() == QEvent::Paint) {
        if (!m_logo.isNull()) {
            QPainter painter(m_picture);
            painter.drawImage(0, 0, m_logo);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
