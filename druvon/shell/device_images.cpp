/*
 * Fills the image lists from the program's resource pictures, cutting strips into square frames,
 * and copies three of the lists out for the network diagram.
 */
#include "device_images.h"

void ImageList::addStrip(const QPixmap& strip)
{
    // A strip 16 high and 160 wide yields ten 16 x 16 images. A leftover narrower than the height
    // is dropped, and a null or empty pixmap adds nothing.
    const int size = strip.height();
    if (size <= 0)
        return;
    for (int x = 0; x + size <= strip.width(); x += size)
        add(strip.copy(x, 0, size, size));
}

namespace {

std::vector<QPixmap> imagesOf(const ImageList& list)
{
    std::vector<QPixmap> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.image(i));
    return out;
}

}  // namespace

DiagramImages DeviceImageLists::ForDiagram() const
{
    return {imagesOf(diagram), imagesOf(unknown), imagesOf(onlineMarks)};
}

void DeviceImageLists::load()
{
    *this = DeviceImageLists();
    small.addStrip(QPixmap(QStringLiteral(":/druvon/images/tree_images.png")));
    for (int i = 0; i < kDeviceIcons; ++i) {
        // Icon 7 reads device_07.png and device_07_16.png. A missing picture still appends a null
        // pixmap, so the later icons keep their indexes.
        const QString name = QStringLiteral(":/druvon/images/device_%1").arg(i, 2, 10, QLatin1Char('0'));
        const QPixmap icon(name + QStringLiteral(".png"));
        large.add(icon);
        diagram.add(icon);
        small.add(QPixmap(name + QStringLiteral("_16.png")));
    }
    unknown.add(QPixmap(QStringLiteral(":/druvon/images/unknown_device.png")));
    onlineMarks.addStrip(QPixmap(QStringLiteral(":/druvon/images/online_marks.png")));
}
