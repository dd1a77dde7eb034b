#include "prompt.h"

#include "platform/core/texts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QUrl>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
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

// A message box fits a small screen (1024 x 768) and the screen it shows on. A text that would make
// the box taller than that first makes it wider, as wide as the box may grow; a text still taller
// shows the lines that fit, and the whole text under the box's details (a scrolled field the user
// opens with its button).
void FitToScreen(QMessageBox& box, const QString& text)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (label == nullptr || screen == nullptr)
        return;
    const QSize available = screen->availableGeometry().size();
    // As wide as a message box grows on this screen (the whole of a small screen, else its width
    // less 480 and at most 1000), less the icon's column and the margins; as high as the room less
    // the title, the buttons and the margins.
    const int boxWidest = std::min(available.width() <= 1024 ? available.width() : std::min(available.width() - 480, 1000), 1024);
    const int widest = boxWidest - 60 - box.iconPixmap().width();
    const int highest = std::min(available.height(), 768) - 160;
    const QFontMetrics metrics(label->font());
    const auto heightAt = [&](const QString& t, int width) {
        return metrics.boundingRect(QRect(0, 0, width, 1 << 24), Qt::TextWordWrap, t).height();
    };
    if (widest <= 0 || highest <= 0 || heightAt(text, std::min(widest, 500)) <= highest)
        return;
    label->setMinimumWidth(widest);
    if (heightAt(text, widest) <= highest)
        return;
    const QString more = QStringLiteral("\n\u2026");
    QString shown;
    for (const QString& line : text.split(u'\n')) {
        const QString longer = shown.isEmpty() ? line : shown + u'\n' + line;
        if (heightAt(longer + more, widest) > highest)
            break;
        shown = longer;
    }
    box.setText(shown + more);
    box.setDetailedText(text);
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
    FitToScreen(box, text);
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
