// What the program gives the property window and its pages: the document with its network and
// online flag, the device library, the link selection state, the link for the gateway's
// configuration and the link for a node's attributes and live data, the services of the mapping
// pages, the display scale and the device icons.
#pragma once

#include "druvon/params/device_link.h"
#include "druvon/property_rules/gateway_calls.h"

#include <QPixmap>

#include <functional>

class CEDSLibManager;
class CTesvikDoc;
class MappingServices;

struct PropertyEnvironment {
    CTesvikDoc* document = nullptr;
    const CEDSLibManager* library = nullptr;
    LinkSelection* link = nullptr;
    GatewayCalls* gateway = nullptr;
    // Attribute reads and writes and live I/O of a node (the parameter page, the live I/O
    // dialogs, a node's new MAC id), and the live input as last read.
    DeviceLink* deviceLink = nullptr;
    LiveInputData* liveInput = nullptr;
    MappingServices* mapping = nullptr;
    // The display scale factor of the view (1.0 at 96 dpi).
    double scale = 1.0;
    // The application's 48-pixel device icon of an icon index.
    std::function<QPixmap(int iconIndex)> largeIcon;

    // Whether the program is online on the chosen link.
    bool Online() const { return link != nullptr && link->isOnline; }
};
