// Note store figures for libraries of 100, 1,000 and 10,000 notes with one-hour transcripts:
// load and save of the note file, the longest event-loop stalls (start-up, a burst of 50 changes, saves),
// search time per keystroke and memory. The fixture is written, and the store's own load timed, in child
// processes, so the memory figures are the live program's alone.
#include "config/note_providers.h"
#include "core/utils/json_value.h"
#include "data/repositories/note_file_store.h"
#include "data/repositories/note_search.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace norvel;

namespace {

// Vocabulary for the random transcripts and titles. Some entries, such as "budget" and "review",
// are words the search later types.
const char *const kWords[]
    = {"the",      "we",       "need",     "to",      "budget",   "review", "next",    "quarter", "plan",   "team",
       "customer", "release",  "meeting",  "agree",   "decision", "action", "follow",  "up",      "design", "schedule",
       "risk",     "hiring",   "metrics",  "so",      "and",      "but",    "because", "think",   "maybe",  "yes",
       "right",    "okay",     "product",  "launch",  "feedback", "Monday", "Friday",  "Ana",     "Bo",     "Chen",
       "deadline", "roadmap",  "priority", "sprint",  "backlog",  "demo",   "server",  "cost",    "sales",  "marketing",
       "support",  "ticket",   "issue",    "fix",     "test",     "deploy", "week",    "month",   "report", "numbers",
       "growth",   "contract", "legal",    "approve", "draft",    "share",  "document"};
// The count is derived from the array, so words can be added without touching the bound used by
// rng.bounded.
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

// About one hour of speech (~140 words a minute) with a time marker every 30 seconds.
QString hourTranscript(QRandomGenerator &rng)
{
    // The transcript has 120 blocks of 30 s, 3,600 s in all. Each block has 70 words, giving 8,400
    // words, which is 140 a minute.
    QString out;
    out.reserve(50000);
    for (int chunk = 0; chunk < 120; ++chunk) {
        const int s = chunk * 30;
        out += QStringLiteral("[%1:%2:%3]\n")
                   .arg(s / 3600, 2, 10, QChar('0'))
                   .arg(s / 60 % 60, 2, 10, QChar('0'))
                   .arg(s % 60, 2, 10, QChar('0'));
        for (int w = 0; w < 70; ++w) {
            out += QLatin1String(kWords[rng.bounded(kWordCount)]);
            // Every twelfth word (w % 12 == 11) ends with ". ", so sentences run twelve words.
            out += (w % 12 == 11) ? QStringLiteral(". ") : QStringLiteral(" ");
        }
        out += u'\n';
    }
    return out;
}

QList<MeetingNote> makeLibrary(int count)
{
    // A fixed seed makes the same count always produce the same library, in whichever process
    // builds it.
    QRandomGenerator rng(42);
    QList<MeetingNote> notes;
    notes.reserve(count);
    const DateTime base = DateTime::local(2025, 1, 1);
    for (int i = 0; i < count; ++i) {
        // Note i is created i hours after the base. prepend puts the last-created note first, so
        // the list runs newest first.
        const DateTime created = base.addUs(qint64(i) * 3600 * 1000000);
        notes.prepend(
            MeetingNote({.id = QStringLiteral("note-%1").arg(i),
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

// Looks for a /proc/self/status line such as "VmRSS:   123456 kB" and returns 123456. The result
// is −1 when the file cannot be opened or the field is absent.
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

// The longest gap between 1 ms ticks while a task runs, and how much of that gap the interface thread
// itself spent on the processor (the rest it waited: for the machine, a lock or the disk).
struct Stall
{
    // Largest gap between consecutive ticks, in ms. It includes the 1 ms interval itself, so an
    // idle loop reads about 1.
    double ms = 0;
    // Thread CPU time spent between the two ticks that bound that gap.
    double onThreadMs = 0;
};

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A 1 ms precise timer records each gap between ticks and the thread CPU used during it. The loop
// blocks in processEvents until the wrapper coroutine finishes awaiting the task and sets done;
// the timer wakes it at least every millisecond.
Stall longestStallDuring(QCoro::Task<void> task)
{
    QElapsedTimer gap;
    gap.start();
    qint64 cpuAtTick = threadCpuNs();
    Stall worst;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 cpu = threadCpuNs();
        if (ms(gap.nsecsElapsed()) > worst.ms)
            worst = {ms(gap.nsecsElapsed()), ms(cpu - cpuAtTick)};
        gap.restart();
        cpuAtTick = cpu;
    });
    tick.start(1);
    bool done = false;
    // The immediately invoked coroutine gives a completion flag the loop can poll, since the task
    // itself is awaited inside it.
    auto wrapper = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
    }();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return worst;
}

QString stallText(const Stall &s)
{
    // Formats both figures to one decimal, e.g. {12.34, 3.0} gives "12.3 ms (3.0 on the thread)".
    return QStringLiteral("%1 ms (%2 on the thread)").arg(s.ms, 0, 'f', 1).arg(s.onThreadMs, 0, 'f', 1);
}

// Child process: writes the library's note file, so the fixture's memory never counts against the program.
int writeFixture(int count, const QString &folder)
{
    // The library is built before the clock starts, so the printed figure is the write alone. The
    // parent reads it back from stdout as the save time.
    const QList<MeetingNote> library = makeLibrary(count);
    QElapsedTimer t;
    t.start();
    NoteFileStore(folder).write(library);
    std::printf("%.1f\n", ms(t.nsecsElapsed()));
    return 0;
}

// Child process: load figures of the store alone (best of three runs each: the machine may be busy).
int loadFigures(int count, const QString &folder, double saveMs)
{
    // Each run times four ways of reading the same bytes: generic JSON parse, QJsonDocument,
    // decode to notes, and the store's own load. The best of three runs is kept for each.
    const NoteFileStore store(folder);
    const qint64 bytes = QFileInfo(store.filePath()).size();
    const double mb = double(bytes) / 1e6;
    QFile f(store.filePath());
    f.open(QIODevice::ReadOnly);
    const QByteArray raw = f.readAll();
    QElapsedTimer t;
    // Starting at 1e18 guarantees the first run's times replace these values.
    double parseMs = 1e18, qjsonMs = 1e18, loadMs = 1e18, decodeMs = 1e18;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        {
            // Each result lives in its own block, so its destruction happens before the clock is
            // read and is included in the time.
            const JsonValue parsed = JsonValue::parse(raw);
        }
        parseMs = std::min(parseMs, ms(t.nsecsElapsed()));
        t.restart();
        {
            const QJsonDocument qdoc = QJsonDocument::fromJson(raw);
        }
        qjsonMs = std::min(qjsonMs, ms(t.nsecsElapsed()));
        t.restart();
        {
            const QList<MeetingNote> decoded = NoteFileStore::decode(raw);
        }
        decodeMs = std::min(decodeMs, ms(t.nsecsElapsed()));
        t.restart();
        {
            const auto loaded = store.load();
        }
        loadMs = std::min(loadMs, ms(t.nsecsElapsed()));
    }
    // The rate is mb / (ms / 1000) with mb in millions of bytes; 50 MB loaded in 250 ms gives 200
    // MB/s.
    std::printf("%6d notes | file %8.1f MB | save %8.1f ms | load %8.1f ms = %6.0f MB/s (parse only %6.0f MB/s, "
                "parse and decode %6.0f MB/s, QJsonDocument %6.0f MB/s)\n",
                count, mb, saveMs, loadMs, mb / (loadMs / 1000), mb / (parseMs / 1000), mb / (decodeMs / 1000),
                mb / (qjsonMs / 1000));
    std::fflush(stdout);
    return 0;
}

// Starts this same executable with args, forwards its stderr, waits with no time limit and returns
// what it wrote to stdout.
QByteArray runSelf(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

void benchOne(int count)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/norvel_data";
    // The child prints the save time followed by a newline. It is trimmed and passed unchanged as
    // the fourth argument of the load-figures child.
    const QByteArray saveMs = runSelf({"--write-fixture", QString::number(count), folder}).trimmed();
    std::fputs(runSelf({"--load-figures", QString::number(count), folder, QString::fromLatin1(saveMs)}).constData(),
               stdout);
    std::fflush(stdout);
    // File size in millions of bytes, the unit the memory ratio below is divided by.
    const double mb = double(QFileInfo(NoteFileStore(folder).filePath()).size()) / 1e6;

    // The live program: repository + note list, then a burst of 50 changes while the loop is timed.
    const qint64 rssBefore = procKb("VmRSS:");
    ProviderContainer c;
    // The repository is replaced by one reading the fixture folder, so the note list loads the
    // file written by the child.
    c.overrideWith(meetingNoteRepositoryProvider,
                   [&](ProviderContainer &) { return std::make_shared<MeetingNoteRepository>(folder); });
    MeetingNotesNotifier &notes = c.read(meetingNotesProvider);
    // Covers loading until ready() completes.
    const Stall startupStall = longestStallDuring(notes.ready());
    // Memory once the list and its search text are complete.
    for (const MeetingNote &n : notes.state().value())
        n.searchText(); // waits for text still being made
    // Read after every note's search text has been forced, so the figure includes it.
    const qint64 rssLoaded = procKb("VmRSS:");

    double worstChange = 0;
    const Stall burstStall
        = longestStallDuring([](MeetingNotesNotifier &n, int count, double *worst) -> QCoro::Task<void> {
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
    // Measures the loop while whatever save the burst left pending completes.
    const Stall drainStall = longestStallDuring(c.read(meetingNoteRepositoryProvider).pendingSave());
    // A save of its own from start to end, with nothing else going on.
    c.read(meetingNoteRepositoryProvider).update(QStringLiteral("note-0"), {.title = QStringLiteral("Saved alone")});
    // The single update is made first; the stall covers its save from start to finish.
    const Stall saveStall = longestStallDuring(c.read(meetingNoteRepositoryProvider).pendingSave());
    // What the machine alone costs: the same measurement while nothing of ours runs.
    const Stall idleStall = longestStallDuring(
        []() -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(1500)); }());

    // Typing a query one key at a time.
    const QList<MeetingNote> live = notes.state().value();
    QElapsedTimer t;
    t.start();
    // The first query is timed apart, so its one-time cost stays out of the per-keystroke average.
    noteSearch::filterAndRank(live, QStringLiteral("b"), false, std::nullopt);
    const double firstSearchMs = ms(t.nsecsElapsed());
    // Fourteen characters give fourteen keystrokes. found keeps the hit count of the last, full
    // query.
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
    // Resident size after all the searches, compared with the loaded figure above.
    const qint64 rssAfter = procKb("VmRSS:");

    std::printf("             | stall: start-up %s, burst of 50 changes %s, while saving %s (a save alone %s); "
                "idle machine %s; one change %5.1f ms at most\n",
                qPrintable(stallText(startupStall)), qPrintable(stallText(burstStall)),
                qPrintable(stallText(drainStall)), qPrintable(stallText(saveStall)), qPrintable(stallText(idleStall)),
                worstChange);
    std::printf("             | search per keystroke: avg %6.1f ms, worst %6.1f ms (first query %6.1f ms), %d hits\n",
                totalKey / typed.size(), worstKey, firstSearchMs, found);
    // The kB difference divided by 1024 gives MiB, and × 1.048576 turns that into millions of
    // bytes to match mb. For example, 102,400 kB gives 100 MiB, which is about 104.9 MB.
    const double programMb = double(rssLoaded - rssBefore) / 1024 * 1.048576;
    std::printf(
        "             | memory: %lld MB resident before the load (no fixture), %lld MB once loaded with search text "
        "= %.0f MB for the notes, %.2f times the file; %lld MB after the search (peak %lld MB)\n",
        rssBefore / 1024, rssLoaded / 1024, programMb, programMb / mb, rssAfter / 1024, procKb("VmHWM:") / 1024);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Child modes are recognised only with their exact argument counts; anything else falls
    // through to the parent's list of sizes.
    if (args.size() == 3 && args[0] == QLatin1String("--write-fixture"))
        return writeFixture(args[1].toInt(), args[2]);
    if (args.size() == 4 && args[0] == QLatin1String("--load-figures"))
        return loadFigures(args[1].toInt(), args[2], args[3].toDouble());
    // note_store_bench [--notes] N...: the library sizes to measure.
    QList<int> sizes;
    // Every argument except "--notes" is read as a size. A non-numeric one becomes 0 through
    // toInt.
    for (const QString &a : args)
        if (a != QLatin1String("--notes"))
            sizes.append(a.toInt());
    // With no sizes given, 100, 1,000 and 10,000 are measured in that order.
    if (sizes.isEmpty())
        sizes = {100, 1000, 10000};
    for (int n : sizes)
        benchOne(n);
    return 0;
}
