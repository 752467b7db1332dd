// The fake cloud (document store, identity, file storage) in a process of its own, so that devices run
// as separate processes share one cloud.
//   cloud_server email:password:uid ...
// Prints {"url": base address, "project": project id} and then answers one JSON line per line read:
//   stats          how many requests of each kind it answered, and the note documents written
//   clear          forgets the requests answered so far
//   delay <ms>     answers every request that much later (a network's round trip)
//   limit emulator refuses requests over the store emulator's 4 MiB, as it does (else the service's 10 MiB)
// It ends when its input ends.
#include "device_process.h"
#include "fake_cloud.h"
#include "fake_identity.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace norvel::test;

namespace {
QJsonObject stats(const FakeCloud &cloud)
{
    QJsonObject byKind;
    int noteWrites = 0;
    for (const FakeCloud::Call &c : cloud.calls) {
        byKind.insert(c.kind, byKind.value(c.kind).toInt() + 1);
        if (c.kind != QLatin1String("commit"))
            continue;
        for (const QString &path : c.path.split(QLatin1Char(','), Qt::SkipEmptyParts))
            noteWrites += path.contains(QLatin1String("/notes/")) ? 1 : 0;
    }
    return QJsonObject{{"requests", int(cloud.calls.size())}, {"byKind", byKind}, {"noteWrites", noteWrites}};
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FakeCloud cloud;
    FakeIdentity identity(cloud);
    for (const QString &account : app.arguments().mid(1)) {
        const QStringList parts = account.split(QLatin1Char(':'));
        if (parts.size() == 3)
            identity.addAccount(parts[0], parts[1], parts[2]);
    }
    writeAnswer({{"url", cloud.baseUrl()}, {"project", cloud.projectId()}});

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buf, n);
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0;) {
            const QByteArray command = pending.left(nl).trimmed();
            pending.remove(0, nl + 1);
            if (command == "stats")
                writeAnswer(stats(cloud));
            else if (command == "clear") {
                cloud.calls.clear();
                writeAnswer({{"ok", true}});
            } else if (command.startsWith("delay ")) {
                cloud.delayMs = command.mid(6).toInt();
                writeAnswer({{"ok", true}});
            } else if (command == "limit emulator") {
                cloud.requestLimit = FakeCloud::emulatorRequestLimit();
                writeAnswer({{"ok", true}});
            } else
                writeAnswer({{"error", QString::fromUtf8("unknown command: " + command)}});
        }
    });
    return app.exec();
}
