// What the program gives the property window and its pages: the document with its network and
// online flag, the device library, the link selection state and the link, the services of the
// mapping pages, the display scale, the device icons, and the pages and dialogs that other parts
// of the program build (the EDS parameter page, the live I/O dialogs).
#pragma once

#include "gateway_calls.h"

#include <QPixmap>

#include <functional>

class CConfigNode;
class CEDSLibManager;
class CEDSPraser;
class CTesvikDoc;
class MappingServices;
class QWidget;

// What a page of a slave node is given: the node and the window's parser, which holds the node's
// EDS text (tokenized when it could be read).
struct SlavePageContext {
    CConfigNode* node = nullptr;
    CEDSPraser* parser = nullptr;
};

struct PropertyEnvironment {
    CTesvikDoc* document = nullptr;
    const CEDSLibManager* library = nullptr;
    LinkSelection* link = nullptr;
    GatewayCalls* gateway = nullptr;
    MappingServices* mapping = nullptr;
    // The display scale factor of the view (1.0 at 96 dpi).
    double scale = 1.0;
    // The application's 48-pixel device icon of an icon index.
    std::function<QPixmap(int iconIndex)> largeIcon;

    // The EDS parameter page of a slave, when the program has one: a new page (the window owns it)
    // placed before the I/O data page. Its check always passes.
    std::function<QWidget*(const SlavePageContext& context)> parameterPage;
    // The live I/O dialogs that the I/O data page opens: input of a kind ("Polled" or "Cos") and
    // polled output, for a MAC id.
    std::function<void(int mac, const char* kind)> openLiveInput;
    std::function<void(int mac)> openLiveOutput;
};
