// The About box both programs show: the maker's logo at the top-left corner, a column of texts
// with the maker's web address as a link that opens in the desktop's browser, and Close.
#pragma once

#include <QImage>
#include <QStringList>

class QDialog;
class QLabel;
class QWidget;

namespace plat {

// The logo as drawn: converted to 32-bit ARGB whatever its depth, then each colour byte
// multiplied by the pixel's alpha and divided by 255 (remainder dropped). A null image when the
// file is missing or unreadable.
QImage LoadPremultipliedImage(const QString& path);

// What a program shows in its About box.
struct AboutBoxTexts {
    QStringList heading;  // product, version...: above a small gap
    QString linkLead;     // the line just above the link
    QString address;      // shown as it stands and opened when clicked
    QStringList footer;   // below the link
};

struct AboutBoxParts {
    QWidget* picture;
    QLabel* link;
};

// Lays the box out on `dialog` (which must have no layout yet). The picture is as large as the
// logo (a 200 by 56 blank without one) and carries `pictureName`; Close is the default button and
// accepts the dialog.
AboutBoxParts BuildAboutBox(QDialog& dialog, const QImage& logo, const QString& pictureName, const AboutBoxTexts& texts);

}  // namespace plat
