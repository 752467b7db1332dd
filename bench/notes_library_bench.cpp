// The Notes tab with many notes: the time to build the tab (the home shell builds it at start-up behind
// the Record tab), the time to its first frame when the user switches to it and the loop pass after it,
// the longest frame while the list scrolls from top to bottom (every month group open), and the longest
// event-loop stall while a job writes one note's progress ten times a second. Beside them: the longest
// stall of the same loop with nothing to do, and the load average, since the machine may be shared. What
// the process pays once whatever window comes first (fonts, style, image plugins, the keyring library)
// is warmed up before the clock starts and printed apart.
//
//   QT_QPA_PLATFORM=offscreen notes_library_bench [counts...]     (default 1000 10000; a process each)

#include "config/app_locale_provider.h"
#include "config/auth_providers.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/theme/theme_controller.h"
#include "coro_test.h"
#include "library_fixture.h"
#include "machine_load.h"
#include "presentation/memories/memories_controller.h"
#include "presentation/memories/memories_screen.h"
#include "presentation/memories/note_list_view.h"
#include "presentation/shared/shell/page_navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace norvel;
using namespace norvel::test;

namespace {

QList<MeetingNote> makeNotes(int count)
{
    static const QStringList tags{"design", "sales", "hiring", "roadmap",  "standup", "customer",
                                  "budget", "retro", "ops",    "research", "legal",   "mobile"};
    static const QStringList categories{"standup", "client-call", "brainstorm", "lecture",
                                        "1on1",    "interview",   "other"};
    QList<MeetingNote> notes;
    notes.reserve(count);
    const DateTime now = DateTime::nowLocal();
    for (int i = 0; i < count; ++i) {
        // Spread over two years, newest first.
        const qint64 ageUs = qint64(i) * (730LL * 86400 * 1000000 / std::max(1, count));
        const DateTime created = DateTime::fromEpochUs(now.toEpochUs() - ageUs, false);
        QList<MeetingPoint> points;
        for (int p = 0; p < i % 5; ++p)
            points.append(
                {p % 2 ? QStringLiteral("action") : QStringLiteral("decision"), QStringLiteral("Point %1").arg(p)});
        notes.append(MeetingNote({.id = QStringLiteral("note-%1").arg(i),
                                  .transcript = QStringLiteral("Speaker 1: we talked about item %1 at length.").arg(i),
                                  .title = QStringLiteral("Meeting number %1 about the quarterly plan").arg(i),
                                  .summary = QStringLiteral("A summary of meeting %1 that runs over more than one line "
                                                            "so that the card has to cut it at two lines.")
                                                 .arg(i),
                                  .points = points,
                                  .participants = {"Ann", "Bo", "Cy"},
                                  .tags = {tags[i % tags.size()], tags[(i * 7) % tags.size()]},
                                  .category = categories[i % categories.size()],
                                  .durationSeconds = 60.0 + i % 3600,
                                  .starred = i % 11 == 0,
                                  .pinned = i % 997 == 0,
                                  .transcriptionMode = QStringLiteral("whisper"),
                                  .createdDate = created,
                                  .updatedDate = created}));
    }
    return notes;
}

// What any first window of the process pays once and the tab does not: the font database, the style,
// the theme's platform hook. Timed apart, so the first frame is the tab's own.
qint64 warmUpProcess()
{
    QElapsedTimer clock;
    clock.start();
    ThemeController::instance();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Warm-up 123")));
    auto *field = new QLineEdit;
    field->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 12px; }"));
    field->setClearButtonEnabled(true); // loads the image plugins
    layout->addWidget(field);
    window.show();
    window.repaint();
    QCoreApplication::processEvents();
    return clock.elapsed();
}

