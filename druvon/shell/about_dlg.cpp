/*
 * Builds the About dialog. The constructor reads the logo from the program directory once and
 * keeps it in m_logo, then hands it with the heading, link and footer texts to
 * plat::BuildAboutBox. The link label that call returns is kept for hyperlink().
 */
#include "about_dlg.h"

#include "platform/ui/about_box.h"

QImage LoadDruvonLogo(const QString& programDirectory)
{
    // programDirectory is joined to the file name with nothing between them, so it must end with a
    // separator.
    return plat::LoadPremultipliedImage(programDirectory + QStringLiteral("OrvaneCompany.png"));
}

namespace druvon {

CAboutDlg::CAboutDlg(const QString& programDirectory, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Software Druvon"));
    m_logo = LoadDruvonLogo(programDirectory);
    plat::AboutBoxTexts texts;
    texts.heading = {QStringLiteral("Gateway Configuration Software Druvon"), QStringLiteral("Version 3.1.3")};
    texts.linkLead = QStringLiteral("More technical information, please visit:");
    texts.address = QString::fromLatin1(kDruvonMakerAddress);
    texts.footer = {QStringLiteral("Sales: sales@orvane-company.example"),
                    QStringLiteral("Support: support@orvane-company.example")};
    // Control 1200: the logo at its own size at the top-left corner.
    m_link = plat::BuildAboutBox(*this, m_logo, QStringLiteral("logo"), texts).link;
}

}  // namespace druvon
