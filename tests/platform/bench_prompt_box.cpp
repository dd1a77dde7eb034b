// How long a message box takes to open, on a screen of 1024 by 768, from the call that shows it to
// the box shown (offscreen), for texts of every length:
//   OrdinaryLongText: a notice whose list of 40 items is longer than the screen, cut on its face;
//   Paragraph/N:      one paragraph of N MiB characters, as a notice quoting a line of a junk file;
//   ShortLines/N:     N MiB characters of short lines;
//   CopyText/N:       beside them, copying a text of N MiB characters once.
// A box of megabytes measures no more of its text than its face can show, so its time passes the
// ordinary long text's by no more than reading and copying the text once (compare CopyText). The
// program fails only when a box does not open, never on a clock; ctest runs it (label "bench")
// with a very short time, only to see it work.
#include "platform/ui/prompt.h"
#include "support/bench_reporter.h"
#include "support/hang_guard.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

namespace {

constexpr qsizetype kMiB = qsizetype(1) << 20;

// A text of at least size characters: the block repeated, cut at size.
QString RepeatedTo(const QString& block, qsizetype size)
{
    return block.repeated(size / block.size() + 1).left(size);
}

QString LongList()
{
    QString text = QStringLiteral("The device library is damaged, and its file vendtype.ind cannot be mended:");
    for (int i = 1; i <= 40; ++i)
        text += QStringLiteral("\n- device \"Valve Terminal %1\" is not shown: its device type is not in vendtype.ind, "
                               "and its EDS file cannot name it (the file cannot be read).").arg(i);
    return text + QStringLiteral("\nThe library is shown without these devices.");
}

// Shows the text in a box and answers it once it is open: the seconds from the call to the box
// shown, or nothing where no box opened within the hang guard, a bound no load reaches (the box is
// then closed, so that the program ends with its own message).
std::optional<double> SecondsToOpen(const QString& text)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::optional<double> seconds;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        const bool open = box && box->windowHandle() && box->windowHandle()->isExposed();
        if (open)
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        else if (Clock::now() - start < std::chrono::milliseconds(kHangGuardMs))
            return;
        hand.stop();
        if (box)
            box->done(QMessageBox::Ok);
    });
    hand.start(0);
    plat::MessageBox(text, plat::Buttons::Ok, plat::Icon::Warning);
    return seconds;
}

void Measure(benchmark::State& state, const QString& text)
{
    for (auto _ : state) {
        const std::optional<double> seconds = SecondsToOpen(text);
        if (!seconds) {
            state.SkipWithError("the box did not open within the hang guard");
            return;
        }
        state.SetIterationTime(*seconds);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

void OrdinaryLongText(benchmark::State& state)
{
    Measure(state, LongList());
}

void Paragraph(benchmark::State& state)
{
    Measure(state, RepeatedTo(QStringLiteral("garbled 0x7f3a words of a junk file, quoted whole; "), state.range(0) * kMiB));
}

void ShortLines(benchmark::State& state)
{
    Measure(state, QStringLiteral("A file of short lines:\n") +
                       RepeatedTo(QStringLiteral("- line of a junk file.\n"), state.range(0) * kMiB) +
                       QStringLiteral("\nNothing was read."));
}

void CopyText(benchmark::State& state)
{
    const QString text = RepeatedTo(QStringLiteral("garbled 0x7f3a words of a junk file, quoted whole; "), state.range(0) * kMiB);
    for (auto _ : state) {
        QString copy(text.constData(), text.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

}  // namespace

BENCHMARK(OrdinaryLongText)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Paragraph)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(ShortLines)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(CopyText)->Arg(64)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    plat::SetPromptCaption(QStringLiteral("Druvon"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    CaseTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}
