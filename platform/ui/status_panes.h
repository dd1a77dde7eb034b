// The main windows' status bar: the message pane, then the lock-key indicators.
#pragma once

class QLabel;
class QStatusBar;

namespace plat {

// Names the bar "statusBar", adds the message pane ("messagePane", showing the text `messageId`)
// and the greyed lock-key indicators, and returns the message pane.
QLabel* AddStatusPanes(QStatusBar* status, int messageId);

}  // namespace plat
