// The one seam through which every message box, question, file dialog and modal dialog of the
// programs is shown. Tests install a script that answers instead of a user and records what was
// asked.
#pragma once

#include "platform/core/prompt_types.h"

#include <QString>

class QDialog;
class QWidget;

namespace plat {

class StringTable;

// The caption of every message box (the program's application name).
void SetPromptCaption(const QString& caption);
QString PromptCaption();

// A message box with a literal text.
int MessageBox(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None);
// A message box whose caption is its own ("Warning", "Error") instead of the program's.
int MessageBoxCaptioned(const QString& caption, const QString& text, Buttons buttons = Buttons::Ok,
                        Icon icon = Icon::None);
// A message box whose face says a short text and whose details say more: every item the text
// counts, say. The face is fitted to the screen as any box's; where it is cut, the details hold
// the whole text before their own.
int MessageBoxDetailed(const QString& text, const QString& details, Buttons buttons = Buttons::Ok,
                       Icon icon = Icon::None);
// The caption of the message box being shown, for scripts that answer it.
QString ShownCaption();
// The details given to the message box being shown (empty for a box without), for scripts that
// answer it.
QString ShownDetails();
// A message box with a text of the program's string table; a detail, when given, is shown on lines
// of its own below it (the script still sees the id).
int MessageBoxId(int textId, Buttons buttons = Buttons::Ok, Icon icon = Icon::None, const QString& detail = {});
// The same with a text of the given table (code shared by both programs, with its program's table).
int MessageBoxId(const StringTable& texts, int textId, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                 const QString& detail = {});

// File dialogs. filter is in Qt's form, e.g. "Config File(*.chg)"; defaultExt without the dot is
// appended when the chosen name has no extension. An empty result means cancelled.
QString AskSaveFile(const QString& filter, const QString& defaultExt, const QString& initialPath = {},
                    QWidget* parent = nullptr);
QString AskOpenFile(const QString& filter, const QString& defaultExt, QWidget* parent = nullptr);

// Asks the desktop to open a web address or a file in its own application.
void OpenExternal(const QString& urlOrPath);

// Runs a modal dialog and returns its result (1 OK, 2 Cancel, or what done() was given).
int ExecDialog(QDialog& dialog);

// What tests install to stand in for the user.
class PromptScript {
public:
    virtual ~PromptScript() = default;
    // textId is 0 for a literal text; the box's caption and details are ShownCaption() and
    // ShownDetails(). Return the answer, or kShowBox to show the box for real (the script may have
    // armed timers that answer it).
    virtual int message(int textId, const QString& text, Buttons buttons, Icon icon) = 0;
    static constexpr int kShowBox = -1;
    virtual QString fileName(bool save, const QString& filter, const QString& defaultExt) { return {}; }
    // Return a result to end the dialog without showing it, or -1 to run it modally as usual
    // (the script may have armed timers that act on it).
    virtual int dialog(QDialog& dialog) { return -1; }
    // A web address or file the program asked the desktop to open; never opened under a script.
    virtual void openExternal(const QString& urlOrPath) {}
};

// Installs a script (nullptr removes it). The caller keeps ownership.
void InstallPromptScript(PromptScript* script);

}  // namespace plat
