// The pictures the diagram draws with; the application builds them from its icon resources and
// hands them to every drawing.
#pragma once

#include <QPixmap>

#include <vector>

struct DiagramImages {
    std::vector<QPixmap> deviceIcons;    // 48 x 48; index = a library device's icon index
    std::vector<QPixmap> unknownDevice;  // 48 x 48; image 0 for a node without library device
    std::vector<QPixmap> onlineMarks;    // 16 x 16; 0 not seen online, 1 identity mismatch
};
