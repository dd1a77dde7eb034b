#include "prompt.h"

#include "platform/core/texts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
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
#include <initializer_list>
#include <vector>

namespace plat {
namespace {
QString g_caption;
QString g_shownCaption;
QString g_shownDetails;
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

// The most characters a box's details hold: far more than any real message, and few enough for
// the details to open at once. A longer text is cut there, and the details say so.
constexpr qsizetype kDetailsMost = 100000;

// A count in a box's text, its digits grouped so that a large one reads at a glance.
QString Count(qsizetype n)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(n);
}

// The details of a box: its parts one after the other, or, where they are longer than details
// hold, as many of their characters as they hold (*held tells how many) and how many more there
// were.
QString BoundedDetails(std::initializer_list<QStringView> parts, qsizetype* held = nullptr)
{
    qsizetype whole = 0;
    for (const QStringView part : parts)
        whole += part.size();
    QString details;
    details.reserve(std::min(whole, kDetailsMost));
    for (const QStringView part : parts)
        details += part.left(kDetailsMost - details.size());
    // A character of two code units is held whole or not at all.
    if (details.size() < whole && details.back().isHighSurrogate())
        details.chop(1);
    if (held)
        *held = details.size();
    if (details.size() == whole)
        return details;
    return details + QStringLiteral("\n\u2026 (the rest of this text, %1 more characters, is not shown)")
                         .arg(Count(whole - details.size()));
}

// The last line of a cut face: how much of the text its details hold. hidden is the number of the
// text's lines that only the details show (0 where the face shows only the text's beginning); the
// details hold held of the text's whole characters.
QString MoreUnderDetails(qsizetype hidden, qsizetype held, qsizetype whole)
{
    if (held >= whole) {
        if (hidden <= 0)
            return QStringLiteral("The whole text is under Show Details.");
        return hidden == 1 ? QStringLiteral("\u2026 1 more line is under Show Details.")
                           : QStringLiteral("\u2026 %1 more lines are under Show Details.").arg(Count(hidden));
    }
    const QString beginning = QStringLiteral("Show Details holds the beginning of the text, %1 of its %2 characters.")
                                  .arg(Count(held), Count(whole));
    if (hidden <= 0)
        return beginning;
    return (hidden == 1 ? QStringLiteral("\u2026 1 more line; ") : QStringLiteral("\u2026 %1 more lines; ").arg(Count(hidden))) +
           beginning;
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
// No face of more than most characters fits, and none such is made, so that a text of megabytes
// costs no more than reading it once. The box's details hold held of its characters.
QString CutFace(const QString& text, qsizetype held, qsizetype most, const std::function<bool(const QString&)>& fits)
{
    const QStringView all(text);
    const qsizetype n = all.count(u'\n') + 1;
    if (n >= 3) {
        // Where the first lines start, as many as a face can show and the one after them.
        std::vector<qsizetype> starts{0};
        while (qsizetype(starts.size()) < std::min(n, most + 3))
            starts.push_back(all.indexOf(u'\n', starts.back()) + 1);
        const auto blank = [&](qsizetype line) { return starts[size_t(line) + 1] - 1 == starts[size_t(line)]; };
        const qsizetype lastBreak = all.lastIndexOf(u'\n');
        const qsizetype breakBefore = all.lastIndexOf(u'\n', lastBreak - 1);
        // A blank line after the first paragraph or before the last stays with it.
        const qsizetype headEnd = blank(1) && n > 3 ? 2 : 1;
        const bool blankBeforeLast = breakBefore == lastBreak - 1 && n - 2 > headEnd;
        const qsizetype tailStart = blankBeforeLast ? n - 2 : n - 1;
        const qsizetype tailAt = blankBeforeLast ? breakBefore + 1 : lastBreak + 1;
        // The lines between them that are not blank: all such lines less the first and the last.
        const qsizetype blanks = all.count(u"\n\n") + (all.startsWith(u'\n') ? 1 : 0) + (all.endsWith(u'\n') ? 1 : 0);
        const qsizetype between = n - blanks - (blank(0) ? 0 : 1) - (lastBreak + 1 == all.size() ? 0 : 1);
        const auto face = [&](qsizetype kept) {
            const qsizetype shownEnd = starts[size_t(headEnd + kept)] - 1;
            qsizetype hidden = between;
            for (qsizetype line = headEnd; line < headEnd + kept; ++line)
                hidden -= blank(line) ? 0 : 1;
            const QString note = hidden > 0 ? u'\n' + MoreUnderDetails(hidden, held, text.size()) : QString();
            const qsizetype length = shownEnd + note.size() + 1 + (all.size() - tailAt);
            QString shown;
            if (length > most)
                return shown;
            shown.reserve(length);
            shown.append(all.left(shownEnd)).append(note).append(u'\n').append(all.mid(tailAt));
            return shown;
        };
        const auto faceFits = [&](qsizetype kept) {
            const QString shown = face(kept);
            return !shown.isEmpty() && fits(shown);
        };
        if (faceFits(0))
            return face(LargestFitting(0, std::min(tailStart - headEnd, most), faceFits));
    }
    // The beginning that fits, cut after a word where there is one.
    const QString more = u'\n' + MoreUnderDetails(0, held, text.size());
    const auto begun = [&](qsizetype length) {
        QString start = text.left(length);
        if (length < text.size()) {
            const qsizetype space = start.lastIndexOf(QRegularExpression(QStringLiteral("\\s")));
            if (space > 0)
                start.truncate(space);
            else if (start.back().isHighSurrogate())
                start.chop(1);
        }
        return start.trimmed() + u'\u2026' + more;
    };
    return begun(LargestFitting(1, std::min(text.size(), most), [&](qsizetype length) { return fits(begun(length)); }));
}

// A message box fits a small screen (1024 x 768) and the screen it shows on. A text that would make
// the box taller than that first makes it wider, as wide as the box may grow; a text still taller
// is cut (CutFace) so that the box, with its details opened, still fits: the whole text is under
// the box's details (a scrolled field the user opens with its button), before the details of its
// own that a box may have. Those take their room below the face whether it is cut or not.
void FitToScreen(QMessageBox& box, const QString& text, const QString& details)
{
    box.installEventFilter(new KeepOnScreen(&box));
    if (!details.isEmpty())
        box.setDetailedText(BoundedDetails({details}));
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (label == nullptr || screen == nullptr) {
        box.setText(text);
        return;
    }
    const QSize available = screen->availableGeometry().size();
    // As wide as a message box grows on this screen (the whole of a small screen, else its width
    // less 480 and at most 1000), less the icon's column and the margins; as high as the room less
    // the title, the buttons and the margins.
    const int boxWidest = std::min(available.width() <= 1024 ? available.width() : std::min(available.width() - 480, 1000), 1024);
    const int widest = boxWidest - 60 - box.iconPixmap().width();
    const int highest = std::min(available.height(), 768) - 160;
    const QFontMetrics metrics(label->font());
    // A text of more characters than a face could hold in its font's narrowest ones does not fit,
    // and is never measured: measuring megabytes would keep the box from showing.
    int narrowest = metrics.horizontalAdvance(QLatin1Char(' '));
    for (char c = '!'; c <= '~'; ++c)
        narrowest = std::min(narrowest, metrics.horizontalAdvance(QLatin1Char(c)));
    const auto most = [&](int width, int height) {
        return qsizetype(width / std::max(narrowest, 1) + 1) * (height / std::max(metrics.lineSpacing(), 1) + 1);
    };
    const auto fitsIn = [&](const QString& t, int width, int height) {
        return t.size() <= most(width, height) &&
               metrics.boundingRect(QRect(0, 0, width, 1 << 24), Qt::TextWordWrap, t).height() <= height;
    };
    // The room of the face above the details, once they are opened.
    const auto faceRoom = [&] {
        int detailsHigh = 0;
        if (const auto* shown = box.findChild<QTextEdit*>())
            detailsHigh = shown->parentWidget()->sizeHint().height() + box.style()->layoutSpacing(
                QSizePolicy::DefaultType, QSizePolicy::DefaultType, Qt::Vertical, nullptr, &box);
        return std::max(highest - detailsHigh, metrics.height() * 3);
    };
    const int room = details.isEmpty() ? highest : faceRoom();
    if (widest <= 0 || highest <= 0 || fitsIn(text, std::min(widest, 500), room)) {
        box.setText(text);
        return;
    }
    label->setMinimumWidth(widest);
    if (fitsIn(text, widest, room)) {
        box.setText(text);
        return;
    }
    qsizetype held = 0;
    box.setDetailedText(details.isEmpty() ? BoundedDetails({text}, &held)
                                          : BoundedDetails({text, u"\n\n", details}, &held));
    const int faceHighest = faceRoom();
    box.setText(CutFace(text, std::min(held, text.size()), most(widest, faceHighest),
                        [&](const QString& face) { return fitsIn(face, widest, faceHighest); }));
}

int show(int textId, const QString& text, const QString& details, Buttons buttons, Icon icon,
         const QString& caption = {})
{
    g_shownCaption = caption.isEmpty() ? g_caption : caption;
    g_shownDetails = details;
    if (g_script)
        if (const int answer = g_script->message(textId, text, buttons, icon); answer != PromptScript::kShowBox)
            return answer;

    QMessageBox box(activeParent());
    box.setWindowTitle(g_shownCaption);
    switch (icon) {
    case Icon::None: break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    FitToScreen(box, text, details);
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
    return show(0, text, {}, buttons, icon);
}

int MessageBoxDetailed(const QString& text, const QString& details, Buttons buttons, Icon icon)
{
    return show(0, text, details, buttons, icon);
}

int MessageBoxCaptioned(const QString& caption, const QString& text, Buttons buttons, Icon icon)
{
    return show(0, text, {}, buttons, icon, caption);
}

QString ShownCaption()
{
    return g_shownCaption;
}

QString ShownDetails()
{
    return g_shownDetails;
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
    return show(textId, text, {}, buttons, icon);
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
