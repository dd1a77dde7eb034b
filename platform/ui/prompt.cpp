#include "prompt.h"

#include "platform/core/texts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <vector>

namespace plat {
namespace {
QString g_caption;
QString g_shownCaption;
PromptScript* g_script = nullptr;

QWidget* activeParent()
{
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

int show(int textId, const QString& text, Buttons buttons, Icon icon, const QString& caption = {})
{
    g_shownCaption = caption.isEmpty() ? g_caption : caption;
    if (g_script)
        if (const int answer = g_script->message(textId, text, buttons, icon); answer != PromptScript::kShowBox)
            return answer;

    QMessageBox box(activeParent());
    box.setWindowTitle(g_shownCaption);
    box.setText(text);
    switch (icon) {
    case Icon::None: break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    struct Map { QMessageBox::StandardButton sb; int result; };
    std::vector<Map> maps;
    switch (buttons) {
    case Buttons::Ok: maps = {{QMessageBox::Ok, IDOK}}; break;
    case Buttons::OkCancel: maps = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case Buttons::YesNo: maps = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case Buttons::YesNoCancel:
        maps = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case Buttons::RetryCancel: maps = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const Map& m : maps)
        all |= m.sb;
    box.setStandardButtons(all);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Map& m : maps)
        if (m.sb == clicked)
            return m.result;
    // Closed by Escape or the close box: Cancel where there is one, else No, else OK.
    if (buttons == Buttons::YesNo)
        return IDNO;
    if (buttons == Buttons::Ok)
        return IDOK;
    return IDCANCEL;
}

QString withExtension(QString path, const QString& defaultExt)
{
    if (path.isEmpty() || defaultExt.isEmpty())
        return path;
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + defaultExt;
    return path;
}

}  // namespace

void SetPromptCaption(const QString& caption)
{
    g_caption = caption;
}

QString PromptCaption()
{
    return g_caption;
}

int MessageBox(const QString& text, Buttons buttons, Icon icon)
{
    return show(0, text, buttons, icon);
}

int MessageBoxCaptioned(const QString& caption, const QString& text, Buttons buttons, Icon icon)
{
    return show(0, text, buttons, icon, caption);
}

QString ShownCaption()
{
    return g_shownCaption;
}

int MessageBoxId(int textId, Buttons buttons, Icon icon, const QString& detail)
{
    return MessageBoxId(ProgramTexts(), textId, buttons, icon, detail);
}

int MessageBoxId(const StringTable& texts, int textId, Buttons buttons, Icon icon, const QString& detail)
{
    QString text = texts.Text(textId);
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n") + detail;
    return show(textId, text, buttons, icon);
}

void OpenExternal(const QString& urlOrPath)
{
    if (g_script) {
        g_script->openExternal(urlOrPath);
        return;
    }
    const QUrl url = QUrl::fromUserInput(urlOrPath);
    QDesktopServices::openUrl(url);
}

QString AskSaveFile(const QString& filter, const QString& defaultExt, const QString& initialPath, QWidget* parent)
{
    if (g_script)
        return withExtension(g_script->fileName(true, filter, defaultExt), defaultExt);
    QFileDialog dlg(parent ? parent : activeParent(), QString(), initialPath, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(defaultExt);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

QString AskOpenFile(const QString& filter, const QString& defaultExt, QWidget* parent)
{
    if (g_script)
        return g_script->fileName(false, filter, defaultExt);
    QFileDialog dlg(parent ? parent : activeParent(), QString(), QString(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(defaultExt);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

int ExecDialog(QDialog& dialog)
{
    if (g_script) {
        const int r = g_script->dialog(dialog);
        if (r != -1)
            return r;
    }
    return dialog.exec();
}

void InstallPromptScript(PromptScript* script)
{
    g_script = script;
}

}  // namespace plat
