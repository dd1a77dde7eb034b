/*
 * Builds the about dialog. It loads the logo, premultiplied, from the program folder, fills in the
 * heading, link and footer texts, and passes both to the platform's about-box builder. It keeps
 * the logo and the link label that the builder returns.
 */
#include "about_dlg.h"

#include "platform/ui/about_box.h"

#include <QCoreApplication>

QString LogoPath(const QString& programFolder)
{
    // Example: "/opt/app" becomes "/opt/app/" before the file name is added, and a folder that
    // already ends in '/' is left as it is.
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("OrvaneCompany.png");
}

QImage LoadPremultipliedLogo(const QString& path)
{
    return plat::LoadPremultipliedImage(path);
}

namespace halvex {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Software Halvex"));
    m_logo = LoadPremultipliedLogo(LogoPath(QCoreApplication::applicationDirPath()));
    plat::AboutBoxTexts texts;
    texts.heading = {QStringLiteral("Gateway Configuration Software Halvex"), QStringLiteral("Version 1.2.3"),
                     QStringLiteral("Copyright (C) Orvane Company. All rights reserved.")};
    texts.linkLead = QStringLiteral("More technical information, please visit:");
    texts.address = QString::fromLatin1(kMakerWebAddress);
    texts.footer = {QStringLiteral("Sales: sales@orvane-company.example"),
                    QStringLiteral("Support: support@orvane-company.example")};
    // Only the link label is kept from the builder's result, for hyperlink().
    m_link = plat::BuildAboutBox(*this, m_logo, QStringLiteral("logoFrame"), texts).link;
}

}  // namespace halvex
