// The about box, with the maker's logo read from the program folder.
#pragma once

#include <QDialog>
#include <QImage>

class QLabel;

// The maker's web address shown in the about box and the product page of Help > Content.
inline constexpr char kMakerWebAddress[] = "https://www.orvane-company.example/";
inline constexpr char kProductWebPage[] = "https://www.orvane-company.example/products/halvex/";

// The logo as drawn: converted to 32-bit ARGB whatever its depth, then each colour byte
// multiplied by the pixel's alpha and divided by 255 (remainder dropped). A null image when the
// file is missing or unreadable.
QImage LoadPremultipliedLogo(const QString& path);
// The logo's path: the program folder and "OrvaneCompany.png".
QString LogoPath(const QString& programFolder);

namespace halvex {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    const QImage& logo() const { return m_logo; }
    QLabel* hyperlink() const { return m_link; }

private:
    QImage m_logo;
    QLabel* m_link;
};

}  // namespace halvex
