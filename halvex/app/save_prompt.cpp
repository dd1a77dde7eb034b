#include "save_prompt.h"

#include "modbus_config_doc.h"
#include "platform/ui/prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CDSave::CDSave(CModbusConfigDoc* doc, QWidget* parent) : QDialog(parent), m_doc(doc)
{
    setWindowTitle(QStringLiteral("Save Configuration"));
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("The configuration has changed. Is it saved to disk before proceeding?"));
    text->setWordWrap(true);
    m_yes = new QPushButton(QStringLiteral("Yes(&Y)"));
    m_no = new QPushButton(QStringLiteral("No(&N)"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_yes->setObjectName(QStringLiteral("yes"));
    m_no->setObjectName(QStringLiteral("no"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // "No" is the default button: Enter closes without saving.
    m_yes->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    m_no->setDefault(true);
    m_no->setAutoDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_yes);
    buttons->addWidget(m_no);
    buttons->addWidget(m_cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    setMinimumWidth(380);

    connect(m_yes, &QPushButton::clicked, this, &CDSave::onYes);
    connect(m_no, &QPushButton::clicked, this, [this] { done(1); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(2); });
}

void CDSave::reject()
{
    // Escape and the close box: the window stays open.
    done(2);
}

void CDSave::onYes()
{
    const QString path = plat::AskSaveFile(QStringLiteral("Config File(*.chg)"), QStringLiteral("chg"));
    if (path.isEmpty()) {
        // The user asked to save and then gave no name: nothing is saved, so nothing may be lost.
        done(2);
        return;
    }
    if (!m_doc->DoSave(path, true))
        return;  // the failure has been reported; the prompt stays open
    done(1);
}
