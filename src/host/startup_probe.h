#pragma once

#include <QObject>

// Start-up measurement hook (NORVEL_STARTUP_PROBE=1): prints "root <peak kB>" and "home <peak kB>" on
// stdout right after the first frame of the root view and of the home view, then quits. The benchmark
// reads the lines; the program itself never sets the variable.
class StartupProbe : public QObject
{
public:
    static bool requested();
    explicit StartupProbe(QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void report(const char *what);

    bool m_rootSeen = false;
    bool m_homeSeen = false;
    int m_reported = 0;
};
