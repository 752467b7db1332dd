#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace norvel::test {

// The process's time zone (TZ) for as long as this lives, then the one before. set() moves it again,
// as a device does when its owner travels.
class ScopedZone
{
public:
    explicit ScopedZone(const char *tz) : m_before(qgetenv("TZ")) { set(tz); }
    ~ScopedZone()
    {
        if (m_before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_before);
        tzset();
    }
    ScopedZone(const ScopedZone &) = delete;
    ScopedZone &operator=(const ScopedZone &) = delete;

    static void set(const char *tz)
    {
        qputenv("TZ", tz);
        tzset();
    }

private:
    QByteArray m_before;
};

} // namespace norvel::test
