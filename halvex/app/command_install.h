// Each group of commands binds its handlers and enabling rules to the main frame in a file of its
// own; the frame calls these once its menus and bars exist.
#pragma once

namespace halvex {
class CMainFrame;
}  // namespace halvex

// Add/Delete Node, Increase/Delete Mapping, Copy/Paste Node, the tree's context menu.
void InstallEditCommands(halvex::CMainFrame& frame);
// Recalculate Mapped Address and Document Output.
void InstallMappingCommands(halvex::CMainFrame& frame);
// Download, Upload, Assign Ethernet parameters, View device information.
void InstallGatewayCommands(halvex::CMainFrame& frame);
// Upload and Download Configuration (part of the gateway commands).
void InstallTransferCommands(halvex::CMainFrame& frame);
