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
    // The lock-key indicators; their state cannot be read portably, so they stay greyed.
    for (int id : {59137, 59138, 59139}) {
        auto* pane = new QLabel(Text(id));
        pane->setEnabled(false);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status->addPermanentWidget(pane);
    }
    return message;
}

}  // namespace plat
