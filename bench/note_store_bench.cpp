// Note store figures for libraries of 100, 1,000 and 10,000 notes with one-hour transcripts:
// load and save of the note file, the longest event-loop stall during a burst of 50 changes,
// search time per keystroke and memory.
#include "config/note_providers.h"
#include "core/utils/json_value.h"
#include "data/repositories/note_file_store.h"
#include "data/repositories/note_search.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cstdio>

using namespace norvel;

namespace {

const char *const kWords[] = {
    "the", "we", "need", "to", "budget", "review", "next", "quarter", "plan", "team", "customer", "release",
    "meeting", "agree", "decision", "action", "follow", "up", "design", "schedule", "risk", "hiring", "metrics",
    "so", "and", "but", "because", "think", "maybe", "yes", "right", "okay", "product", "launch", "feedback",
    "Monday", "Friday", "Ana", "Bo", "Chen", "deadline", "roadmap", "priority", "sprint", "backlog", "demo",
    "server", "cost", "sales", "marketing", "support", "ticket", "issue", "fix", "test", "deploy", "week",
    "month", "report", "numbers", "growth", "contract", "legal", "approve", "draft", "share", "document"};
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

// About one hour of speech (~140 words a minute) with a time marker every 30 seconds.
QString hourTranscript(QRandomGenerator &rng)
{
    QString out;
    out.reserve(50000);
    for (int chunk = 0; chunk < 120; ++chunk) {
        const int s = chunk * 30;
        out += QStringLiteral("[%1:%2:%3]\n").arg(s / 3600, 2, 10, QChar('0')).arg(s / 60 % 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0'));
        for (int w = 0; w < 70; ++w) {
            out += QLatin1String(kWords[rng.bounded(kWordCount)]);
            out += (w % 12 == 11) ? QStringLiteral(". ") : QStringLiteral(" ");
        }
        out += u'\n';
    }
    return out;
}

QList<MeetingNote> makeLibrary(int count)
{
    QRandomGenerator rng(42);
    QList<MeetingNote> notes;
    notes.reserve(count);
    const DateTime base = DateTime::local(2025, 1, 1);
    for (int i = 0; i < count; ++i) {
        const DateTime created = base.addUs(qint64(i) * 3600 * 1000000);
        notes.prepend(MeetingNote({.id = QStringLiteral("note-%1").arg(i),
                                   .transcript = hourTranscript(rng),
                                   .title = QStringLiteral("Meeting %1 about %2").arg(i).arg(kWords[rng.bounded(kWordCount)]),
                                   .summary = QStringLiteral("A summary of the meeting with decisions and actions."),
                                   .points = {{"decision", "Ship the release"}, {"action", "Ana drafts the report"}},
                                   .participants = {"Ana", "Bo"},
                                   .tags = {QLatin1String(kWords[rng.bounded(kWordCount)]), "work"},
                                   .category = "standup",
                                   .durationSeconds = 3600.0,
                                   .recordedAt = created,
                                   .createdDate = created,
                                   .updatedDate = created}));
    }
    return notes;
}

qint64 procKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// Runs the event loop until the task is done, measuring the longest gap between 1 ms ticks.
double longestStallDuring(QCoro::Task<void> task)
{
    QElapsedTimer gap;
    gap.start();
    qint64 worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worst = std::max(worst, gap.nsecsElapsed());
        gap.restart();
    });
    tick.start(1);
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
    }();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return ms(worst);
}

