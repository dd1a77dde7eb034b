// Druvon's About box, with the maker's logo read from the program folder.
#pragma once

#include <QDialog>
#include <QImage>

class QLabel;

// The maker's web address shown in the About box.
inline constexpr char kDruvonMakerAddress[] = "https://www.orvane-company.example/";

// The logo as drawn: 32 bits per pixel, each colour multiplied by the pixel's alpha and divided by
// 255 (remainder dropped). A null image when the file is missing or unreadable.
QImage LoadDruvonLogo(const QString& programDirectory);

namespace druvon {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(const QString& programDirectory, QWidget* parent = nullptr);
    const QImage& logo() const { return m_logo; }
    QLabel* hyperlink() const { return m_link; }

private:
    QImage m_logo;
    QLabel* m_link;
};

}  // namespace druvon
