#include "log_capture.h"
#include "services/reminder_scheduler.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
constexpr qint64 kDay = 86400LL * 1000;
// Monday 9 March 2026, 15:20 UTC.
constexpr qint64 kStart = 1773069600000LL;
} // namespace

class ReminderSchedulerTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    qint64 m_now = kStart;

    QString path() const { return m_dir.filePath(QStringLiteral("data/reminders.json")); }
    std::unique_ptr<ReminderScheduler> make()
    {
        return std::make_unique<ReminderScheduler>(
            path(), [this] { return m_now; }, 5);
    }

private Q_SLOTS:
    void init()
    {
        m_now = kStart;
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.path()));
    }

    // Counted from the moment it was switched on, not from a time of day; each firing once.
    void firesAtAnchorPlusMultiplesOfTheInterval()
    {
        auto s = make();
        QSignalSpy fired(s.get(), &ReminderScheduler::fired);
        s->repeat(100, kDay);
        QCOMPARE(s->nextFiringMs(100), kStart + kDay);

        m_now = kStart + kDay - 1;
        QTest::qWait(30);
        QCOMPARE(fired.count(), 0);

        m_now = kStart + kDay;
        QTRY_COMPARE(fired.count(), 1);
        QCOMPARE(fired.first().first().toInt(), 100);
        QCOMPARE(s->nextFiringMs(100), kStart + 2 * kDay);
        QTest::qWait(30);
        QCOMPARE(fired.count(), 1);

        // A wake-up three days late (a suspend) fires once and goes on from the next multiple.
        m_now = kStart + 4 * kDay + 5;
        QTRY_COMPARE(fired.count(), 2);
        QCOMPARE(s->nextFiringMs(100), kStart + 5 * kDay);

        s->remove(100);
        m_now = kStart + 10 * kDay;
        QTest::qWait(30);
        QCOMPARE(fired.count(), 2);
        QVERIFY(!s->contains(100));
    }

    // A restart re-arms the stored schedule on its old anchor; firings while closed are not replayed.
    void restartKeepsTheAnchorAndSkipsMissedFirings()
    {
        {
            auto s = make();
            s->repeat(101, 7 * kDay);
            s->repeat(100, kDay);
            s->remove(100);
        }
        m_now = kStart + 17 * kDay + 12 * 3600 * 1000; // two and a half weeks later
        auto s = make();
        QSignalSpy fired(s.get(), &ReminderScheduler::fired);
        s->load();
        QVERIFY(!s->contains(100));
        QCOMPARE(s->nextFiringMs(101), kStart + 21 * kDay);
        QTest::qWait(30);
        QCOMPARE(fired.count(), 0);

        m_now = kStart + 21 * kDay;
        QTRY_COMPARE(fired.count(), 1);
        QCOMPARE(fired.first().first().toInt(), 101);
    }

    // Switching on again restarts the count: one entry, anchored at the last switch-on.
    void repeatingAgainReplacesTheEntry()
    {
        auto s = make();
        s->repeat(101, 7 * kDay);
        m_now = kStart + 3600 * 1000;
        s->remove(101);
        s->repeat(101, 7 * kDay);
        QCOMPARE(s->nextFiringMs(101), kStart + 3600 * 1000 + 7 * kDay);

        QFile f(path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().count("\"id\""), 1);
    }

    void unreadableScheduleIsKeptAside()
    {
        QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
        for (const QByteArray &bad : {QByteArray("{\"reminders\":[{\"id\":100}"),
                                      QByteArray("{\"reminders\":[{\"id\":100,\"anchor_ms\":5,\"interval_ms\":0}]}")}) {
            {
                QFile f(path());
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(bad);
            }
            LogCapture log;
            auto s = make();
            s->load();
            QVERIFY(!s->contains(100));
            QVERIFY(!QFile::exists(path()));
            QCOMPARE(log.lines().size(), 1);
            QVERIFY(log.lines().first().startsWith("[Notifications] Reminder schedule unreadable"));
            const QStringList aside = QDir(QFileInfo(path()).absolutePath()).entryList({"reminders.json.bad-*"});
            QCOMPARE(aside.size(), 1);
            QVERIFY(QFile::remove(QFileInfo(path()).absolutePath() + '/' + aside.first()));
        }
    }

    // A schedule that cannot be stored is not armed either: the caller hears of it.
    void storeFailureLeavesTheScheduleAsItWas()
    {
        QFile blocker(QFileInfo(path()).absolutePath()); // a file where the folder belongs
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto s = make();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, s->repeat(100, kDay));
        QVERIFY(!s->contains(100));
    }
};

QTEST_GUILESS_MAIN(ReminderSchedulerTest)
#include "reminder_scheduler_test.moc"