void benchOne(int count)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/norvel_data";
    const NoteFileStore store(folder);
    QElapsedTimer t;
    double saveMs = 0;
    {
        const QList<MeetingNote> library = makeLibrary(count);
        t.start();
        store.write(library);
        saveMs = ms(t.nsecsElapsed());
    }
    const qint64 bytes = QFileInfo(store.filePath()).size();
    const double mb = double(bytes) / 1e6;

    QFile f(store.filePath());
    f.open(QIODevice::ReadOnly);
    QByteArray raw = f.readAll();
    // Best of three runs each: the machine may be busy with other work.
    double parseMs = 1e18, qjsonMs = 1e18, loadMs = 1e18, decodeMs = 1e18;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        { const JsonValue parsed = JsonValue::parse(raw); }
        parseMs = std::min(parseMs, ms(t.nsecsElapsed()));
        t.restart();
        { const QJsonDocument qdoc = QJsonDocument::fromJson(raw); }
        qjsonMs = std::min(qjsonMs, ms(t.nsecsElapsed()));
        t.restart();
        { const QList<MeetingNote> decoded = NoteFileStore::decode(raw); }
        decodeMs = std::min(decodeMs, ms(t.nsecsElapsed()));
    }
    raw = QByteArray();
    const qint64 rssBefore = procKb("VmRSS:");
    std::optional<QList<MeetingNote>> loaded;
    for (int run = 0; run < 3; ++run) {
        loaded.reset();
        t.restart();
        loaded.emplace(store.load().value_or(QList<MeetingNote>()));
        loadMs = std::min(loadMs, ms(t.nsecsElapsed()));
    }
    const qsizetype loadedCount = loaded ? loaded->size() : 0;
    loaded.reset();

    // The live program: repository + note list, then a burst of 50 changes while the loop is timed.
    ProviderContainer c;
    c.overrideWith(meetingNoteRepositoryProvider,
                   [&](ProviderContainer &) { return std::make_shared<MeetingNoteRepository>(folder); });
    MeetingNotesNotifier &notes = c.read(meetingNotesProvider);
    const double startupStall = longestStallDuring(notes.ready());
    double worstChange = 0;
    const double burstStall = longestStallDuring([](MeetingNotesNotifier &n, int count, double *worst) -> QCoro::Task<void> {
        for (int i = 0; i < 50; ++i) {
            const MeetingNote::Changes change{.title = QStringLiteral("Edited %1").arg(i)};
            QElapsedTimer one;
            one.start();
            co_await n.updateNote(QStringLiteral("note-%1").arg(i % count), change);
            *worst = std::max(*worst, ms(one.nsecsElapsed()));
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        }
        co_await n.ready();
    }(notes, count, &worstChange));
    const double drainStall = longestStallDuring(c.read(meetingNoteRepositoryProvider).pendingSave());
    // What the machine alone costs: the same measurement while nothing of ours runs.
    const double idleStall = longestStallDuring([]() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1500));
    }());

    // Typing a query one key at a time (the first pass waits for any search text still being made).
    const QList<MeetingNote> live = notes.state().value();
    for (const MeetingNote &n : live)
        n.searchText(); // waits for text still being made
    t.restart();
    noteSearch::filterAndRank(live, QStringLiteral("b"), false, std::nullopt);
    const double firstSearchMs = ms(t.nsecsElapsed());
    const QString typed = QStringLiteral("budget reviewx");
    double worstKey = 0, totalKey = 0;
    int found = 0;
    for (int k = 1; k <= typed.size(); ++k) {
        t.restart();
        found = int(noteSearch::filterAndRank(live, typed.left(k), false, std::nullopt).size());
        const double one = ms(t.nsecsElapsed());
        worstKey = std::max(worstKey, one);
        totalKey += one;
    }
    const qint64 rssAfter = procKb("VmRSS:");

    std::printf("%6d notes | file %8.1f MB | save %8.1f ms | load %8.1f ms = %6.0f MB/s (parse only %6.0f MB/s, "
                "parse and decode %6.0f MB/s, QJsonDocument %6.0f MB/s)\n",
                count, mb, saveMs, loadMs, mb / (loadMs / 1000), mb / (parseMs / 1000), mb / (decodeMs / 1000), mb / (qjsonMs / 1000));
    std::printf("             | stall: start-up %6.1f ms, burst of 50 changes %6.1f ms, while saving %6.1f ms "
                "(idle machine: %6.1f ms); one change %5.1f ms at most\n",
                startupStall, burstStall, drainStall, idleStall, worstChange);
    std::printf("             | search per keystroke: avg %6.1f ms, worst %6.1f ms (first query %6.1f ms), %d hits\n",
                totalKey / typed.size(), worstKey, firstSearchMs, found);
    std::printf("             | memory: %lld MB resident before load, %lld MB after (peak %lld MB); loaded %lld notes\n",
                rssBefore / 1024, rssAfter / 1024, procKb("VmHWM:") / 1024, qint64(loadedCount));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes{100, 1000, 10000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.append(QByteArray(argv[i]).toInt());
    }
    for (int n : sizes)
        benchOne(n);
    return 0;
}
