// Two devices, each a process with its own data folder and zone, against one cloud in a process of its own.
#include "device_process.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace norvel;
using namespace norvel::test;

namespace {
const QString kAccount = QStringLiteral("two@example.test:secret-2D:uid2d");

#define ANSWERED(answer)                                                                                               \
    QVERIFY2(!(answer).contains(QStringLiteral("error"))                                                               \
                 || (answer).value(QStringLiteral("error")).toString().isEmpty(),                                      \
             qPrintable((answer).value(QStringLiteral("error")).toString()))
} // namespace

class TwoDeviceSyncTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<CloudProcess> m_cloud;
    std::vector<std::unique_ptr<DeviceProcess>> m_devices;
    qint64 m_nowMs = 0;

    DeviceProcess &device(int n) { return *m_devices.at(size_t(n - 1)); }

    // Starts the cloud and the devices (one zone each), all signed in to one account.
    void startAll(const QStringList &zones)
    {
        static int run = 0;
        ++run;
        m_cloud = std::make_unique<CloudProcess>();
        QString error;
        QVERIFY2(m_cloud->start({kAccount}, &error), qPrintable(error));
        for (int i = 0; i < zones.size(); ++i)
            QVERIFY(addDevice(QStringLiteral("%1/run%2/device%3").arg(m_dir.path()).arg(run).arg(i + 1), zones[i]));
    }

    bool addDevice(const QString &folder, const QString &zone)
    {
        auto d = std::make_unique<DeviceProcess>();
        QString error;
        if (!d->start(folder, m_cloud->deviceEnvironment(), zone, &error)) {
            qWarning() << error;
            return false;
        }
        const QJsonObject signedIn = d->call(QStringLiteral("signin two@example.test secret-2D"));
        if (signedIn.value("uid").toString() != QLatin1String("uid2d")) {
            qWarning() << signedIn << d->errors();
            return false;
        }
        m_devices.push_back(std::move(d));
        return true;
    }

    QString transcriptOn(int n, const QString &id)
    {
        return device(n).call(QStringLiteral("note ") + id).value("transcript").toString();
    }

    // What a device that has never synced gets from the cloud.
    QString transcriptInTheCloud(const QString &id)
    {
        const QString folder = QStringLiteral("%1/fresh%2").arg(m_dir.path()).arg(m_devices.size());
        if (!addDevice(folder, QStringLiteral("UTC")))
            return QStringLiteral("(no fresh device)");
        const int fresh = int(m_devices.size());
        const QJsonObject synced = device(fresh).call(QStringLiteral("sync"));
        if (!synced.value("ok").toBool())
            return QStringLiteral("(sync failed)");
        return transcriptOn(fresh, id);
    }

    // A note both devices hold after device 1 made it and each synced once.
    QString sharedNote()
    {
        const QString id = device(1).call(QStringLiteral("create first words")).value("id").toString();
        if (id.isEmpty() || !device(1).call(QStringLiteral("sync")).value("ok").toBool()
            || !device(2).call(QStringLiteral("sync")).value("ok").toBool())
            return {};
        return transcriptOn(2, id) == QLatin1String("first words") ? id : QString();
    }

    void setClock(int n, qint64 offsetSeconds)
    {
        device(n).call(QStringLiteral("clock %1").arg(m_nowMs + offsetSeconds * 1000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QStringLiteral(NORVEL_BINARY_DIR "/tests/sync_device"))
                     && QFile::exists(QStringLiteral(NORVEL_BINARY_DIR "/tests/cloud_server")),
                 "build the sync_device and cloud_server tools first");
    }
    void init() { m_nowMs = QDateTime::currentMSecsSinceEpoch(); }
    void cleanup()
    {
        m_devices.clear();
        m_cloud.reset();
    }

    // Device 2 edits a note device 1 never touched; device 1's sync brings the edit and leaves the cloud's
    // copy alone.
    void anEditReachesTheOtherDevice()
    {
        startAll({QStringLiteral("UTC"), QStringLiteral("UTC")});
        const QString id = sharedNote();
        QVERIFY(!id.isEmpty());
        setClock(2, 60);
        ANSWERED(device(2).call(QStringLiteral("edit %1 edited on device two").arg(id)));
        QVERIFY(device(2).call(QStringLiteral("sync")).value("ok").toBool());

        const QJsonObject synced = device(1).call(QStringLiteral("sync"));
        QVERIFY(synced.value("ok").toBool());
        QCOMPARE(synced.value("uploaded").toInt(), 0);
        QCOMPARE(transcriptOn(1, id), QStringLiteral("edited on device two"));
        QCOMPARE(transcriptInTheCloud(id), QStringLiteral("edited on device two"));
    }

    // Both devices edit one note; after each has synced twice, in either order, both hold the later edit,
    // and so does the cloud. A device whose zone is hours ahead does not win with the older edit.
    void theLaterEditWinsEverywhere_data()
    {
        QTest::addColumn<int>("laterOn"); // the device that edits last
        QTest::addColumn<int>("syncsFirst");
        QTest::addColumn<QString>("zone1");
        QTest::addColumn<QString>("zone2");
        for (const auto &[zone1, zone2] :
             {std::pair{QStringLiteral("UTC"), QStringLiteral("UTC")},
              std::pair{QStringLiteral("America/New_York"), QStringLiteral("Asia/Tokyo")}}) {
            for (int later : {1, 2}) {
                for (int first : {1, 2})
                    QTest::addRow("%s/%s: later edit on %d, %d syncs first", qPrintable(zone1), qPrintable(zone2),
                                  later, first)
                        << later << first << zone1 << zone2;
            }
        }
    }
    void theLaterEditWinsEverywhere()
    {
        QFETCH(int, laterOn);
        QFETCH(int, syncsFirst);
        QFETCH(QString, zone1);
        QFETCH(QString, zone2);
        startAll({zone1, zone2});
        const QString id = sharedNote();
        QVERIFY(!id.isEmpty());
        const int earlierOn = 3 - laterOn;
        setClock(earlierOn, 60);
        setClock(laterOn, 600);
        ANSWERED(device(earlierOn).call(QStringLiteral("edit %1 the earlier edit").arg(id)));
        ANSWERED(device(laterOn).call(QStringLiteral("edit %1 the later edit").arg(id)));

        const int second = 3 - syncsFirst;
        for (int n : {syncsFirst, second, syncsFirst, second})
            QVERIFY(device(n).call(QStringLiteral("sync")).value("ok").toBool());
        QCOMPARE(transcriptOn(1, id), QStringLiteral("the later edit"));
        QCOMPARE(transcriptOn(2, id), QStringLiteral("the later edit"));
        QCOMPARE(transcriptInTheCloud(id), QStringLiteral("the later edit"));
    }
};

QTEST_GUILESS_MAIN(TwoDeviceSyncTest)
#include "two_device_sync_test.moc"
