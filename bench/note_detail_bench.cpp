// Note detail screen on a long note: a three-hour transcript (about 150,000 characters, one word occurring
// 1,000 times) and 200 key points. Prints the time to the first frame, the time per search keystroke,
// and the longest frame while stepping through the matches. Goal: first frame under 100 ms, no frame
// over 16 ms. Beside each wall-clock figure the CPU time of the interface thread, and at the end the idle
// loop's longest stall and the load average, since the machine may be shared.
//
//   QT_QPA_PLATFORM=offscreen note_detail_bench [runs]      (default 5)

#include "config/note_providers.h"
#include "coro_test.h"
#include "machine_load.h"
#include "memory_secure_store.h"
#include "presentation/memories/note_detail_screen.h"
#include "presentation/memories/note_transcript_panel.h"
#include "processing_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <numeric>

using namespace norvel;
using namespace norvel::test;

namespace {

// Builds lines that each start with an [hh:mm:ss] stamp followed by 18 words, until the text
// reaches 150,000 characters. "budget" is inserted into the word slots on a fixed rhythm.
MeetingNote longNote()
{
    static const char *words[] = {"we",    "should", "review", "the",  "plan",   "for",  "next", "quarter",
                                  "and",   "agree",  "on",     "who",  "owns",   "each", "item", "before",
                                  "lunch", "today",  "please", "note", "thanks", "team", "again"};
    QString t;
    // Reserving slightly above the target avoids repeated reallocation as the string grows past
    // 150,000 characters.
    t.reserve(160000);
    int n = 0, budget = 0;
    for (int line = 0; t.size() < 150000; ++line) {
        const int secs = line * 10;
        t += QStringLiteral("[%1:%2:%3] ")
                 .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                 .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                 .arg(secs % 60, 2, 10, QLatin1Char('0'));
        for (int w = 0; w < 18; ++w) {
            // One word in about every 20 is the one searched for, 1,000 in all.
            if (budget < 1000 && (n++ % 20) == 0) {
                t += QStringLiteral("budget ");
                ++budget;
            } else {
                // Filler comes from the 23 words by (line × 7 + w) % 23. "budget" is not among
                // them, so every occurrence of that word is one placed above.
                t += QString::fromLatin1(words[(line * 7 + w) % 23]) + QLatin1Char(' ');
            }
        }
        t += QLatin1Char('\n');
    }
    QList<MeetingPoint> points;
    static const char *types[] = {"decision", "action", "followup", "discussion", "risk"};
    // Two hundred points cycle through the five types. Every %1 marker takes i, so i = 3 reads
    // "Item 3: ship version 2.3.0 by next Friday, $3.5 million, 12.5% up, 3 active users".
    for (int i = 0; i < 200; ++i)
        points.append(
            {QString::fromLatin1(types[i % 5]),
             QStringLiteral("Item %1: ship version 2.%1.0 by next Friday, $%1.5 million, 12.5% up, %1 active users")
                 .arg(i)});
    return MeetingNote({.transcript = t,
                        .title = QStringLiteral("Quarterly planning"),
                        .summary = QStringLiteral("A long planning meeting."),
                        .points = points,
                        .tags = {"planning", "budget"},
                        .category = QStringLiteral("standup"),
                        .durationSeconds = 10800.0,
                        .generatedDetailLevel = 2});
}

// Wall time of the timer in milliseconds, keeping the fractional part.
double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The run count comes from the first argument and is at least 1. A non-numeric argument makes
    // atoi return 0, which is clamped to 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    MemorySecureStoreGuard keychain;
    ProcessingHarness harness;
    const MeetingNote note = longNote();
    // The note is stored once, before any timing, and every run opens the screen by the id
    // returned here.
    const auto created = runTask(harness.container.read(meetingNotesProvider).createNote(note));
    const QString id = *created->id();
    std::printf("transcript %lld chars, %lld key points\n", static_cast<long long>(note.transcript().size()),
                static_cast<long long>(note.points().size()));

    QList<double> firstFrames, keystrokes, steps, firstFramesCpu, keystrokesCpu, stepsCpu;
    int matchCount = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        double cpu = bench::threadCpuMs();
        // Construction sits inside the timed span, so the first-frame figure covers building the
        // screen, showing it, one forced repaint and one event pass.
        NoteDetailScreen screen(harness.container, id);
        screen.resize(900, 1000);
        screen.show();
        screen.repaint();
        QCoreApplication::processEvents();
        firstFrames << ms(t);
        firstFramesCpu << bench::threadCpuMs() - cpu;

        auto *panel = screen.findChild<NoteTranscriptPanel *>();
        // Search is opened and one event pass processed before timing, so the first keystroke is
        // not billed for opening the search field.
        panel->toggleSearch();
        QCoreApplication::processEvents();
        const QString query = QStringLiteral("budget");
        // Each prefix is one keystroke: "b", "bu", and so on up to "budget". That is six samples
        // per run, each including a repaint.
        for (int i = 1; i <= query.size(); ++i) {
            t.restart();
            cpu = bench::threadCpuMs();
            panel->setSearchQuery(query.left(i));
            screen.repaint();
            keystrokes << ms(t);
            keystrokesCpu << bench::threadCpuMs() - cpu;
        }
        // Read after the full query. Each run overwrites it, so the printed count is the last
        // run's.
        matchCount = int(panel->matches().size());
        // Sixty steps, each followed by three animation frames, give 240 samples per run in steps
        // and stepsCpu.
        for (int i = 0; i < 60; ++i) {
            t.restart();
            cpu = bench::threadCpuMs();
            panel->stepMatch(+1);
            screen.repaint();
            steps << ms(t);
            stepsCpu << bench::threadCpuMs() - cpu;
            // Let the scroll animation run its frames, timing each of them too.
            for (int f = 0; f < 3; ++f) {
                QElapsedTimer idle;
                idle.start();
                // Events are pumped in slices of at most 4 ms until 16 ms pass. This pumping is
                // outside the timed span; only the repaint after it is measured.
                while (idle.elapsed() < 16)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
                t.restart();
                cpu = bench::threadCpuMs();
                screen.repaint();
                steps << ms(t);
                stepsCpu << bench::threadCpuMs() - cpu;
            }
        }
    }
    // The list is taken by value, so sorting leaves the caller's list untouched. For an even count
    // the upper middle is returned; six values give index 3.
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // Dereferences the maximum without an emptiness check. Every list has at least one entry
    // because runs is at least 1.
    const auto longest = [](const QList<double> &v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("first frame: median %.1f ms, max %.1f ms (cpu: median %.1f ms, max %.1f ms)\n", median(firstFrames),
                longest(firstFrames), median(firstFramesCpu), longest(firstFramesCpu));
    std::printf(
        "search keystroke (%d matches at the end): median %.1f ms, max %.1f ms (cpu: median %.1f ms, max %.1f ms)\n",
        matchCount, median(keystrokes), longest(keystrokes), median(keystrokesCpu), longest(keystrokesCpu));
    std::printf(
        "stepping through matches: median frame %.1f ms, longest %.1f ms (cpu: median %.1f ms, longest %.1f ms)\n",
        median(steps), longest(steps), median(stepsCpu), longest(stepsCpu));
    // The idle probe runs after all measurements, for 2,000 ms, on the same loop.
    std::printf("machine: idle loop's longest stall %.1f ms, load %s\n", bench::longestStallMs(2000),
                bench::loadAverage().constData());
    return 0;
}