void run(int count)
{
    QElapsedTimer clock;
    clock.start();
    LibraryFixture lib(makeNotes(count));
    std::fprintf(stderr, "notes=%d seeded in %lld ms\n", count, static_cast<long long>(clock.elapsed()));
    // The account state and the UI language are read at start-up, whatever tab shows first (they load
    // the keyring library).
    lib.container->read(isSignedInProvider);
    lib.container->read(appLocaleProvider);
    QStackedWidget tabs;
    tabs.addWidget(new QLabel(QStringLiteral("Record")));
    tabs.resize(430, 932);
    tabs.show();
    tabs.repaint();
    QCoreApplication::processEvents();
    for (QElapsedTimer settle; settle.isValid() ? settle.elapsed() < 300 : (settle.start(), true);)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Seeding freed a great many small blocks; the allocator merges them on the next larger request,
    // which would bill the tab for it.
    void *volatile block = std::malloc(64 * 1024);
    std::free(block);
    clock.restart();
    double cpuAtStart = bench::threadCpuMs();
    auto *screen = new MemoriesScreen(*lib.container);
    auto *nav = new PageNavigator(screen);
    tabs.addWidget(nav);
    QCoreApplication::processEvents();
    const qint64 buildMs = clock.elapsed();
    const double buildCpuMs = bench::threadCpuMs() - cpuAtStart;
    // What the tab does while the app idles before the user opens it.
    for (QElapsedTimer settle; settle.isValid() ? settle.elapsed() < 300 : (settle.start(), true);)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    // The frame is drawn once the switch has painted; the cards beyond it are built in the loop passes
    // that follow, timed apart.
    clock.restart();
    cpuAtStart = bench::threadCpuMs();
    tabs.setCurrentIndex(1);
    tabs.repaint();
    const double firstFrameMs = clock.nsecsElapsed() / 1e6;
    const double firstFrameCpuMs = bench::threadCpuMs() - cpuAtStart;
    clock.restart();
    QCoreApplication::processEvents();
    const double afterFrameMs = clock.nsecsElapsed() / 1e6;

    // Open every month group, then scroll top to bottom a screen-third at a time.
    MemoriesController &ctl = screen->controller();
    for (const auto &item : ctl.items().items)
        if (item.kind == LibraryGrouping::Item::Kind::monthHeader)
            ctl.toggleMonth(item.monthKey);
    QCoreApplication::processEvents();
    NoteListView *list = screen->list();
    QScrollBar *bar = list->verticalScrollBar();
    qint64 longestFrameUs = 0;
    int frames = 0;
    QList<qint64> frameUs;
    double longestFrameCpuMs = 0;
    QElapsedTimer frame;
    while (bar->value() < bar->maximum()) {
        frame.start();
        const double cpu = bench::threadCpuMs();
        bar->setValue(bar->value() + 300);
        tabs.repaint();
        QCoreApplication::processEvents();
        frameUs << frame.nsecsElapsed() / 1000;
        longestFrameCpuMs = std::max(longestFrameCpuMs, bench::threadCpuMs() - cpu);
        longestFrameUs = std::max(longestFrameUs, frameUs.last());
        ++frames;
    }

    std::sort(frameUs.begin(), frameUs.end());
    const auto percentile = [&frameUs](double p) {
        return frameUs.isEmpty()
            ? 0.0
            : frameUs[std::min<qsizetype>(frameUs.size() - 1, qsizetype(frameUs.size() * p))] / 1000.0;
    };
    std::fprintf(stderr, "notes=%d scrolled in %lld ms\n", count, static_cast<long long>(clock.elapsed()));

    // A job writes one note's progress ten times a second for three seconds; a fine timer measures
    // how late the loop gets to it.
    bar->setValue(0);
    QCoreApplication::processEvents();
    const QString id = QStringLiteral("note-1");
    int tick = 0;
    QTimer job;
    job.setInterval(100);
    QObject::connect(&job, &QTimer::timeout, [&] {
        const MeetingNote::Changes change{.processing = true,
                                          .processingStage = QStringLiteral("Transcribing"),
                                          .processingProgress = (tick++ % 10) / 10.0};
        auto writing = lib.notes().updateNote(id, change);
        tabs.repaint();
    });
    job.start();
    const double longestStallMs = bench::longestStallMs(3000);
    job.stop();
    const double idleStallMs = bench::longestStallMs(3000);

    std::printf(
        "notes=%d build_ms=%lld (cpu %.1f) first_frame_ms=%.1f (cpu %.1f) after_frame_ms=%.1f longest_scroll_frame_ms=%.1f (cpu %.1f; median %.1f, p99 %.1f, frames=%d, content=%dpx) "
        "longest_stall_ms=%.1f (progress writes=%d) idle_stall_ms=%.1f load=%s\n",
        count, static_cast<long long>(buildMs), buildCpuMs, firstFrameMs, firstFrameCpuMs, afterFrameMs,
        longestFrameUs / 1000.0, longestFrameCpuMs, percentile(0.5), percentile(0.99), frames, list->contentHeight(),
        longestStallMs, tick, idleStallMs, bench::loadAverage().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {1000, 10000};
    if (counts.size() == 1) {
        std::fprintf(stderr, "process warm-up (fonts, style, theme) %lld ms\n",
                     static_cast<long long>(warmUpProcess()));
        run(counts.first());
        return 0;
    }
    // One process for each count, as the app has one tab: a later count would find the fonts and
    // glyphs an earlier one loaded.
    int failed = 0;
    for (int n : counts) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::number(n)});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            ++failed;
    }
    return failed ? 1 : 0;
}
