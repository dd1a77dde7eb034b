#include "about_dlg.h"

#include "platform/prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

QString LogoPath(const QString& programFolder)
{
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("OrvaneCompany.png");
}

QImage LoadPremultipliedLogo(const QString& path)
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
            px[x] = qRgba(qRed(p) * a / 255, qGreen(p) * a / 255, qBlue(p) * a / 255, a);
        }
    }
    // The colours are premultiplied now; tell the painter so that it blends by alpha correctly.
    return image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied) ? image : QImage();
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Software Halvex"));
    m_logo = LoadPremultipliedLogo(LogoPath(QCoreApplication::applicationDirPath()));

    m_logoFrame = new QWidget;
    m_logoFrame->setObjectName(QStringLiteral("logoFrame"));
    m_logoFrame->setFixedSize(m_logo.isNull() ? QSize(200, 56) : m_logo.size());
    m_logoFrame->installEventFilter(this);

    m_link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(QString::fromLatin1(kMakerWebAddress)));
    m_link->setObjectName(QStringLiteral("hyperlink"));
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_link->setOpenExternalLinks(false);
    connect(m_link, &QLabel::linkActivated, this, [](const QString& url) { plat::OpenExternal(url); });

    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("Gateway Configuration Software Halvex")));
    texts->addWidget(new QLabel(QStringLiteral("Version 1.2.3")));
    texts->addWidget(new QLabel(QStringLiteral("Copyright (C) Orvane Company. All rights reserved.")));
    texts->addSpacing(8);
    texts->addWidget(new QLabel(QStringLiteral("More technical information, please visit:")));
    texts->addWidget(m_link);
    texts->addWidget(new QLabel(QStringLiteral("Sales: sales@orvane-company.example")));
    texts->addWidget(new QLabel(QStringLiteral("Support: support@orvane-company.example")));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_logoFrame, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addLayout(texts, 0, 1);
    grid->addWidget(close, 1, 1, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

bool CAboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_logoFrame && event->type() == QEvent::Paint && !m_logo.isNull()) {
        QPainter p(m_logoFrame);
        p.drawImage(QPoint(0, 0), m_logo);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
