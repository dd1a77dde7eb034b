#include "status_panes.h"

#include "platform/core/texts.h"

#include <QLabel>
#include <QStatusBar>

namespace plat {

QLabel* AddStatusPanes(QStatusBar* status, int messageId)
{
    status->setObjectName(QStringLiteral("statusBar"));
    auto* message = new QLabel(Text(messageId));
    message->setObjectName(QStringLiteral("messagePane"));
    status->addWidget(message, 1);
    // The lock-key indicators; their state cannot be read portably, so they stay greyed. Both
    // programs' tables hold their texts under the same ids (kIndicatorCaps, kIndicatorNum and
    // kIndicatorScroll there), so the shared frame names them here.
    constexpr int kIndicatorCaps = 59137;
    constexpr int kIndicatorNum = 59138;
    constexpr int kIndicatorScroll = 59139;
    for (int id : {kIndicatorCaps, kIndicatorNum, kIndicatorScroll}) {
        auto* pane = new QLabel(Text(id));
        pane->setEnabled(false);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status->addPermanentWidget(pane);
    }
    return message;
}

}  // namespace plat
