/*
 * Installs itself as an event filter on the application object and watches paint events for two
 * widget names: the first paint of NorvelApp and the first of either HomeShell or
 * OnboardingScreen. For each, it prints a line with the peak resident memory and the count of
 * mapped shared libraries. After both lines are printed, the application quits.
 */
#include "startup_probe.h"

#include "process_stats.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

bool StartupProbe::requested()
{
    // Only the exact value 1 turns the probe on; an unset or non-numeric variable reads as 0.
    return qEnvironmentVariableIntValue("NORVEL_STARTUP_PROBE") == 1;
}

StartupProbe::StartupProbe(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool StartupProbe::eventFilter(QObject *watched, QEvent *event)
{
    // Every path returns false, so the filter only observes and each event still reaches its
    // widget.
    if (event->type() != QEvent::Paint)
        return false;
    const QString name = watched->objectName();
    if (!m_rootSeen && name == QLatin1String("NorvelApp")) {
        m_rootSeen = true;
        // The frame is done once this paint returns: report on the next turn of the loop.
        QTimer::singleShot(0, this, [this] { report("root"); });
    } else if (!m_homeSeen && (name == QLatin1String("HomeShell") || name == QLatin1String("OnboardingScreen"))) {
        m_homeSeen = true;
        QTimer::singleShot(0, this, [this] { report("home"); });
    }
    return false;
}

void StartupProbe::report(const char *what)
{
    std::printf("%s %ld %d\n", what, process_stats::peakKb(), process_stats::libraryCount());
    std::fflush(stdout);
    // Quits after the second report, whichever of the two views painted first.
    if (++m_reported == 2)
        QCoreApplication::quit();
}
