#include "core/utils/clock.h"
#include "coro_test.h"
#include "log_capture.h"
#include "services/telemetry_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

qint64 utcUs(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs).toMSecsSinceEpoch() * 1000;
}

QList<QByteArray> fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TelemetryServiceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    qint64 m_nowUs = 0;
    TelemetryService &t = TelemetryService::instance();

    QString dayFile(const QString &day) const { return t.logDir() + "/norvel-" + day + ".log"; }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.isValid());
        qputenv("NORVEL_HOME_OVERRIDE", (m_home.path() + "/" + QString::number(qrand_())).toUtf8());
        m_nowUs = utcUs("2026-03-07T09:15:02.481Z");
        Clock::setOverride([this] { return m_nowUs; });
        t.resetForTesting();
    }
    void cleanup()
    {
        Clock::reset();
        t.resetForTesting();
        qunsetenv("NORVEL_HOME_OVERRIDE");
    }

    void eventsBeforeInitAreDropped()
    {
        runTask(t.event("early", {}));
        runTask(t.init());
        QVERIFY(QDir(t.logDir()).isEmpty());
        QVERIFY(t.logDir().endsWith("/norvel_data/logs"));
    }

    void lineHasTsEvAndCtxInOrder()
    {
        runTask(t.init());
        runTask(t.event("plain", {}));
        m_nowUs += 1234; // microseconds show when they are not zero
        runTask(t.event("job_done", {{"ok", true}, {"duration_ms", 1500}, {"err", QVariant()}, {"type", "recording"}}));
        const auto lines = fileLines(dayFile("2026-03-07"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QByteArray(R"({"ts":"2026-03-07T09:15:02.481Z","ev":"plain"})"));
        QCOMPARE(lines[1], QByteArray(R"({"ts":"2026-03-07T09:15:02.482234Z","ev":"job_done","ctx":{"duration_ms":1500,"err":null,"ok":true,"type":"recording"}})"));
    }

    void contextValuesAreCoerced_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        const QString s256(256, 'a');
        QTest::newRow("256 characters kept") << QVariant(s256) << QVariant(s256);
        QTest::newRow("257 characters cut") << QVariant(QString(257, 'b')) << QVariant(QString(256, 'b') + QChar(0x2026));
        QTest::newRow("list as text") << QVariant(QVariantList{1, "x"}) << QVariant(QStringLiteral("[1,\"x\"]"));
        QTest::newRow("number kept") << QVariant(2.5) << QVariant(2.5);
        QTest::newRow("null kept") << QVariant() << QVariant::fromValue(nullptr);
    }
    void contextValuesAreCoerced()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const QVariantMap out = TelemetryService::coerce({{"k", value}});
        QCOMPARE(out.value("k"), expected);
    }

    // 1000 lines a UTC day per run; the next day starts counting again in its own file.
    void dailyCountCapsAndRollsOver()
    {
        runTask(t.init());
        for (int i = 0; i < 1001; ++i)
            runTask(t.event("e", {}));
        QCOMPARE(fileLines(dayFile("2026-03-07")).size(), 1000);
        m_nowUs = utcUs("2026-03-08T00:00:00.000Z");
        runTask(t.event("next", {}));
        QCOMPARE(fileLines(dayFile("2026-03-08")).size(), 1);
    }

    void fullFileTakesNoMore_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("linesAdded");
        QTest::newRow("exactly the limit takes one more") << 262144 << 1;
        QTest::newRow("one byte over takes none") << 262145 << 0;
    }
    void fullFileTakesNoMore()
    {
        QFETCH(int, size);
        QFETCH(int, linesAdded);
        runTask(t.init());
        QFile f(dayFile("2026-03-07"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size - 1, 'x') + '\n');
        f.close();
        runTask(t.event("e", {}));
        QCOMPARE(QFileInfo(f.fileName()).size() > size, linesAdded == 1);
    }

    void writeFailureIsLoggedNotRaised()
    {
        runTask(t.init());
        QVERIFY(QDir().mkpath(dayFile("2026-03-07"))); // a folder where the file should go
        LogCapture log;
        runTask(t.event("e", {}));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith("[Telemetry] event failed: e → "));
    }

private:
    static int qrand_()
    {
        static int n = 0;
        return ++n;
    }
};

QTEST_GUILESS_MAIN(TelemetryServiceTest)
#include "telemetry_service_test.moc"
