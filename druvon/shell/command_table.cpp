/*
 * Keeps one entry per command id in an ordered map. add creates the entry's action, disabled.
 * setHandler and setChecked attach the rules, and update re-reads every rule so each action's
 * enabled and checked state follows them. A triggered action goes through run, which refreshes the
 * states first, so a command that became disabled since the last refresh does not run.
 */
#include "command_table.h"

#include "platform/core/texts.h"

#include <QAction>
#include <QWidget>

CommandTable::CommandTable(QWidget* owner) : QObject(owner), m_owner(owner) {}

QAction* CommandTable::add(int id, const QString& menuText)
{
    // operator[] creates the entry when a handler was set before the action, so add and setHandler
    // work in either order. A second add for the same id returns the existing action and ignores
    // the new text.
    Entry& e = m_entries[id];
    if (e.action)
        return e.action;
    e.action = new QAction(menuText, m_owner);
    e.action->setObjectName(QStringLiteral("cmd%1").arg(id));
    e.action->setData(id);
    e.action->setEnabled(false);
    // With the text "Open\nOpen a file" the status tip is "Open" and the tool tip "Open a file".
    // Without a newline cut is -1, left(-1) gives the whole text, and the tool tip is the whole
    // text too.
    const QString prompt = plat::Text(id);
    if (!prompt.isEmpty()) {
        const qsizetype cut = prompt.indexOf(u'\n');
        e.action->setStatusTip(prompt.left(cut));
        e.action->setToolTip(cut < 0 ? prompt : prompt.mid(cut + 1));
    }
    connect(e.action, &QAction::triggered, this, [this, id] { run(id); });
    return e.action;
}

QAction* CommandTable::action(int id) const
{
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second.action;
}

void CommandTable::setHandler(int id, std::function<void()> handler, std::function<bool()> enabled)
{
    Entry& e = m_entries[id];
    e.handler = std::move(handler);
    e.enabled = std::move(enabled);
    update();
}

void CommandTable::setChecked(int id, std::function<bool()> checked)
{
    Entry& e = m_entries[id];
    e.checked = std::move(checked);
    // Only an existing action becomes checkable, and setChecked has no effect on a non-checkable
    // action, so setChecked must follow add for the mark to show.
    if (e.action)
        e.action->setCheckable(true);
    update();
}

bool CommandTable::run(int id)
{
    // Refreshing first makes the enabled test below use the rules as they are now, not as they
    // were at the last refresh.
    update();
    const auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->second.handler || !it->second.action || !it->second.action->isEnabled()) {
        // A checkable action toggled itself; put its mark back.
        update();
        return false;
    }
    // The handler may replace the table's entries; keep a copy of what runs.
    const std::function<void()> handler = it->second.handler;
    handler();
    update();
    return true;
}

void CommandTable::update()
{
    for (auto& [id, e] : m_entries) {
        if (!e.action)
            continue;
        // An action is enabled only with a handler and, when an enabled rule is set, only while
        // that rule returns true.
        e.action->setEnabled(e.handler && (!e.enabled || e.enabled()));
        if (e.checked)
            e.action->setChecked(e.checked());
    }
}
