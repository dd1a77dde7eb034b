/*
 * Installs on the view a callback that opens the modal property window for a node. Each call
 * builds a mapping-services object and an environment on its own stack, taken from the
 * application's current document, library, link selection, calls, device link, live input, images
 * and the view's scale. The callback returns true only when the window closes with OK, and returns
 * false without showing anything when no document is open.
 */
#include "property_window_hook.h"

#include "tesvik_app.h"
#include "tesvik_view.h"
#include "node_reload.h"
#include "main_frame.h"
#include "node_unmatch_dlg.h"

#include "druvon/document/tesvik_doc.h"
#include "druvon/properties/document_mapping_services.h"
#include "druvon/properties/property_window.h"
#include "platform/ui/prompt.h"

#include <memory>

namespace {

// What the mapping pages ask of the rest of the program.
class ShellMappingServices : public DocumentMappingServices {
public:
    ShellMappingServices(CTesvikApp& app, CTesvikDoc& document)
        : DocumentMappingServices(document, &app.library()), m_app(app)
    {
        const LinkSelection& s = app.linkSelection();
        // The Ethernet interface choice is copied from the link selection once, when the services
        // are built, and later changes to the selection do not reach it.
        link = EthernetInterfaceChoice{s.ethBaudIndex, s.ethMasterAddressText.toStdString()};
    }

    bool IsOnline() const override { return m_app.linkSelection().isOnline != 0; }
    int GatewayModel() const override { return m_app.linkSelection().gatewayModel; }
    QIcon SmallImage(int index) const override { return QIcon(m_app.images().small.image(index)); }
    QIcon DeviceIcon(const CConfigNode* node) const override
    {
        // A missing node, or a node with no library device, gets the first image of the unknown
        // list; otherwise the large image at the device's icon index is used.
        if (node == nullptr || node->libraryDevice == nullptr)
            return QIcon(m_app.images().unknown.image(0));
        return QIcon(m_app.images().large.image(node->libraryDevice->iconIndex));
    }
    int AskScanMismatch(CConfigNode& node, const NodeIdentity& entryIdentity) override
    {
        return ::AskScanMismatch(node, entryIdentity, m_app.mainFrame());
    }
    LibraryTreeMatch FindLibraryTreeItem(const char* productName) const override
    {
        return FindManufacturerItem(m_app.library(), productName);
    }

private:
    CTesvikApp& m_app;
};

}  // namespace

void InstallPropertyWindow(CTesvikApp& app, CTesvikView& view)
{
    // app and view are captured by reference, so both must outlive the installed callback.
    view.setPropertyWindow([&app, &view](CConfigNode& node, const std::array<int, 64>& macTable) {
        CTesvikDoc* document = app.document();
        if (document == nullptr)
            return false;
        ShellMappingServices services(app, *document);
        PropertyEnvironment env;
        env.document = document;
        env.library = &app.library();
        env.link = &app.linkSelection();
        env.gateway = &app.gatewayCalls();
        env.deviceLink = &app.deviceLink();
        env.liveInput = &app.liveInput();
        // services lives on this call's stack, so env.mapping is only good until DoModal returns.
        env.mapping = &services;
        env.scale = view.scaleFactor();
        env.largeIcon = [&app](int icon) { return app.images().large.image(icon); };
        CProperty window(env, view.window());
        window.node = &node;
        window.macTable = macTable;
        return window.DoModal() == plat::IDOK;
    });
}
