// Two devices sync 1,000 notes of mixed sizes, each with versions in three languages, through the test
// cloud. Each device is a process with its own data folder; the cloud is a third process that counts the
// requests it answers. Prints the time and the requests of: device 1's first sync (uploads every note),
// device 2's first sync (receives them), a sync with nothing changed, a sync after 10 edits on device 1,
// and device 2's sync that receives those edits; then, with every answer 50 ms late like a real network's
// round trip, a third device's first sync of its own account and its sync with nothing changed.
//   sync_bench [notes]
#include "device_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>

using namespace norvel::test;

namespace {
const QString kLangs = QStringLiteral("fr de ja");

bool require(const QJsonObject &answer, const char *what)
{
    const QString error = answer.value(QStringLiteral("error")).toString();
    if (error.isEmpty() && !answer.contains(QStringLiteral("ok")))
        return true;
    if (error.isEmpty() && answer.value(QStringLiteral("ok")).toBool())
        return true;
    std::fprintf(stderr, "%s failed: %s\n", what, QJsonDocument(answer).toJson(QJsonDocument::Compact).constData());
    return false;
}

bool measure(CloudProcess &cloud, DeviceProcess &device, const char *label)
{
    cloud.clearStats();
    QElapsedTimer t;
    t.start();
    const QJsonObject outcome = device.call(QStringLiteral("sync ") + kLangs, 1800000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!require(outcome, label))
        return false;
    const QJsonObject stats = cloud.stats();
    const QJsonObject kinds = stats.value(QStringLiteral("byKind")).toObject();
    std::printf(
        "%-34s %9.1f ms  %5d requests (%4d note writes, %4d write requests, %3d lists, %3d gets)  %4d up %5d down\n",
        label, ms, stats.value(QStringLiteral("requests")).toInt(), stats.value(QStringLiteral("noteWrites")).toInt(),
        kinds.value(QStringLiteral("commit")).toInt(), kinds.value(QStringLiteral("list")).toInt(),
        kinds.value(QStringLiteral("get")).toInt(), outcome.value(QStringLiteral("uploaded")).toInt(),
        outcome.value(QStringLiteral("fetched")).toInt());
    std::fflush(stdout);
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = app.arguments().value(1, QStringLiteral("1000")).toInt();
    QTemporaryDir dir;
    CloudProcess cloud;
    QString error;
    if (!cloud.start({QStringLiteral("bench@example.test:bench-pass:uidbench"),
                      QStringLiteral("far@example.test:far-pass:uidfar")},
                     &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    DeviceProcess one, two, far;
    const QProcessEnvironment env = cloud.deviceEnvironment();
    if (!one.start(dir.filePath(QStringLiteral("one")), env, QStringLiteral("Europe/Berlin"), &error)
        || !two.start(dir.filePath(QStringLiteral("two")), env, QStringLiteral("Asia/Tokyo"), &error)
        || !far.start(dir.filePath(QStringLiteral("far")), env, QStringLiteral("America/Chicago"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString signIn = QStringLiteral("signin bench@example.test bench-pass");
    if (!require(one.call(signIn), "sign-in") || !require(two.call(signIn), "sign-in"))
        return 1;
    const QJsonObject made = one.call(QStringLiteral("bulk %1 fr,de,ja").arg(count), 600000);
    const QJsonArray ids = made.value(QStringLiteral("ids")).toArray();
    if (!require(made, "making the notes") || ids.size() != count)
        return 1;
    std::printf("%d notes of 600 B to 40 kB, each with fr, de and ja versions\n", count);

    if (!measure(cloud, one, "first sync, device 1 (all up)") || !measure(cloud, two, "first sync, device 2 (all down)")
        || !measure(cloud, one, "nothing changed, device 1") || !measure(cloud, two, "nothing changed, device 2"))
        return 1;
    for (int i = 0; i < 10 && i < ids.size(); ++i) {
        if (!require(one.call(QStringLiteral("edit %1 edited text %2").arg(ids.at(i).toString()).arg(i)), "edit"))
            return 1;
    }
    if (!measure(cloud, one, "after 10 edits, device 1") || !measure(cloud, two, "10 edits arrive, device 2"))
        return 1;

    if (!require(far.call(QStringLiteral("signin far@example.test far-pass")), "sign-in")
        || !require(far.call(QStringLiteral("bulk %1 fr,de,ja").arg(count), 600000), "making the notes"))
        return 1;
    cloud.setDelay(50);
    if (!measure(cloud, far, "first sync, device 3, 50 ms trips")
        || !measure(cloud, far, "nothing changed, 50 ms trips"))
        return 1;
    return 0;
}
