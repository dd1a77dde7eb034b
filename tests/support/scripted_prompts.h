// A stand-in for the user at every message box, file dialog and modal dialog: answers from a
// queue (or a default), and records what was asked.
#pragma once

#include "platform/ui/prompt.h"

#include <QCoreApplication>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <deque>
#include <functional>

struct AskedMessage {
    int id;        // 0 for a literal text
    QString text;
    plat::Buttons buttons;
    QString caption = {};  // the box's own caption, or the program's
    bool onWindowThread = true;  // asked on the application's thread, as a message box must be
    QString details = {};  // the details given to the box, empty for a box without
};

class ScriptedPrompts : public plat::PromptScript {
public:
    ScriptedPrompts() { plat::InstallPromptScript(this); }
    ~ScriptedPrompts() override { plat::InstallPromptScript(nullptr); }

    // Answers for the next message boxes, in order; when none is queued the first button
    // (OK or Yes) is taken.
    std::deque<int> messageAnswers;
    // Names for the next file dialogs; an empty name is a cancelled dialog.
    std::deque<QString> fileAnswers;
    // Handlers for the next modal dialogs: each gets the dialog and returns its result, or -1 to
    // run it for real. Without a handler a dialog is run for real.
    std::deque<std::function<int(QDialog&)>> dialogHandlers;

    // Message boxes shown for real (a test's own hand answers them): those for which this holds.
    std::function<bool(int textId, const QString& text)> showForReal;

    QList<AskedMessage> messages;
    QStringList fileFilters;
    QStringList dialogTitles;
    QStringList opened;

    QList<int> ids() const
    {
        QList<int> out;
        for (const auto& m : messages)
            out.append(m.id);
        return out;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : messages)
            out.append(m.text);
        return out;
    }

    int message(int textId, const QString& text, plat::Buttons buttons, plat::Icon) override
    {
        messages.append({textId, text, buttons, plat::ShownCaption(),
                         QThread::currentThread() == QCoreApplication::instance()->thread(), plat::ShownDetails()});
        if (showForReal && showForReal(textId, text))
            return kShowBox;
        if (!messageAnswers.empty()) {
            const int a = messageAnswers.front();
            messageAnswers.pop_front();
            return a;
        }
        switch (buttons) {
        case plat::Buttons::YesNo:
        case plat::Buttons::YesNoCancel: return plat::IDYES;
        case plat::Buttons::RetryCancel: return plat::IDRETRY;
        default: return plat::IDOK;
        }
    }

    QString fileName(bool, const QString& filter, const QString&) override
    {
        fileFilters.append(filter);
        if (fileAnswers.empty())
            return {};
        const QString f = fileAnswers.front();
        fileAnswers.pop_front();
        return f;
    }

    int dialog(QDialog& d) override
    {
        dialogTitles.append(d.windowTitle());
        if (dialogHandlers.empty())
            return -1;
        auto h = std::move(dialogHandlers.front());
        dialogHandlers.pop_front();
        return h(d);
    }

    void openExternal(const QString& url) override { opened.append(url); }
};
