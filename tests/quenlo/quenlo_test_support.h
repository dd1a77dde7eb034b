// What the link library's tests share: a main that gives the library a Qt event loop and a
// settings folder of the test's own, a sink that records what a browse delivers, the link
// settings written as the library reads them, and a scripted answerer for the reset's questions.
#pragma once

#include "quenlo/api/quenlo.h"
#include "quenlo/api/quenlo_records.h"
#include "support/hang_guard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace quenlotest {

// One thing a browse delivered, in the order it came.
struct BrowseEvent {
    enum Kind { Node, Empty, Done } kind;
    int mac = -1;
    std::shared_ptr<BrowseNodeRecord> record;  // Node
    int status = 0;                            // Done: 0 the gateway's end report, -1 none
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();  // when it was delivered
};

class BrowseRecorder {
public:
    BrowseRecorder()
    {
        sink.context = this;
        sink.node = [](void* c, BrowseNodeRecord* r) {
            static_cast<BrowseRecorder*>(c)->events.push_back({BrowseEvent::Node, r->macId, std::shared_ptr<BrowseNodeRecord>(r)});
        };
        sink.empty = [](void* c, int mac) { static_cast<BrowseRecorder*>(c)->events.push_back({BrowseEvent::Empty, mac, nullptr}); };
        sink.done = [](void* c, int status) {
            static_cast<BrowseRecorder*>(c)->events.push_back({BrowseEvent::Done, -1, nullptr, status});
        };
    }

    // Runs the event loop until done came or timeoutMs passed.
    bool WaitDone(int timeoutMs = kHangGuardMs) { return RunUntil([this] { return done(); }, timeoutMs); }
    // Runs the event loop until n events came or timeoutMs passed.
    bool WaitEvents(size_t n, int timeoutMs = kHangGuardMs)
    {
        return RunUntil([this, n] { return events.size() >= n; }, timeoutMs);
    }

    template <typename Done>
    static bool RunUntil(Done isDone, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!isDone() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return isDone();
    }
    // Lets the event loop run for ms (what is still queued is delivered): for a check that nothing
    // more comes, never to wait for what must come.
    static void Drain(int ms) { RunUntil([] { return false; }, ms); }

    bool done() const { return !events.empty() && events.back().kind == BrowseEvent::Done; }
    // The status the end came with (0 the gateway's end report, -1 without it); 1 before the end.
    int endStatus() const { return done() ? events.back().status : 1; }
    int Count(BrowseEvent::Kind kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }
    std::vector<int> Macs(BrowseEvent::Kind kind) const
    {
        std::vector<int> out;
        for (const auto& e : events) {
            if (e.kind == kind)
                out.push_back(e.mac);
        }
        return out;
    }
    const BrowseNodeRecord* Node(int mac) const
    {
        for (const auto& e : events) {
            if (e.kind == BrowseEvent::Node && e.mac == mac)
                return e.record.get();
        }
        return nullptr;
    }
    // The order of the events as text: "N0 E1 E2 N3 D".
    std::string Trace() const
    {
        std::string s;
        for (const auto& e : events) {
            s += s.empty() ? "" : " ";
            s += e.kind == BrowseEvent::Node ? "N" + std::to_string(e.mac)
                : e.kind == BrowseEvent::Empty ? "E" + std::to_string(e.mac)
                                               : std::string("D");
        }
        return s;
    }

    QuenloBrowseSink sink{};
    std::vector<BrowseEvent> events;
};

// The library's settings file, as the library reads it.
inline void SetLinkSetting(const char* key, const QVariant& value)
{
    QSettings s(QSettings::UserScope, QStringLiteral("Quenlo"), QStringLiteral("Quenlo"));
    if (value.isValid())
        s.setValue(QLatin1String(key), value);
    else
        s.remove(QLatin1String(key));
    s.sync();
}
// The library's settings file written as a person might write it: these lines in its group
// "Link", nothing else.
inline void WriteLinkSettingsFile(const QByteArray& linkLines)
{
    const QString path = QSettings(QSettings::UserScope, QStringLiteral("Quenlo"), QStringLiteral("Quenlo")).fileName();
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("[Link]\n" + linkLines + "\n");
}
inline void ClearLinkSettings()
{
    QSettings s(QSettings::UserScope, QStringLiteral("Quenlo"), QStringLiteral("Quenlo"));
    s.clear();
    s.sync();
}

// Answers the library's questions from a queue (Cancel when it is empty) and keeps their texts.
struct ScriptedAnswers {
    ScriptedAnswers() { QuenloSetPromptHandler(&ScriptedAnswers::answer, this); }
    ~ScriptedAnswers() { QuenloSetPromptHandler(nullptr, nullptr); }
    std::deque<int> answers;
    std::vector<std::pair<std::string, int>> asked;  // text, buttons

private:
    static int answer(void* c, const char* text, int buttons)
    {
        auto* self = static_cast<ScriptedAnswers*>(c);
        self->asked.emplace_back(text, buttons);
        if (self->answers.empty())
            return QUENLO_ANSWER_CANCEL;
        const int a = self->answers.front();
        self->answers.pop_front();
        return a;
    }
};

}  // namespace quenlotest
