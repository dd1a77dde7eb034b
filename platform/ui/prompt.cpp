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
#include <QRegularExpression>
#include <QStyle>
#include <QTextEdit>

#include <algorithm>
#include <functional>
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

// Keeps a box within its screen's room whenever it changes size while shown: the details it opens
// grow it downwards, past the bottom of a small screen unless it moves up.
class KeepOnScreen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QWidget*>(watched);
        if (box && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && box->isVisible() &&
            box->screen()) {
            const QRect room = box->screen()->availableGeometry();
            const QRect frame = box->frameGeometry();
            QPoint to = frame.topLeft();
            to.setX(std::max(room.left(), std::min(to.x(), room.right() + 1 - frame.width())));
            to.setY(std::max(room.top(), std::min(to.y(), room.bottom() + 1 - frame.height())));
            if (to != frame.topLeft())
                box->move(box->pos() + (to - frame.topLeft()));
        }
        return QObject::eventFilter(watched, event);
    }
};

// The last line of a cut face: how much of the text only its details hold.
QString MoreUnderDetails(int lines)
{
    if (lines <= 0)
        return QStringLiteral("The whole text is under Show Details.");
    return lines == 1 ? QStringLiteral("\u2026 1 more line is under Show Details.")
                      : QStringLiteral("\u2026 %1 more lines are under Show Details.").arg(lines);
}

// The largest n in [low, high] for which fits(n) holds, where it holds for low and, once it fails,
// for no larger n.
qsizetype LargestFitting(qsizetype low, qsizetype high, const std::function<bool(qsizetype)>& fits)
{
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

// The face of a text too high for the box: its first and last paragraphs (a line each), and as many
// lines of what stands between them, from the top, as fit, with how many more lines its details
// hold. Where even its first and last paragraphs do not fit, as much of its beginning as fits.
QString CutFace(const QString& text, const std::function<bool(const QString&)>& fits)
{
    const QStringList lines = text.split(u'\n');
    const qsizetype n = lines.size();
    if (n >= 3) {
        // A blank line after the first paragraph or before the last stays with it.
        const qsizetype headEnd = lines[1].isEmpty() && n > 3 ? 2 : 1;
        const qsizetype tailStart = lines[n - 2].isEmpty() && n - 2 > headEnd ? n - 2 : n - 1;
        const auto face = [&](qsizetype kept) {
            QStringList shown = lines.mid(0, headEnd + kept);
            int hidden = 0;
            for (qsizetype i = headEnd + kept; i < tailStart; ++i)
                hidden += lines[i].isEmpty() ? 0 : 1;
            if (hidden > 0)
                shown.append(MoreUnderDetails(hidden));
            shown.append(lines.mid(tailStart));
            return shown.join(u'\n');
        };
        if (fits(face(0)))
            return face(LargestFitting(0, tailStart - headEnd, [&](qsizetype kept) { return fits(face(kept)); }));
    }
    // The beginning that fits, cut after a word where there is one.
    const QString more = u'\n' + MoreUnderDetails(0);
    const auto begun = [&](qsizetype length) {
        QString start = text.left(length);
        if (length < text.size()) {
            const qsizetype space = start.lastIndexOf(QRegularExpression(QStringLiteral("\\s")));
            if (space > 0)
                start.truncate(space);
        }
        return start.trimmed() + u'\u2026' + more;
    };
    return begun(LargestFitting(1, text.size(), [&](qsizetype length) { return fits(begun(length)); }));
}

// A message box fits a small screen (1024 x 768) and the screen it shows on. A text that would make
// the box taller than that first makes it wider, as wide as the box may grow; a text still taller
// is cut (CutFace) so that the box, with its details opened, still fits: the whole text is under
// the box's details (a scrolled field the user opens with its button).
void FitToScreen(QMessageBox& box, const QString& text)
{
    box.installEventFilter(new KeepOnScreen(&box));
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
    box.setDetailedText(text);
    // The details, once opened, take their room below the face.
    int detailsHigh = 0;
    if (const auto* details = box.findChild<QTextEdit*>())
        detailsHigh = details->parentWidget()->sizeHint().height() + box.style()->layoutSpacing(
            QSizePolicy::DefaultType, QSizePolicy::DefaultType, Qt::Vertical, nullptr, &box);
    const int faceHighest = std::max(highest - detailsHigh, metrics.height() * 3);
    box.setText(CutFace(text, [&](const QString& face) { return heightAt(face, widest) <= faceHighest; }));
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
