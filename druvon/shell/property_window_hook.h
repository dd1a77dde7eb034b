// The node-properties command's window: the property window, given what the application holds
// (document, device library, link selection state and link, device images, display scale).
#pragma once

class CTesvikApp;
class CTesvikView;

void InstallPropertyWindow(CTesvikApp& app, CTesvikView& view);
