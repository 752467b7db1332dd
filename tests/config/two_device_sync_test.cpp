// Two devices, each a process with its own data folder and zone, against one cloud: the test cloud in a
// process of its own, and the real document store and identity emulators where they are installed.
#include "cloud_emulators.h"
#include "device_process.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace norvel;
using namespace norvel::test;

namespace {
const QString kFake = QStringLiteral("fake");
const QString kEmulator = QStringLiteral("emulator");

#define SKIP_WITHOUT_EMULATORS(cloud)                                                                                  \
    if ((cloud) == kEmulator && !CloudEmulators::get())                                                                \
    QSKIP(qPrintable(CloudEmulators::absentReason()))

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
    QProcessEnvironment m_env;
    QString m_email;
    QString m_password;
    QString m_uid;
    std::vector<std::unique_ptr<DeviceProcess>> m_devices;
    QStringList m_folders;
    qint64 m_nowMs = 0;

    DeviceProcess &device(int n) { return *m_devices.at(size_t(n - 1)); }

    // Rows for the test cloud and the real emulators.
    static void addClouds()
    {
        QTest::addColumn<QString>("cloud");
        QTest::newRow("fake") << kFake;
        QTest::newRow("emulator") << kEmulator;
    }

    // Starts the cloud and the devices (one zone each), all signed in to one account. The emulator rows
    // are skipped first where the emulators are not installed.
    bool startAll(const QString &cloud, const QStringList &zones)
    {
        static int run = 0;
        ++run;
        if (cloud == kEmulator) {
            CloudEmulators *emu = CloudEmulators::get();
            const QString project = emu->newProject();
            const EmulatorUser user = emu->signUp(QStringLiteral("two"));
            m_email = user.email;
            m_password = user.password;
            m_uid = user.uid;
            m_env = QProcessEnvironment::systemEnvironment();
            m_env.insert(QStringLiteral("NORVEL_FIREBASE_PROJECT_ID"), project);
            m_env.insert(QStringLiteral("NORVEL_FIRESTORE_BASE_URL"), emu->storeUrl() + QStringLiteral("/v1"));
            m_env.insert(QStringLiteral("NORVEL_AUTH_BASE_URL"),
                         emu->identityUrl() + QStringLiteral("/identitytoolkit.googleapis.com/v1"));
            m_env.insert(QStringLiteral("NORVEL_SECURE_TOKEN_BASE_URL"),
                         emu->identityUrl() + QStringLiteral("/securetoken.googleapis.com/v1"));
        } else {
            m_email = QStringLiteral("two@example.test");
            m_password = QStringLiteral("secret-2D");
            m_uid = QStringLiteral("uid2d");
            m_cloud = std::make_unique<CloudProcess>();
            QString error;
            if (!m_cloud->start({m_email + ':' + m_password + ':' + m_uid}, &error)) {
                qWarning() << error;
                return false;
            }
            m_env = m_cloud->deviceEnvironment();
        }
        for (int i = 0; i < zones.size(); ++i) {
            if (!addDevice(QStringLiteral("%1/run%2/device%3").arg(m_dir.path()).arg(run).arg(i + 1), zones[i]))
                return false;
        }
        return true;
    }

    // A device on that data folder in that zone, signed in; none when it does not start.
    std::unique_ptr<DeviceProcess> launch(const QString &folder, const QString &zone)
    {
        auto d = std::make_unique<DeviceProcess>();
        QString error;
        if (!d->start(folder, m_env, zone, &error)) {
            qWarning() << error;
            return nullptr;
        }
        const QJsonObject signedIn = d->call(QStringLiteral("signin %1 %2").arg(m_email, m_password));
        if (signedIn.value("uid").toString() != m_uid) {
            qWarning() << signedIn << d->errors();
            return nullptr;
        }
        return d;
    }

    bool addDevice(const QString &folder, const QString &zone)
    {
        auto d = launch(folder, zone);
        if (!d)
            return false;
        m_devices.push_back(std::move(d));
        m_folders.append(folder);
        return true;
    }

