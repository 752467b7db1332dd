// Two devices, each a process with its own data folder and zone, against one cloud: the test cloud in a
// process of its own, and the real document store and identity emulators where they are installed.
#include "cloud_emulators.h"
#include "device_process.h"
#include "holding_proxy.h"
#include "test_shard.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

// The command is sent once; its answer must carry no error.
#define ANSWERED(answer)                                                                                               \
    do {                                                                                                               \
        const QString error_ = (answer).value(QStringLiteral("error")).toString();                                     \
        QVERIFY2(error_.isEmpty(), qPrintable(error_));                                                                \
    } while (false)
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
    QString m_project;
    int m_boots = 0;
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

    // Devices from here on use a new project of the store and identity emulators.
    void useEmulators()
    {
        CloudEmulators *emu = CloudEmulators::get();
        m_project = emu->newProject();
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("NORVEL_FIREBASE_PROJECT_ID"), m_project);
        m_env.insert(QStringLiteral("NORVEL_FIRESTORE_BASE_URL"), emu->storeUrl() + QStringLiteral("/v1"));
        m_env.insert(QStringLiteral("NORVEL_AUTH_BASE_URL"),
                     emu->identityUrl() + QStringLiteral("/identitytoolkit.googleapis.com/v1"));
        m_env.insert(QStringLiteral("NORVEL_SECURE_TOKEN_BASE_URL"),
                     emu->identityUrl() + QStringLiteral("/securetoken.googleapis.com/v1"));
    }

    // Starts the cloud and the devices (one zone each), all signed in to one account. The emulator rows
    // are skipped first where the emulators are not installed.
    bool startAll(const QString &cloud, const QStringList &zones)
    {
        static int run = 0;
        ++run;
        if (cloud == kEmulator) {
            useEmulators();
            const EmulatorUser user = CloudEmulators::get()->signUp(QStringLiteral("two"));
            m_email = user.email;
            m_password = user.password;
            m_uid = user.uid;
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
        if (signedIn.value("uid").toString() != m_uid || !signedIn.value("ready").toBool()) {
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
        // A folder of its own: a device's keychain stays in its folder.
        const QString folder = QStringLiteral("%1/fresh%2").arg(m_dir.path()).arg(++m_boots);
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

    // One more device on a data folder of its own, signed out. Its keychain outlives a restart; its session
    // does not.
    void bootDevice()
    {
        const QString folder = QStringLiteral("%1/accounts%2").arg(m_dir.path()).arg(++m_boots);
        auto d = std::make_unique<DeviceProcess>();
        QString error;
        if (!d->start(folder, m_env, QStringLiteral("UTC"), &error))
            qWarning() << error;
        m_devices.push_back(std::move(d));
        m_folders.append(folder);
    }

    // Quits device n and starts it again on its data folder, signed out.
    void reboot(int n)
    {
        m_devices.at(size_t(n - 1)).reset();
        auto d = std::make_unique<DeviceProcess>();
        QString error;
        if (!d->start(m_folders.at(n - 1), m_env, QStringLiteral("UTC"), &error))
            qWarning() << error;
        m_devices.at(size_t(n - 1)) = std::move(d);
    }

    // Signs the user in on device n, the account questions answered in this order.
    QJsonObject signIn(int n, const EmulatorUser &user, const QString &answers = {})
    {
        device(n).call(QStringLiteral("answer ") + answers);
        return device(n).call(QStringLiteral("signin %1 %2").arg(user.email, user.password));
    }

    static QStringList askedKinds(const QJsonObject &signedIn)
    {
        QStringList kinds;
        for (const QJsonValue &q : signedIn.value("asked").toArray())
            kinds << q.toObject().value("kind").toString();
        return kinds;
    }

    QStringList cloudIds(const EmulatorUser &user)
    {
        QStringList ids = CloudEmulators::get()->idsIn(m_project, QStringLiteral("users/%1/notes").arg(user.uid));
        ids.sort();
        return ids;
    }

    QString cloudTranscript(const EmulatorUser &user, const QString &id)
    {
        const auto doc = CloudEmulators::get()->plain(m_project, QStringLiteral("users/%1/notes/%2").arg(user.uid, id));
        return doc ? doc->value(QStringLiteral("transcript")).toString() : QString();
    }

    QStringList idsOn(int n)
    {
        QStringList ids;
        for (const QJsonValue &note : device(n).call(QStringLiteral("notes")).value("notes").toArray())
            ids << note.toObject().value("id").toString();
        ids.sort();
        return ids;
    }

    // One sync on device n went through; what it said otherwise goes to the log.
    bool synced(int n)
    {
        const QJsonObject outcome = device(n).call(QStringLiteral("sync"));
        if (!outcome.value("ok").toBool())
            qWarning().noquote() << QJsonDocument(outcome).toJson(QJsonDocument::Compact) << device(n).errors();
        return outcome.value("ok").toBool();
    }

    QString created(int n, const QString &text)
    {
        return device(n).call(QStringLiteral("create ") + text).value("id").toString();
    }

    // A's session ends outside the account screen, as when it expires.
    void endSession(int n) { QVERIFY(device(n).call(QStringLiteral("endsession")).value("ok").toBool()); }

    // Both files of the record beside the notes of device 1, as a build or a damaged disk left them; "-": none.
    void leaveRecord(const QByteArray &uid, const QByteArray &over)
    {
        const QString path = device(1).call(QStringLiteral("paths")).value("record").toString();
        QVERIFY(!path.isEmpty());
        for (const auto &[file, content] : {std::pair{path, uid}, std::pair{path + QStringLiteral(".over"), over}}) {
            QFile::remove(file);
            if (content == "-")
                continue;
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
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

    // A's note is in A's cloud; A's session ends and B signs in while the note file can be neither written
    // nor deleted, so A's note stays and B gets no sync. Once the disk takes changes, B makes a note and
    // types into A's (and a third account may fail the same way). Back, A is asked about the note two
    // accounts changed; not claiming it signs A out, and nothing of B's reaches A's cloud. B, back, keeps
    // its own note and backs it up.
    void notesOfOneAccountNeverReachAnothersCloud_data()
    {
        QTest::addColumn<bool>("restart"); // before A signs in again
        QTest::addColumn<bool>("third"); // C's wipe fails too before A is back
        QTest::newRow("A back in the same run") << false << false;
        QTest::newRow("A back after a restart") << true << false;
        QTest::newRow("a third account's wipe failed too") << false << true;
    }
    void notesOfOneAccountNeverReachAnothersCloud()
    {
        QFETCH(bool, restart);
        QFETCH(bool, third);
        SKIP_WITHOUT_EMULATORS(kEmulator);
        useEmulators();
        CloudEmulators *emu = CloudEmulators::get();
        const EmulatorUser a = emu->signUp(QStringLiteral("a"));
        const EmulatorUser b = emu->signUp(QStringLiteral("b"));
        const EmulatorUser c = emu->signUp(QStringLiteral("c"));
        bootDevice();
        QVERIFY(signIn(1, a).value("ready").toBool());
        const QString ofA = created(1, QStringLiteral("of A"));
        QVERIFY(synced(1));
        endSession(1);

        ANSWERED(device(1).call(QStringLiteral("disk fail")));
        QVERIFY(!signIn(1, b).value("ready").toBool());
        ANSWERED(device(1).call(QStringLiteral("disk ok")));
        const QString ofB = created(1, QStringLiteral("of B"));
        ANSWERED(device(1).call(QStringLiteral("edit %1 words of B").arg(ofA)));
        endSession(1);
        if (third) {
            ANSWERED(device(1).call(QStringLiteral("disk fail")));
            QVERIFY(!signIn(1, c, QStringLiteral("erase,erase")).value("ready").toBool());
            ANSWERED(device(1).call(QStringLiteral("disk ok")));
            QVERIFY(!created(1, QStringLiteral("of C")).isEmpty());
            endSession(1);
        }
        if (restart)
            reboot(1);

        const QJsonObject back = signIn(1, a); // closing the question
        QCOMPARE(askedKinds(back), QStringList{QStringLiteral("claim")});
        QCOMPARE(back.value("asked")[0].toObject().value("notes").toInt(), 1);
        QVERIFY(!back.value("signedIn").toBool());
        device(1).call(QStringLiteral("sync"));
        QCOMPARE(cloudIds(a), QStringList{ofA});
        QCOMPARE(cloudTranscript(a, ofA), QStringLiteral("of A"));

        // B lets the note two accounts changed go (and C's note, asked about it).
        const QJsonObject again = signIn(1, b, QStringLiteral("erase,erase"));
        QVERIFY2(again.value("ready").toBool(), qPrintable(QJsonDocument(again).toJson()));
        QVERIFY(synced(1));
        QCOMPARE(idsOn(1), QStringList{ofB});
        QCOMPARE(cloudIds(b), QStringList{ofB});
        QCOMPARE(cloudIds(a), QStringList{ofA});
        QVERIFY(cloudIds(c).isEmpty());
    }

    // B used the device. A signs in while the keychain refuses A's uid, so the record beside the notes names
    // A over B, and makes a note. The record's second file is then missing (earlier builds never write it),
    // empty, damaged or of another account. B is asked about A's note as another account's, never as B's
    // own: keeping signs B out with A's note still here; only erasing takes it.
    void anotherAccountsNoteIsNeverOfferedAsYours_data()
    {
        QTest::addColumn<QByteArray>("over"); // "-": none
        QTest::addColumn<QString>("answer");
        QTest::newRow("missing, keep") << QByteArray("-") << QStringLiteral("keep");
        QTest::newRow("empty, keep") << QByteArray() << QStringLiteral("keep");
        QTest::newRow("damaged, keep") << QByteArray("\x01\xff over") << QStringLiteral("keep");
        QTest::newRow("of another account, keep") << QByteArray("uid-of-c\nover:") << QStringLiteral("keep");
        QTest::newRow("missing, erase") << QByteArray("-") << QStringLiteral("erase");
    }
    void anotherAccountsNoteIsNeverOfferedAsYours()
    {
        QFETCH(QByteArray, over);
        QFETCH(QString, answer);
        SKIP_WITHOUT_EMULATORS(kEmulator);
        useEmulators();
        CloudEmulators *emu = CloudEmulators::get();
        const EmulatorUser a = emu->signUp(QStringLiteral("a"));
        const EmulatorUser b = emu->signUp(QStringLiteral("b"));
        bootDevice();
        QVERIFY(signIn(1, b).value("ready").toBool());
        const QString ofB = created(1, QStringLiteral("of B"));
        QVERIFY(synced(1));
        endSession(1);
        ANSWERED(device(1).call(QStringLiteral("refuse last_signed_in_uid")));
        QVERIFY(!signIn(1, a).value("ready").toBool());
        const QString ofA = created(1, QStringLiteral("of A"));
        endSession(1);
        ANSWERED(device(1).call(QStringLiteral("refuse -")));
        leaveRecord(a.uid.toUtf8(), over);

        const QJsonObject asked = signIn(1, b, answer);
        QCOMPARE(askedKinds(asked), QStringList{QStringLiteral("change")});
        QCOMPARE(asked.value("asked")[0].toObject().value("notes").toInt(), 1);
        QCOMPARE(asked.value("asked")[0].toObject().value("titles").toArray(), QJsonArray{QStringLiteral("of A")});
        if (answer == QLatin1String("keep")) {
            QVERIFY(!asked.value("signedIn").toBool());
            QCOMPARE(idsOn(1), QStringList{ofA});
        } else {
            QVERIFY(asked.value("ready").toBool());
            QVERIFY(synced(1));
            QCOMPARE(idsOn(1), QStringList{ofB});
        }
        QCOMPARE(cloudIds(b), QStringList{ofB});
        QVERIFY(cloudIds(a).isEmpty());
    }

    // The record beside the notes names A while B signs in and cannot be removed: its second file then
    // names B. B makes a synced and an unsynced note. A is asked about both as another account's notes:
    // keeping signs A out with both here; only erasing takes them, and neither reaches A's cloud.
    void notesOfTheAccountARecordFailedToDropAreNotOfferedAsYours_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("keep") << QStringLiteral("keep");
        QTest::newRow("erase") << QStringLiteral("erase");
    }
    void notesOfTheAccountARecordFailedToDropAreNotOfferedAsYours()
    {
        QFETCH(QString, answer);
        SKIP_WITHOUT_EMULATORS(kEmulator);
        useEmulators();
        CloudEmulators *emu = CloudEmulators::get();
        const EmulatorUser a = emu->signUp(QStringLiteral("a"));
        const EmulatorUser b = emu->signUp(QStringLiteral("b"));
        bootDevice();
        QVERIFY(signIn(1, a).value("ready").toBool());
        const QString ofA = created(1, QStringLiteral("of A"));
        QVERIFY(synced(1));
        endSession(1);
        QVERIFY(signIn(1, b).value("ready").toBool());
        const QString syncedOfB = created(1, QStringLiteral("synced of B"));
        QVERIFY(synced(1));
        const QString onlyHere = created(1, QStringLiteral("only here of B"));
        endSession(1);
        leaveRecord(a.uid.toUtf8(), b.uid.toUtf8() + "\nover:" + b.uid.toUtf8());

        const QJsonObject asked = signIn(1, a, answer);
        QCOMPARE(askedKinds(asked), QStringList{QStringLiteral("change")});
        QCOMPARE(asked.value("asked")[0].toObject().value("notes").toInt(), 2);
        QStringList ofB{syncedOfB, onlyHere};
        ofB.sort();
        if (answer == QLatin1String("keep")) {
            QVERIFY(!asked.value("signedIn").toBool());
            QCOMPARE(idsOn(1), ofB);
        } else {
            QVERIFY(asked.value("ready").toBool());
            QVERIFY(synced(1));
            QCOMPARE(idsOn(1), QStringList{ofA});
        }
        QCOMPARE(cloudIds(a), QStringList{ofA});
        QCOMPARE(cloudIds(b), QStringList{syncedOfB});
    }

    // A has a synced note with a later edit and a note in no cloud. A's sync is under way, the store's answer
    // to the listing of A's notes held back, when A's session ends and B signs in and answers the question
    // about A's notes. The sync writes nothing more: neither B's cloud nor A's gets anything of it, and the
    // device keeps A's notes, still A's, only when B kept them.
    void aSyncWritesNothingForTheAccountSignedInAfterIt_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<QString>("answer");
        for (const int ms : {1000, 3000}) {
            for (const char *answer : {"erase", "keep"})
                QTest::addRow("%d s, %s", ms / 1000, answer) << ms << QString::fromLatin1(answer);
        }
    }
    void aSyncWritesNothingForTheAccountSignedInAfterIt()
    {
        QFETCH(int, holdMs);
        QFETCH(QString, answer);
        SKIP_WITHOUT_EMULATORS(kEmulator);
        useEmulators();
        CloudEmulators *emu = CloudEmulators::get();
        HoldingProxy store{QUrl(emu->storeUrl())};
        m_env.insert(QStringLiteral("NORVEL_FIRESTORE_BASE_URL"), store.url() + QStringLiteral("/v1"));
        const EmulatorUser a = emu->signUp(QStringLiteral("a"));
        const EmulatorUser b = emu->signUp(QStringLiteral("b"));
        bootDevice();
        QVERIFY(signIn(1, a).value("ready").toBool());
        const QString edited = created(1, QStringLiteral("of A as synced"));
        QVERIFY(synced(1));
        QVERIFY(device(1).call(QStringLiteral("edit %1 private edit of A").arg(edited)).contains("updated"));
        const QString unsynced = created(1, QStringLiteral("of A in no cloud"));
        QStringList ofA{edited, unsynced};
        ofA.sort();

        store.hold(QStringLiteral("/users/%1/notes?").arg(a.uid).toUtf8(), holdMs);
        QVERIFY(device(1).call(QStringLiteral("sync-begin")).value("ok").toBool());
        QTRY_VERIFY(store.held() > 0);
        endSession(1);
        const QJsonObject asked = signIn(1, b, answer);
        if (store.released() > 0)
            QSKIP("the listing came back before B had signed in: this machine is too slow for the row");
        QCOMPARE(askedKinds(asked), QStringList{QStringLiteral("change")});
        QCOMPARE(asked.value("signedIn").toBool(), answer == QLatin1String("erase"));
        const QJsonObject outcome = device(1).call(QStringLiteral("sync-end"));
        QVERIFY(!outcome.value("ok").toBool());
        QCOMPARE(outcome.value("error").toString(), QStringLiteral("the account changed during the sync"));

        QCOMPARE(cloudIds(a), QStringList{edited});
        QCOMPARE(cloudTranscript(a, edited), QStringLiteral("of A as synced"));
        QCOMPARE(cloudIds(b), QStringList());
        QCOMPARE(emu->idsIn(m_project, QStringLiteral("users/%1/meta").arg(b.uid)), QStringList());
        if (answer == QLatin1String("erase")) {
            QCOMPARE(idsOn(1), QStringList());
            QVERIFY(synced(1));
            QCOMPARE(idsOn(1), QStringList());
            QCOMPARE(cloudIds(b), QStringList());
        } else {
            QCOMPARE(idsOn(1), ofA);
            for (const QJsonValue &note : device(1).call(QStringLiteral("notes")).value("notes").toArray())
                QCOMPARE(note.toObject().value("owner").toString(), a.uid);
        }
    }

    // B's note file is damaged while the program is stopped: the next start keeps it aside and lists no
    // note. A, signing in after B's session ended, is asked about the copy; keeping it signs A out.
    void aCopyKeptAsideIsAskedAbout_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("keep") << QStringLiteral("keep");
        QTest::newRow("erase") << QStringLiteral("erase");
    }
    void aCopyKeptAsideIsAskedAbout()
    {
        QFETCH(QString, answer);
        SKIP_WITHOUT_EMULATORS(kEmulator);
        useEmulators();
        CloudEmulators *emu = CloudEmulators::get();
        const EmulatorUser a = emu->signUp(QStringLiteral("a"));
        const EmulatorUser b = emu->signUp(QStringLiteral("b"));
        bootDevice();
        QVERIFY(signIn(1, b).value("ready").toBool());
        QVERIFY(!created(1, QStringLiteral("of B, only here")).isEmpty());
        const QString notes = device(1).call(QStringLiteral("paths")).value("notes").toString();
        m_devices.at(0).reset();
        {
            QFile damaged(notes);
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write("[{\"id\": \"x\", \"transcript\": ");
        }
        reboot(1);
        QVERIFY(idsOn(1).isEmpty());
        const QDir folder = QFileInfo(notes).dir();
        const QStringList copies{QFileInfo(notes).fileName() + QStringLiteral(".bad-*")};
        QCOMPARE(folder.entryList(copies, QDir::Files).size(), 1);

        const QJsonObject asked = signIn(1, a, answer);
        QCOMPARE(askedKinds(asked), QStringList{QStringLiteral("change")});
        QVERIFY(asked.value("asked")[0].toObject().value("keptAside").toBool());
        QCOMPARE(asked.value("signedIn").toBool(), answer == QLatin1String("erase"));
        QCOMPARE(folder.entryList(copies, QDir::Files).size(), answer == QLatin1String("erase") ? 0 : 1);
    }

    // A's AI key and consent are on the device when A's session ends and B signs in while the note file
    // cannot be deleted: A's note stays, but the key and the consent go at once. The retry, once the disk
    // takes changes, keeps a key B set itself, and removes A's where the keychain refused to before.
    void anAccountsKeyAndConsentNeverServeTheNext_data()
    {
        QTest::addColumn<bool>("keychainRefuses"); // to remove the key at B's sign-in
        QTest::addColumn<QString>("keyOfB"); // set after the failed wipe; empty: none
        QTest::newRow("B sets its own key") << false << QStringLiteral("key-of-B");
        QTest::newRow("the keychain kept A's key") << true << QString();
    }
    void anAccountsKeyAndConsentNeverServeTheNext()
    {
        QFETCH(bool, keychainRefuses);
        QFETCH(QString, keyOfB);
        SKIP_WITHOUT_EMULATORS(kEmulator);
        useEmulators();
        CloudEmulators *emu = CloudEmulators::get();
        const EmulatorUser a = emu->signUp(QStringLiteral("a"));
        const EmulatorUser b = emu->signUp(QStringLiteral("b"));
        bootDevice();
        QVERIFY(signIn(1, a).value("ready").toBool());
        QCOMPARE(device(1).call(QStringLiteral("apikey key-of-A")).value("key").toString(), QStringLiteral("key-of-A"));
        const QString ofA = created(1, QStringLiteral("of A"));
        QVERIFY(synced(1));
        endSession(1);
        if (keychainRefuses)
            ANSWERED(device(1).call(QStringLiteral("refuse gemini_api_key")));

        ANSWERED(device(1).call(QStringLiteral("disk fail")));
        QVERIFY(!signIn(1, b).value("ready").toBool());
        QCOMPARE(idsOn(1), QStringList{ofA});
        const QJsonObject inUse = device(1).call(QStringLiteral("apikey"));
        QVERIFY(inUse.value("key").isNull());
        QVERIFY(inUse.value("consent").isNull());
        QVERIFY(device(1).call(QStringLiteral("keychain cloud_ai_consent_v1")).value("value").isNull());
        QCOMPARE(device(1).call(QStringLiteral("keychain gemini_api_key")).value("value").isNull(), !keychainRefuses);

        ANSWERED(device(1).call(QStringLiteral("refuse -")));
        if (!keyOfB.isEmpty())
            ANSWERED(device(1).call(QStringLiteral("apikey ") + keyOfB));
        ANSWERED(device(1).call(QStringLiteral("disk ok")));
        QVERIFY(synced(1));
        QVERIFY(idsOn(1).isEmpty());
        const QJsonValue key = device(1).call(QStringLiteral("keychain gemini_api_key")).value("value");
        QCOMPARE(key.isNull() ? QString() : key.toString(), keyOfB);
    }
};

NORVEL_SHARDED_GUILESS_MAIN(TwoDeviceSyncTest)
#include "two_device_sync_test.moc"
