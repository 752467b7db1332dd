#include "coro_test.h"
#include "data/repositories/meeting_note_repository.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace norvel;
using namespace norvel::test;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

class MeetingNoteRepositoryTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    QString folder() const { return m_tmp.path() + "/norvel_data"; }

private Q_SLOTS:
    void init()
    {
        QDir(folder()).removeRecursively();
    }

    void changesAreSavedAndReadBack()
    {
        QString id;
        {
            MeetingNoteRepository repo(folder());
            runTask(repo.loadFromDisk());
            const MeetingNote a = repo.create(MeetingNote({.id = "given", .transcript = "first"}));
            QVERIFY(a.id() && *a.id() != "given");
            QCOMPARE(a.createdDate(), a.updatedDate());
            QCOMPARE(a.recordedAt(), a.createdDate());
            id = *a.id();
            repo.update(id, {{"title", "Budget"}, {"tags", QStringList{"x", "y"}}, {"ai_tier", "device"}});
            runTask(repo.pendingSave());
            QCOMPARE(modeOf(folder()), 0700);
            QCOMPARE(modeOf(folder() + "/norvel_notes.json"), 0600);
        }
        MeetingNoteRepository again(folder());
        runTask(again.loadFromDisk());
        const auto n = again.getById(id);
        QVERIFY(n);
        QCOMPARE(n->title(), std::optional<QString>("Budget"));
        QCOMPARE(n->tags(), (QStringList{"x", "y"}));
        QCOMPARE(n->aiTier(), std::optional<QString>("device"));
    }

    void burstOfChangesIsOneWrite()
    {
        MeetingNoteRepository repo(folder());
        runTask(repo.loadFromDisk());
        const QString id = *repo.create(MeetingNote({.transcript = "t"})).id();
        runTask(repo.pendingSave());
        const QString path = folder() + "/norvel_notes.json";
        int writes = 0;
        QByteArray last = readFile(path);
        auto watcher = connect(&repo, &MeetingNoteRepository::saveProgressed, this, [&] {
            const QByteArray now = readFile(path);
            if (now != last)
                ++writes;
            last = now;
        });
        repo.update(id, {{"title", "a"}});
        repo.update(id, {{"summary", "b"}});
        runTask(repo.pendingSave());
        disconnect(watcher);
        QCOMPARE(writes, 1);
        QVERIFY(last.contains("\"title\":\"a\"") && last.contains("\"summary\":\"b\""));
    }
};

QTEST_GUILESS_MAIN(MeetingNoteRepositoryTest)
#include "meeting_note_repository_test.moc"
