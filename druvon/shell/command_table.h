// Every command of the main window by its id: one action shared by the menu bar, the tool bar, the
// accelerators and the context menus, the handler it runs, and the rules that enable and check it.
// A command without a handler stays disabled.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QAction;
class QWidget;

class CommandTable : public QObject {
    Q_OBJECT
public:
    explicit CommandTable(QWidget* owner);

    // The action of a command; the text is the menu text, the string-table entry of the same id
    // gives the status prompt and the tool tip ("prompt\ntip").
    QAction* add(int id, const QString& menuText);
    QAction* action(int id) const;

    void setHandler(int id, std::function<void()> handler, std::function<bool()> enabled = {});
    // The command shows a check mark while checked() returns true.
    void setChecked(int id, std::function<bool()> checked);

    // Runs a command as a menu choice would; false when it is disabled or has no handler.
    bool run(int id);
    // Re-evaluates which commands are enabled and checked.
    void update();

private:
    struct Entry {
        QAction* action = nullptr;
        std::function<void()> handler;
        std::function<bool()> enabled;
        std::function<bool()> checked;
    };
    QWidget* m_owner;
    std::map<int, Entry> m_entries;
};
