/*
 * Gives each test a temporary home by pointing NORVEL_HOME_OVERRIDE at it and seeds a note folder
 * there. It then opens a provider container whose repository reads that folder. The destructor
 * drops the container before restoring the variable.
 */
#include "library_fixture.h"

#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "coro_test.h"

#include <QDir>
#include <QFile>

namespace norvel::test {

LibraryFixture::LibraryFixture(const QList<MeetingNote> &onDisk)
    : LibraryFixture(std::function<QList<MeetingNote>()>([onDisk] { return onDisk; }))
{ }

LibraryFixture::LibraryFixture(const std::function<QList<MeetingNote>()> &makeNotes)
{
    previousHome = qgetenv("NORVEL_HOME_OVERRIDE");
    // Set before makeNotes is called, so the notes are made with the temporary home in place.
    qputenv("NORVEL_HOME_OVERRIDE", home.path().toLocal8Bit());
    const QList<MeetingNote> onDisk = makeNotes();
    const QString folder = home.path() + QStringLiteral("/notes");
    {
        MeetingNoteRepository seed(folder);
        // Notes are upserted last to first.
        for (auto it = onDisk.rbegin(); it != onDisk.rend(); ++it)
            seed.upsert(*it);
    } // written when it goes
    container = std::make_unique<ProviderContainer>();
    container->overrideWith(meetingNoteRepositoryProvider,
                            [folder](ProviderContainer &) { return std::make_shared<MeetingNoteRepository>(folder); });
    // Blocks on the notifier's ready() task before the test begins.
    runTask(notes().ready());
}

LibraryFixture::~LibraryFixture()
{
    container.reset();
    // An empty saved value is treated as unset, so the variable is removed.
    if (previousHome.isEmpty())
        qunsetenv("NORVEL_HOME_OVERRIDE");
    else
        qputenv("NORVEL_HOME_OVERRIDE", previousHome);
}

QString LibraryFixture::makeAudio(const QString &name)
{
    AppPaths::ensurePrivateDir(AppPaths::documentsDir());
    const QString path = AppPaths::documentsDir() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(2048, 'a'));
    return path;
}

DateTime minutesAgo(int minutes)
{
    // For 5 minutes: 5 × 60,000,000 = 300,000,000 µs before now.
    return DateTime::fromEpochUs(Clock::nowUs() - qint64(minutes) * 60'000'000, false);
}

} // namespace norvel::test