    // Quits device n and starts it again on its data folder, in that zone, on the real clock.
    bool restart(int n, const QString &zone)
    {
        m_devices.at(size_t(n - 1)).reset();
        auto d = launch(m_folders.at(n - 1), zone);
        if (!d)
            return false;
        m_devices.at(size_t(n - 1)) = std::move(d);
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

    void setClock(int n, qint64 offsetSeconds) { setClockAt(n, m_nowMs + offsetSeconds * 1000); }
    void setClockAt(int n, qint64 epochMs) { device(n).call(QStringLiteral("clock %1").arg(epochMs)); }

    // Every device syncs in this order, the last edit is on each, and on a device that never synced.
    void expectEverywhereAfterSyncs(const QString &id, const QString &text, const QList<int> &order)
    {
        for (int n : order)
            QVERIFY(device(n).call(QStringLiteral("sync")).value("ok").toBool());
        QCOMPARE(transcriptOn(1, id), text);
        QCOMPARE(transcriptOn(2, id), text);
        QCOMPARE(transcriptInTheCloud(id), text);
    }

    // Two devices share a note; a minute later device 2 edits it to "edited on device two" and syncs.
    QString editedOnDeviceTwo(const QString &cloud)
    {
        if (!startAll(cloud, {QStringLiteral("UTC"), QStringLiteral("UTC")}))
            return {};
        const QString id = sharedNote();
        if (id.isEmpty())
            return {};
        setClock(2, 60);
        if (!device(2).call(QStringLiteral("edit %1 edited on device two").arg(id)).contains("updated")
            || !device(2).call(QStringLiteral("sync")).value("ok").toBool())
            return {};
        return id;
    }

    // Device 1 makes a change `zonelessAt` seconds from now and writes it zone-less now, as earlier builds
    // do (the store stamps the write with the real time); device 2 makes the other at `otherAt`, syncing it
    // at once when that is not after the upload. The later change is then everywhere, and so is one device
    // 1 makes later still. With `aheadMs`, device 1's change is made on a clock that far ahead of the real
    // one instead.
    void expectZonelessChangeInItsPlace(const QString &id, int zonelessAt, int otherAt, qint64 aheadMs = 0)
    {
        const bool zonelessLater = zonelessAt > otherAt;
        const QString later = QStringLiteral("the later edit");
        const QString earlier = QStringLiteral("the earlier edit");
        const bool otherFirst = otherAt <= 0;
        if (otherFirst) {
            setClock(2, otherAt);
            ANSWERED(device(2).call(QStringLiteral("edit %1 %2").arg(id, zonelessLater ? earlier : later)));
            QVERIFY(device(2).call(QStringLiteral("sync")).value("ok").toBool());
        }
        if (aheadMs != 0)
            setClockAt(1, QDateTime::currentMSecsSinceEpoch() + aheadMs);
        else
            setClock(1, zonelessAt);
        ANSWERED(device(1).call(QStringLiteral("edit %1 %2").arg(id, zonelessLater ? later : earlier)));
        ANSWERED(device(1).call(QStringLiteral("upload-zoneless ") + id));
        if (!otherFirst) {
            setClock(2, otherAt);
            ANSWERED(device(2).call(QStringLiteral("edit %1 %2").arg(id, zonelessLater ? earlier : later)));
        }
        QVERIFY(device(2).call(QStringLiteral("sync")).value("ok").toBool());
        QCOMPARE(transcriptOn(2, id), later);
        expectEverywhereAfterSyncs(id, later, {2, 1, 2});

        setClock(1, std::max({zonelessAt, otherAt, 0}) + 3600);
        ANSWERED(device(1).call(QStringLiteral("edit %1 the last edit").arg(id)));
        expectEverywhereAfterSyncs(id, QStringLiteral("the last edit"), {1, 2});
    }

    // Both devices share a note made well before either change.
    QString sharedNoteBefore(int zonelessAt, int otherAt)
    {
        const int madeAt = std::min({zonelessAt, otherAt, 0}) - 3 * 3600;
        setClock(1, madeAt);
        setClock(2, madeAt);
        return sharedNote();
    }

    // A zone an hour ahead of UTC whose clocks go back to UTC at that moment (to the minute).
    static QString fallingBackAt(const QDateTime &utc)
    {
        const QDateTime wall = utc.addSecs(3600);
        return QStringLiteral("XST0XDT,0/0,%1/%2")
            .arg(wall.date().dayOfYear() - 1)
            .arg(wall.time().toString(QStringLiteral("HH:mm")));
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
        m_folders.clear();
        m_cloud.reset();
    }

    // Device 2 edits a note device 1 never touched; device 1's sync brings the edit and leaves the cloud's
    // copy alone.
    void anEditReachesTheOtherDevice_data() { addClouds(); }
    void anEditReachesTheOtherDevice()
    {
        QFETCH(QString, cloud);
        SKIP_WITHOUT_EMULATORS(cloud);
        const QString id = editedOnDeviceTwo(cloud);
        QVERIFY(!id.isEmpty());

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
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<int>("laterOn"); // the device that edits last
        QTest::addColumn<int>("syncsFirst");
        QTest::addColumn<QString>("zone1");
        QTest::addColumn<QString>("zone2");
        for (const auto &[zone1, zone2] :
             {std::pair{QStringLiteral("UTC"), QStringLiteral("UTC")},
              std::pair{QStringLiteral("America/New_York"), QStringLiteral("Asia/Tokyo")}}) {
            for (int later : {1, 2}) {
                for (int first : {1, 2}) {
                    for (const QString &cloud : {kFake, kEmulator})
                        QTest::addRow("%s, %s/%s: later edit on %d, %d syncs first", qPrintable(cloud),
                                      qPrintable(zone1), qPrintable(zone2), later, first)
                            << cloud << later << first << zone1 << zone2;
                }
            }
        }
    }
    void theLaterEditWinsEverywhere()
    {
        QFETCH(QString, cloud);
        QFETCH(int, laterOn);
        QFETCH(int, syncsFirst);
        QFETCH(QString, zone1);
        QFETCH(QString, zone2);
        SKIP_WITHOUT_EMULATORS(cloud);
        QVERIFY(startAll(cloud, {zone1, zone2}));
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

    // Device 1 only looks after a note after device 2 edited it: its start-up moves an older stored form
    // along or clears a job that no longer runs, or a job fails and shows why. None of that is an edit,
    // so device 1's next sync takes device 2's edit instead of writing its older text over it.
    void upkeepLeavesTheOtherDevicesEditStanding_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<QString>("upkeep");
        for (const char *upkeep : {"start-up migration", "start-up sweep", "failed job"}) {
            for (const QString &cloud : {kFake, kEmulator})
                QTest::addRow("%s, %s", qPrintable(cloud), upkeep) << cloud << QString::fromLatin1(upkeep);
        }
    }
    void upkeepLeavesTheOtherDevicesEditStanding()
    {
        QFETCH(QString, cloud);
        QFETCH(QString, upkeep);
        SKIP_WITHOUT_EMULATORS(cloud);
        QVERIFY(startAll(cloud, {QStringLiteral("UTC"), QStringLiteral("UTC")}));
        setClock(1, -900);
        setClock(2, -900);
        // A recording leaves its transcript under its language too, which the next start moves along.
        const QString made
            = upkeep == QLatin1String("start-up migration") ? QStringLiteral("record") : QStringLiteral("create");
        const QString id = device(1).call(made + QStringLiteral(" first words")).value("id").toString();
        QVERIFY(!id.isEmpty());
        QVERIFY(device(1).call(QStringLiteral("sync")).value("ok").toBool());
        QVERIFY(device(2).call(QStringLiteral("sync")).value("ok").toBool());
        QCOMPARE(transcriptOn(2, id), QStringLiteral("first words"));
        setClock(2, -300);
        ANSWERED(device(2).call(QStringLiteral("edit %1 edited on device two").arg(id)));
        QVERIFY(device(2).call(QStringLiteral("sync")).value("ok").toBool());

        if (upkeep == QLatin1String("failed job")) {
            setClock(1, 0);
            ANSWERED(device(1).call(QStringLiteral("busy %1 Translating").arg(id)));
            ANSWERED(device(1).call(QStringLiteral("failed %1 Translation failed").arg(id)));
        } else {
            if (upkeep == QLatin1String("start-up sweep"))
                ANSWERED(device(1).call(QStringLiteral("busy %1 Summarizing").arg(id)));
            QVERIFY(restart(1, QStringLiteral("UTC")));
        }
        expectEverywhereAfterSyncs(id, QStringLiteral("edited on device two"), {1, 2});
    }

    // New York's clocks go back from 02:00 EDT to 01:00 EST: an edit at 01:10 EST comes after one at
    // 01:50 EDT, whichever device syncs first.
    void theLaterEditWinsInTheHourClocksGoBack_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<int>("syncsFirst");
        for (int first : {1, 2}) {
            for (const QString &cloud : {kFake, kEmulator})
                QTest::addRow("%s, %d syncs first", qPrintable(cloud), first) << cloud << first;
        }
    }
    void theLaterEditWinsInTheHourClocksGoBack()
    {
        QFETCH(QString, cloud);
        QFETCH(int, syncsFirst);
        SKIP_WITHOUT_EMULATORS(cloud);
        const QString newYork = QStringLiteral("America/New_York");
        QVERIFY(startAll(cloud, {newYork, newYork}));
        const qint64 fallBackMs = QDateTime(QDate(2026, 11, 1), QTime(6, 0), Qt::UTC).toMSecsSinceEpoch();
        setClockAt(1, fallBackMs - 3 * 3600 * 1000);
        setClockAt(2, fallBackMs - 3 * 3600 * 1000);
        const QString id = sharedNote();
        QVERIFY(!id.isEmpty());
        setClockAt(1, fallBackMs - 10 * 60 * 1000);
        ANSWERED(device(1).call(QStringLiteral("edit %1 the earlier edit").arg(id)));
        setClockAt(2, fallBackMs + 10 * 60 * 1000);
        ANSWERED(device(2).call(QStringLiteral("edit %1 the later edit").arg(id)));
        const int second = 3 - syncsFirst;
        expectEverywhereAfterSyncs(id, QStringLiteral("the later edit"), {syncsFirst, second, syncsFirst, second});
    }

