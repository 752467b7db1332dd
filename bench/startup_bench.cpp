// Start-up: time from process start to the first frame of the root view, with the splash's minimum time
// and animations switched off, and the peak memory of the process at that point.
//
//   startup_bench [runs]        (default 10; each run is a fresh process)

#include "core/utils/platform_channels.h"
#include "norvel_entry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Reports "<name> <ms since the child's main> <peak kB>" when the first paint of a view with that name ends.
class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(const QElapsedTimer &clock) : m_clock(clock) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            const QString name = o->objectName();
            const bool root = name == QLatin1String("NorvelApp");
            const bool home = name == QLatin1String("OnboardingScreen") || name == QLatin1String("HomeShell");
            if ((root && !m_rootSeen) || (home && !m_homeSeen)) {
                // The frame is done once this paint returns; report on the next turn of the loop.
                const QString what = root ? QStringLiteral("root") : QStringLiteral("home");
                (root ? m_rootSeen : m_homeSeen) = true;
                QTimer::singleShot(0, [this, what] {
                    std::printf("%s %lld %ld\n", qPrintable(what), static_cast<long long>(m_clock.elapsed()), peakRssKb());
                    std::fflush(stdout);
                    if (m_rootSeen && m_homeSeen)
                        QCoreApplication::quit();
                });
            }
        }
        return false;
    }

private:
    const QElapsedTimer &m_clock;
    bool m_rootSeen = false, m_homeSeen = false;
};

int child(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    FirstFrameWatch watch(clock);
    app.installEventFilter(&watch);
    QMainWindow window;
    window.resize(1100, 780);
    norvel::runApp(&window, norvel::PlatformChannels::instance(),
                   norvel::EntryOptions{norvel::SplashOptions{0, 0, false}});
    window.show();
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(2); });
    return app.exec();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NORVEL_HOME_OVERRIDE"), home.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::vector<double> rootMs, homeMs;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer t;
        t.start();
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        bool rootDone = false, homeDone = false;
        while (!(rootDone && homeDone) && p.waitForReadyRead(30000)) {
            while (p.canReadLine()) {
                const QList<QByteArray> parts = p.readLine().trimmed().split(' ');
                if (parts.size() != 3)
                    continue;
                const double ms = t.nsecsElapsed() / 1e6;
                peakKb = std::max(peakKb, parts[2].toLong());
                if (parts[0] == "root") {
                    rootMs.push_back(ms);
                    rootDone = true;
                } else {
                    homeMs.push_back(ms);
                    homeDone = true;
                }
            }
        }
        p.waitForFinished(10000);
        if (!rootDone || !homeDone) {
            std::fprintf(stderr, "run %d did not reach the root view: %s\n", i, p.readAllStandardError().constData());
            return 1;
        }
    }
    std::printf("startup_bench: %d runs (splash minimum and animations off)\n", runs);
    std::printf("  process start -> first frame of the root view:  median %.1f ms  (min %.1f, max %.1f)\n",
                median(rootMs), *std::min_element(rootMs.begin(), rootMs.end()),
                *std::max_element(rootMs.begin(), rootMs.end()));
    std::printf("  process start -> first frame of the home view:  median %.1f ms\n", median(homeMs));
    std::printf("  peak memory (max RSS) at that point:            %.1f MiB\n", peakKb / 1024.0);
    return 0;
}
