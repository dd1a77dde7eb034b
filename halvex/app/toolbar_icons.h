// The tool-bar pictures, drawn at run time (23 x 23, the size of the tool bar's images).
#pragma once

#include <QIcon>

QIcon ToolbarIcon(int commandId);