    // Device 1 writes its change as earlier builds do: its zone's wall clock without an offset, read
    // where device 2 is. The later change wins on both devices and in the cloud, also when the zone-less
    // one went up long after it was made. Device 2 keeps the zone-less copy it fetched at its own instant
    // too, so a change device 1 makes after that still wins.
    void aChangeWrittenWithoutAZoneKeepsItsPlace_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<QString>("zoneless"); // device 1's zone
        QTest::addColumn<QString>("other"); // device 2's
        QTest::addColumn<int>("zonelessAt"); // seconds from now; the upload is now
        QTest::addColumn<int>("otherAt");
        const struct
        {
            const char *name, *zoneless, *other;
            int zonelessAt, otherAt;
        } rows[] = {
            {"zone-less change later, read west of it", "Asia/Kolkata", "Pacific/Honolulu", 0, -3600},
            {"zone-less change earlier, read west of it", "Asia/Kolkata", "Pacific/Honolulu", 0, 3600},
            {"zone-less change uploaded 14 minutes later, the other made 30 s after that", "Asia/Kathmandu",
             "Pacific/Honolulu", -14 * 60, 30},
            // Read as local time, a change from the west lies hours early: still before a later one.
            {"zone-less change earlier, read east of it", "Pacific/Honolulu", "Asia/Kathmandu", 0, 3600},
            {"one zone, zone-less change made 20 hours before its upload, the other 1 hour before", "Asia/Tokyo",
             "Asia/Tokyo", -20 * 3600, -3600},
        };
        for (const auto &r : rows) {
            for (const QString &cloud : {kFake, kEmulator})
                QTest::addRow("%s, %s in %s, %s", qPrintable(cloud), r.zoneless, r.other, r.name)
                    << cloud << QString::fromLatin1(r.zoneless) << QString::fromLatin1(r.other) << r.zonelessAt
                    << r.otherAt;
        }
    }
    void aChangeWrittenWithoutAZoneKeepsItsPlace()
    {
        QFETCH(QString, cloud);
        QFETCH(QString, zoneless);
        QFETCH(QString, other);
        QFETCH(int, zonelessAt);
        QFETCH(int, otherAt);
        SKIP_WITHOUT_EMULATORS(cloud);
        QVERIFY(startAll(cloud, {zoneless, other}));
        const QString id = sharedNoteBefore(zonelessAt, otherAt);
        QVERIFY(!id.isEmpty());
        expectZonelessChangeInItsPlace(id, zonelessAt, otherAt);
    }

    // The same in one zone on the night its clocks go back an hour (at a moment near now, for the store
    // stamps its writes with the real time): a zone-less reading of the repeated hour is its first pass,
    // also when it went up in the second.
    void aChangeWrittenWithoutAZoneInTheHourClocksGoBack_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<int>("backAt"); // seconds from now
        QTest::addColumn<int>("zonelessAt");
        QTest::addColumn<int>("otherAt");
        const struct
        {
            const char *name;
            int backAt, zonelessAt, otherAt;
        } rows[] = {
            {"zone-less change in the first pass, the other in the second", 10 * 60, 0, 30 * 60},
            {"zone-less change in the first pass, the other 20 minutes later, uploaded after both", -20 * 60, -30 * 60,
             -10 * 60},
            {"zone-less change 20 minutes after the other, both in the first pass", -5 * 60, -25 * 60, -45 * 60},
        };
        for (const auto &r : rows) {
            for (const QString &cloud : {kFake, kEmulator})
                QTest::addRow("%s, %s", qPrintable(cloud), r.name) << cloud << r.backAt << r.zonelessAt << r.otherAt;
        }
    }
    void aChangeWrittenWithoutAZoneInTheHourClocksGoBack()
    {
        QFETCH(QString, cloud);
        QFETCH(int, backAt);
        QFETCH(int, zonelessAt);
        QFETCH(int, otherAt);
        SKIP_WITHOUT_EMULATORS(cloud);
        const QString zone = fallingBackAt(QDateTime::fromMSecsSinceEpoch(m_nowMs, Qt::UTC).addSecs(backAt));
        QVERIFY(startAll(cloud, {zone, zone}));
        const QString id = sharedNoteBefore(zonelessAt, otherAt);
        QVERIFY(!id.isEmpty());
        expectZonelessChangeInItsPlace(id, zonelessAt, otherAt);
    }

    // One zone: five minutes after device 2's change, device 1 makes one on a clock a little ahead of the
    // store's and uploads it zone-less at once. Read here it lies just after its write, which makes it
    // that clock's and not another zone's: the later change wins.
    void aChangeWrittenWithoutAZoneOnAClockAheadKeepsItsPlace_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<int>("aheadMs");
        const struct
        {
            const char *zone;
            int aheadMs;
        } rows[] = {{"Europe/London", 2000}, {"Australia/Sydney", 30'000}, {"America/New_York", 90'000}};
        for (const auto &r : rows) {
            for (const QString &cloud : {kFake, kEmulator})
                QTest::addRow("%s, %s, clock %d ms ahead", qPrintable(cloud), r.zone, r.aheadMs)
                    << cloud << QString::fromLatin1(r.zone) << r.aheadMs;
        }
    }
    void aChangeWrittenWithoutAZoneOnAClockAheadKeepsItsPlace()
    {
        QFETCH(QString, cloud);
        QFETCH(QString, zone);
        QFETCH(int, aheadMs);
        SKIP_WITHOUT_EMULATORS(cloud);
        QVERIFY(startAll(cloud, {zone, zone}));
        const QString id = sharedNoteBefore(0, -5 * 60);
        QVERIFY(!id.isEmpty());
        expectZonelessChangeInItsPlace(id, 0, -5 * 60, aheadMs);
    }

    // Device 1 edits, then travels (it starts again in another zone) before it syncs: the later edit
    // wins, whether device 1 made it and flew east or made the earlier one and flew west.
    void theLaterEditWinsAcrossAZoneChange_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<bool>("travellerEditsLater");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("syncsFirst");
        const QString newYork = QStringLiteral("America/New_York");
        const QString tokyo = QStringLiteral("Asia/Tokyo");
        for (int first : {1, 2}) {
            for (const QString &cloud : {kFake, kEmulator}) {
                QTest::addRow("%s, later edit flies east, %d syncs first", qPrintable(cloud), first)
                    << cloud << true << newYork << tokyo << first;
                QTest::addRow("%s, earlier edit flies west, %d syncs first", qPrintable(cloud), first)
                    << cloud << false << tokyo << newYork << first;
            }
        }
    }
    void theLaterEditWinsAcrossAZoneChange()
    {
        QFETCH(QString, cloud);
        QFETCH(bool, travellerEditsLater);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, syncsFirst);
        SKIP_WITHOUT_EMULATORS(cloud);
        QVERIFY(startAll(cloud, {from, QStringLiteral("UTC")}));
        setClock(1, -900);
        setClock(2, -900);
        const QString id = sharedNote();
        QVERIFY(!id.isEmpty());
        const int laterOn = travellerEditsLater ? 1 : 2;
        setClock(3 - laterOn, -600);
        ANSWERED(device(3 - laterOn).call(QStringLiteral("edit %1 the earlier edit").arg(id)));
        setClock(laterOn, -300);
        ANSWERED(device(laterOn).call(QStringLiteral("edit %1 the later edit").arg(id)));
        QVERIFY(restart(1, to));
        const int second = 3 - syncsFirst;
        expectEverywhereAfterSyncs(id, QStringLiteral("the later edit"), {syncsFirst, second, syncsFirst, second});
    }

    // A note device 1 edited and then moved to its trash comes back live with the later of the two
    // copies: its own edit, which then reaches the cloud, or the other device's later one.
    void aTrashedNoteComesBackAsTheNewerCopy_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<bool>("otherEditsLater");
        for (const QString &cloud : {kFake, kEmulator}) {
            QTest::addRow("%s: the trashed copy is newer", qPrintable(cloud)) << cloud << false;
            QTest::addRow("%s: the cloud's copy is newer", qPrintable(cloud)) << cloud << true;
        }
    }
    void aTrashedNoteComesBackAsTheNewerCopy()
    {
        QFETCH(QString, cloud);
        QFETCH(bool, otherEditsLater);
        SKIP_WITHOUT_EMULATORS(cloud);
        QVERIFY(startAll(cloud, {QStringLiteral("UTC"), QStringLiteral("Asia/Tokyo")}));
        const QString id = sharedNote();
        QVERIFY(!id.isEmpty());
        setClock(1, 60);
        ANSWERED(device(1).call(QStringLiteral("edit %1 edited then trashed").arg(id)));
        ANSWERED(device(1).call(QStringLiteral("trash ") + id));
        if (otherEditsLater) {
            setClock(2, 600);
            ANSWERED(device(2).call(QStringLiteral("edit %1 the later edit on two").arg(id)));
            QVERIFY(device(2).call(QStringLiteral("sync")).value("ok").toBool());
        }
        const QString expected
            = otherEditsLater ? QStringLiteral("the later edit on two") : QStringLiteral("edited then trashed");

        const QJsonObject synced = device(1).call(QStringLiteral("sync"));
        QVERIFY2(synced.value("ok").toBool(), qPrintable(QJsonDocument(synced).toJson()));
        const QJsonObject back = device(1).call(QStringLiteral("note ") + id);
        QCOMPARE(back.value("transcript").toString(), expected);
        QVERIFY(back.value("deleted_at").isNull() || back.value("deleted_at").isUndefined());
        if (!otherEditsLater)
            QCOMPARE(synced.value("uploaded").toInt(), 1);
        QCOMPARE(transcriptInTheCloud(id), expected);
    }

    // A note restored from the trash keeps its dates, yet the cloud may not hold it: its copy was deleted
    // from the cloud too, or it went to the trash before it was ever uploaded. The sign-out warning counts
    // it (and, while in the trash, counts it there) until a sync has uploaded it.
    void aRestoredNoteCountsUntilUploaded_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<bool>("wasUploaded");
        for (const QString &cloud : {kFake, kEmulator}) {
            QTest::addRow("%s: deleted from the cloud too", qPrintable(cloud)) << cloud << true;
            QTest::addRow("%s: trashed before its first sync", qPrintable(cloud)) << cloud << false;
        }
    }
    void aRestoredNoteCountsUntilUploaded()
    {
        QFETCH(QString, cloud);
        QFETCH(bool, wasUploaded);
        SKIP_WITHOUT_EMULATORS(cloud);
        QVERIFY(startAll(cloud, {QStringLiteral("UTC")}));
        const QString id = device(1).call(QStringLiteral("create worth keeping")).value("id").toString();
        QVERIFY(!id.isEmpty());
        if (wasUploaded) {
            QVERIFY(device(1).call(QStringLiteral("sync")).value("ok").toBool());
            ANSWERED(device(1).call(QStringLiteral("trash-cloud ") + id));
        } else {
            ANSWERED(device(1).call(QStringLiteral("trash ") + id));
            QVERIFY(device(1).call(QStringLiteral("sync")).value("ok").toBool());
        }
        const QJsonObject trashed = device(1).call(QStringLiteral("atrisk"));
        QCOMPARE(trashed.value("count").toInt(), 0);
        QCOMPARE(trashed.value("trashed").toInt(), 1);

        ANSWERED(device(1).call(QStringLiteral("restore ") + id));
        const QJsonObject restored = device(1).call(QStringLiteral("atrisk"));
        QCOMPARE(restored.value("count").toInt(), 1);
        QCOMPARE(restored.value("trashed").toInt(), 0);

        const QJsonObject synced = device(1).call(QStringLiteral("sync"));
        QVERIFY2(synced.value("ok").toBool(), qPrintable(QJsonDocument(synced).toJson()));
        QCOMPARE(synced.value("uploaded").toInt(), 1);
        QCOMPARE(device(1).call(QStringLiteral("atrisk")).value("count").toInt(), 0);
        QCOMPARE(transcriptInTheCloud(id), QStringLiteral("worth keeping"));
    }

    // The cloud's later copy takes the place of a note re-analysed here: the summary and the level it
    // was made at come from the same copy, and only what belongs to this device stays.
    void aWinningCloudCopyBringsItsOwnFields_data() { addClouds(); }
    void aWinningCloudCopyBringsItsOwnFields()
    {
        QFETCH(QString, cloud);
        SKIP_WITHOUT_EMULATORS(cloud);
        QVERIFY(startAll(cloud, {QStringLiteral("UTC"), QStringLiteral("UTC")}));
        const QString id = sharedNote();
        QVERIFY(!id.isEmpty());
        setClock(1, 60);
        ANSWERED(device(1).call(QStringLiteral("reanalyze %1 0 The short version").arg(id)));
        setClock(2, 600);
        ANSWERED(device(2).call(QStringLiteral("edit %1 edited on device two").arg(id)));
        QVERIFY(device(2).call(QStringLiteral("sync")).value("ok").toBool());

        QVERIFY(device(1).call(QStringLiteral("sync")).value("ok").toBool());
        const QJsonObject n = device(1).call(QStringLiteral("note ") + id);
        QCOMPARE(n.value("transcript").toString(), QStringLiteral("edited on device two"));
        QVERIFY(n.value("summary").isNull() || n.value("summary").isUndefined());
        QCOMPARE(n.value("generated_detail_level").toInt(), 2);
        QVERIFY(n.value("ai_tier").isNull() || n.value("ai_tier").isUndefined());
    }

    // A copy older than one the account has seen only fetches. Its new note and its edit are not in the
    // cloud, so the sign-out warning still counts them; once updated, the next sync uploads them.
    void anOutdatedCopyKeepsItsChangesAtRisk_data() { addClouds(); }
    void anOutdatedCopyKeepsItsChangesAtRisk()
    {
        QFETCH(QString, cloud);
        SKIP_WITHOUT_EMULATORS(cloud);
        QVERIFY(startAll(cloud, {QStringLiteral("UTC"), QStringLiteral("UTC")}));
        const QString id = sharedNote();
        QVERIFY(!id.isEmpty());
        QVERIFY(!device(2).call(QStringLiteral("version 1.0.3 6")).value("outdated").toBool());
        QVERIFY(device(1).call(QStringLiteral("version 1.0.2 5")).value("outdated").toBool());
        setClock(1, 60);
        ANSWERED(device(1).call(QStringLiteral("edit %1 edited on the old copy").arg(id)));
        const QString added = device(1).call(QStringLiteral("create made on the old copy")).value("id").toString();
        QVERIFY(!added.isEmpty());

        const QJsonObject synced = device(1).call(QStringLiteral("sync"));
        QVERIFY2(synced.value("ok").toBool(), qPrintable(QJsonDocument(synced).toJson()));
        QVERIFY(synced.value("fetchOnly").toBool());
        QCOMPARE(synced.value("uploaded").toInt(), 0);
        QCOMPARE(device(1).call(QStringLiteral("atrisk")).value("count").toInt(), 2);
        QVERIFY(device(2).call(QStringLiteral("sync")).value("ok").toBool());
        QCOMPARE(transcriptOn(2, id), QStringLiteral("first words"));
        QVERIFY(device(2).call(QStringLiteral("note ") + added).value("missing").toBool());

        QVERIFY(!device(1).call(QStringLiteral("version 1.0.3 6")).value("outdated").toBool());
        const QJsonObject updated = device(1).call(QStringLiteral("sync"));
        QVERIFY2(updated.value("ok").toBool(), qPrintable(QJsonDocument(updated).toJson()));
        QCOMPARE(updated.value("uploaded").toInt(), 2);
        QCOMPARE(device(1).call(QStringLiteral("atrisk")).value("count").toInt(), 0);
        QCOMPARE(transcriptInTheCloud(id), QStringLiteral("edited on the old copy"));
    }

    // Device 1 has the transcript open in its editor when device 2's edit comes in by sync. Its Save asks
    // what to keep, and the answer is what both devices and the cloud hold afterwards.
    void anEditorSaveAfterAnEditCameIn_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        const QString mine = QStringLiteral("typed on one");
        const QString theirs = QStringLiteral("edited on device two");
        for (const QString &cloud : {kFake, kEmulator}) {
            QTest::addRow("%s, keep mine", qPrintable(cloud)) << cloud << QStringLiteral("mine") << mine;
            QTest::addRow("%s, take theirs", qPrintable(cloud)) << cloud << QStringLiteral("theirs") << theirs;
            QTest::addRow("%s, keep both", qPrintable(cloud))
                << cloud << QStringLiteral("both")
                << mine + QStringLiteral("\n\n——— Other version, saved meanwhile ———\n\n") + theirs;
        }
    }
    void anEditorSaveAfterAnEditCameIn()
    {
        QFETCH(QString, cloud);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        SKIP_WITHOUT_EMULATORS(cloud);
        const QString id = editedOnDeviceTwo(cloud);
        QVERIFY(!id.isEmpty());
        setClock(1, 120);
        QVERIFY(device(1).call(QStringLiteral("sync")).value("ok").toBool());
        QCOMPARE(transcriptOn(1, id), QStringLiteral("edited on device two"));

        // The editor on device 1 was opened before the edit came in.
        const QJsonObject saved
            = device(1).call(QStringLiteral("editor-save %1 %2 first words|typed on one").arg(id, answer));
        ANSWERED(saved);
        QCOMPARE(saved.value("asked").toInt(), 1);
        for (int n : {1, 2})
            QVERIFY(device(n).call(QStringLiteral("sync")).value("ok").toBool());
        QCOMPARE(transcriptOn(1, id), expected);
        QCOMPARE(transcriptOn(2, id), expected);
        QCOMPARE(transcriptInTheCloud(id), expected);
    }

    // Two devices' long notes, far more than one request to the store emulator may carry (4 MiB): each
    // device's first sync uploads all of its notes, and a device that never synced gets every note whole.
    void longNotesFromTwoDevicesReachTheCloudWhole_data() { addClouds(); }
    void longNotesFromTwoDevicesReachTheCloudWhole()
    {
        QFETCH(QString, cloud);
        SKIP_WITHOUT_EMULATORS(cloud);
        QVERIFY(startAll(cloud, {QStringLiteral("UTC"), QStringLiteral("UTC")}));
        if (m_cloud)
            m_cloud->limitAsTheEmulator();
        constexpr int perDevice = 150;
        for (int n : {1, 2}) {
            const QJsonObject made = device(n).call(QStringLiteral("long %1 130000 d%2").arg(perDevice).arg(n));
            ANSWERED(made);
        }
        QElapsedTimer took;
        took.start();
        for (int n : {1, 2}) {
            const QJsonObject synced = device(n).call(QStringLiteral("sync"));
            QVERIFY2(synced.value("ok").toBool(), qPrintable(QJsonDocument(synced).toJson()));
            QCOMPARE(synced.value("uploaded").toInt(), perDevice);
        }
        QVERIFY(addDevice(QStringLiteral("%1/fresh-long-%2").arg(m_dir.path(), cloud), QStringLiteral("UTC")));
        const QJsonObject fetched = device(3).call(QStringLiteral("sync"));
        QVERIFY2(fetched.value("ok").toBool(), qPrintable(QJsonDocument(fetched).toJson()));
        QCOMPARE(fetched.value("fetched").toInt(), 2 * perDevice);
        qInfo("three syncs of %d notes of 130 kB: %lld ms", 2 * perDevice, took.elapsed());
        for (int n : {1, 2}) {
            const QString prefix = QStringLiteral("digest d%1").arg(n);
            const QJsonObject made = device(n).call(prefix);
            QCOMPARE(made.value("count").toInt(), perDevice);
            QCOMPARE(device(3).call(prefix), made);
        }
    }

    // A note larger than one document holds: the sync uploads the others, succeeds and names it.
    void aNoteTooLargeForOneDocument_data() { addClouds(); }
    void aNoteTooLargeForOneDocument()
    {
        QFETCH(QString, cloud);
        SKIP_WITHOUT_EMULATORS(cloud);
        QVERIFY(startAll(cloud, {QStringLiteral("UTC")}));
        const QString big = device(1).call(QStringLiteral("create-sized 1153434 Board offsite")).value("id").toString();
        const QString small = device(1).call(QStringLiteral("create a short one")).value("id").toString();
        QVERIFY(!big.isEmpty() && !small.isEmpty());
        const QJsonObject synced = device(1).call(QStringLiteral("sync"));
        QVERIFY2(synced.value("ok").toBool(), qPrintable(QJsonDocument(synced).toJson()));
        QCOMPARE(synced.value("uploaded").toInt(), 1);
        QCOMPARE(synced.value("notUploaded").toArray(), QJsonArray{QStringLiteral("Board offsite")});
        QCOMPARE(transcriptInTheCloud(small), QStringLiteral("a short one"));
        QVERIFY(device(2).call(QStringLiteral("note ") + big).value("missing").toBool());
    }
};

QTEST_GUILESS_MAIN(TwoDeviceSyncTest)
#include "two_device_sync_test.moc"
