/*
 * Checks MeetingNoteRepository, which keeps notes in memory and saves them as one JSON array in
 * norvel_notes.json inside a data folder. Each save goes through a .tmp twin next to that file.
 * Each test builds a repository on a folder under one QTemporaryDir, or on a small tmpfs mount,
 * and drives it with loadFromDisk, create, update, upsert and the trash calls. It waits for the
 * writes with runTask on pendingSave, then checks the files, the log lines and the in-memory
 * lists. WriteFaults injects an error at one save step and Clock pins the time. cleanup resets
 * both after each test, and init deletes the data folder before each test.
 */
#include "core/utils/clock.h"
#include "core/utils/write_faults.h"
#include "coro_test.h"
#include "data/repositories/meeting_note_repository.h"
#include "log_capture.h"
#include "tmpfs_mount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// QTest::addColumn and QFETCH can only carry these types in data rows once they are declared as
// metatypes.
Q_DECLARE_METATYPE(norvel::MeetingNote::Changes)
Q_DECLARE_METATYPE(norvel::WriteFaults::Step)

using namespace norvel;
using namespace norvel::test;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file read
// the same. Tests that care check QFile::exists separately.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, so a test can lay down a file before any repository has made
// the folder. Returns false on a short write.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

// Keeps only the permission bits, e.g. 0700 for a private folder. Returns -1 when stat fails.
int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Serialises a note that has only an id and a transcript, for building note files by hand.
QByteArray noteJson(const QString &id, const QString &transcript)
{
    return MeetingNote({.id = id, .transcript = transcript}).toJson();
}

// Joins JSON objects into a bracketed, comma-separated array, e.g. two notes give "[{...},{...}]".
// This writes a note file without going through the repository.
QByteArray array(std::initializer_list<QByteArray> notes)
{
    QByteArrayList l(notes);
    return "[" + l.join(',') + "]";
}

// A note without an id shows as "-" rather than being dropped, so such notes still count in
// comparisons.
QStringList ids(const QList<MeetingNote> &notes)
{
    QStringList out;
    for (const auto &n : notes)
        out.append(n.id().value_or("-"));
    return out;
}

// Decodes the file on disk and sorts the ids, so checks do not depend on the order in which the
// file lists the notes.
QStringList sortedIdsIn(const QString &path)
{
    QStringList out = ids(NoteFileStore::decode(readFile(path)));
    out.sort();
    return out;
}

// The system's text for an errno value, which is what saveFailure's reason is expected to hold.
QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Matches folders as well as files, because an unreadable "file" that is really a folder is set
// aside under the same kind of name.
QStringList asideFiles(const QString &folder)
{
    return QDir(folder).entryList({"*.bad-*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

class MeetingNoteRepositoryTest : public QObject
{
    Q_OBJECT

private:
    // One temporary root serves every test function. init clears only the data folder inside it.
    QTemporaryDir m_tmp;
    QString folder() const { return m_tmp.path() + "/norvel_data"; }
    QString file() const { return folder() + "/norvel_notes.json"; }
    QString twin() const { return file() + ".tmp"; }

private Q_SLOTS:
    void init() { QDir(folder()).removeRecursively(); }
    void cleanup()
    {
        Clock::reset();
        WriteFaults::clear();
    }

    // What the first load makes of the files a previous run left behind.
    void startUp_data()
    {
        // "-" in a content column means the file is not there at all, which is different from an
        // empty file.
        QTest::addColumn<QByteArray>("fileContent"); // "-" means no file
        QTest::addColumn<QByteArray>("twinContent"); // "-" means no twin
        QTest::addColumn<QStringList>("loadedIds");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QByteArray>("fileAfter"); // "-" means no file
        QTest::addColumn<bool>("twinAfter");
        QTest::addColumn<int>("keptAside");

        const QByteArray good = array({noteJson("a", "one"), noteJson("b", "two")});
        const QByteArray newer = array({noteJson("c", "three")});
        // The second entry has only an id; the rows below show that the repository rejects the
        // whole array because of it.
        const QByteArray oneBad = array({noteJson("c", "three"), "{\"id\":\"d\"}"});
        QTest::newRow("no file") << QByteArray("-") << QByteArray("-") << QStringList() << "" << QByteArray("-")
                                 << false << 0;
        // An empty file loads nothing, is left as it is, and is not set aside.
        QTest::newRow("empty file") << QByteArray("") << QByteArray("-") << QStringList() << "" << QByteArray("")
                                    << false << 0;
        QTest::newRow("good file") << good << QByteArray("-") << QStringList{"a", "b"}
                                   << "[Repo] Loaded 2 notes from disk" << good << false << 0;
        // A twin that decodes fully replaces the file's content and is then removed.
        QTest::newRow("good twin is adopted") << good << newer << QStringList{"c"}
                                              << "[Repo] Recovered uncommitted save from .tmp" << newer << false << 0;
        // A twin that is not an array, or is cut short, is deleted and the file is loaded instead.
        QTest::newRow("twin that is no array is deleted")
            << good << QByteArray("{\"transcript\":\"x\"}") << QStringList{"a", "b"}
            << "[Repo] Discarded corrupt .tmp from previous crash" << good << false << 0;
        QTest::newRow("truncated twin is deleted")
            << good << newer.left(20) << QStringList{"a", "b"} << "[Repo] Discarded corrupt .tmp from previous crash"
            << good << false << 0;
        // A twin that parses as an array but holds a bad note is renamed aside rather than
        // deleted, and the file still loads.
        QTest::newRow("twin with a bad note is kept aside")
            << good << oneBad << QStringList{"a", "b"} << "[Repo] Kept aside .tmp" << good << false << 1;
        // When the main file cannot be used, nothing loads and the file is moved away, so no file
        // is left at its path.
        QTest::newRow("corrupt file is kept aside")
            << QByteArray("[{\"transcript\":") << QByteArray("-") << QStringList()
            << "[Repo] Error loading notes: " << QByteArray("-") << false << 1;
        QTest::newRow("file with a bad note is kept aside")
            << oneBad << QByteArray("-") << QStringList() << "[Repo] Error loading notes: " << QByteArray("-") << false
            << 1;
        QTest::newRow("unreadable file is kept aside")
            << QByteArray("<folder>") << QByteArray("-") << QStringList()
            << "[Repo] Error loading notes: " << QByteArray("-") << false << 1;
    }
    void startUp()
    {
        QFETCH(QByteArray, fileContent);
        QFETCH(QByteArray, twinContent);
        QFETCH(QStringList, loadedIds);
        QFETCH(QString, logLine);
        QFETCH(QByteArray, fileAfter);
        QFETCH(bool, twinAfter);
        QFETCH(int, keptAside);
        QDir().mkpath(folder());
        if (fileContent == "<folder>")
            QVERIFY(QDir().mkpath(file())); // cannot be read as a file, whoever runs the test
        else if (fileContent != "-")
            QVERIFY(writeFile(file(), fileContent));
        if (twinContent != "-")
            QVERIFY(writeFile(twin(), twinContent));

        LogCapture log;
        MeetingNoteRepository repo(folder());
        runTask(repo.loadFromDisk());
        QCOMPARE(ids(repo.listAll()), loadedIds);
        if (!logLine.isEmpty())
            QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
        QCOMPARE(QFile::exists(file()), fileAfter != "-");
        if (fileAfter != "-")
            QCOMPARE(readFile(file()), fileAfter);
        QCOMPARE(QFile::exists(twin()), twinAfter);
        const QStringList aside = asideFiles(folder());
        QCOMPARE(aside.size(), keptAside);
        if (keptAside) {
            // The unreadable content survives under its new name, whatever the next saves write.
            const QByteArray original = fileContent == "<folder>" ? QByteArray()
                : fileContent != "-" && fileAfter == "-"          ? fileContent
                                                                  : twinContent;
            QCOMPARE(readFile(folder() + "/" + aside.first()), original);
            // A later save must write a fresh file and leave the aside copy untouched.
            repo.create(MeetingNote({.transcript = "new"}));
            runTask(repo.pendingSave());
            QCOMPARE(readFile(folder() + "/" + aside.first()), original);
        }

        // A second load reads nothing and reports nothing.
        log.clear();
        // Loading happens once per repository, so a second call neither reads the files nor logs
        // anything.
        runTask(repo.loadFromDisk());
        QVERIFY(log.lines().isEmpty());
    }

    void changesAreSavedPrivatelyAndReadBack()
    {
        QString id;
        {
            MeetingNoteRepository repo(folder());
            runTask(repo.loadFromDisk());
            // create ignores the id it is given and assigns a new 36-character one. It sets
            // createdDate and updatedDate to the same instant, in the local zone with an offset,
            // and copies createdDate into recordedAt.
            const MeetingNote a = repo.create(MeetingNote({.id = "given", .transcript = "first"}));
            QVERIFY(a.id() && *a.id() != "given");
            QCOMPARE(a.id()->size(), 36);
            QCOMPARE(a.createdDate()->toEpochUs(), a.updatedDate()->toEpochUs());
            QVERIFY(a.updatedDate()->hasOffset());
            QCOMPARE(a.recordedAt(), a.createdDate());
            QVERIFY(!a.createdDate()->isUtc());
            id = *a.id();
            repo.update(id, {.title = "Budget", .tags = QStringList{"x", "y"}, .aiTier = "device"});
            runTask(repo.pendingSave());
            // After a save the folder is 0700 and the file 0600, and no twin is left behind.
            QCOMPARE(modeOf(folder()), 0700);
            QCOMPARE(modeOf(file()), 0600);
            QVERIFY(!QFile::exists(twin()));
        }
        // The first repository is destroyed at the end of the block, so this one can only know the
        // changes from the file.
        MeetingNoteRepository again(folder());
        runTask(again.loadFromDisk());
        const auto n = again.getById(id);
        QVERIFY(n);
        QCOMPARE(n->title(), std::optional<QString>("Budget"));
        QCOMPARE(n->tags(), (QStringList{"x", "y"}));
        QCOMPARE(n->aiTier(), std::optional<QString>("device"));
    }

    void changesBeforeTheFirstLoadAreKept()
    {
        QVERIFY(writeFile(file(), array({noteJson("a", "on disk")})));
        MeetingNoteRepository repo(folder());
        // No load was asked for yet: the change itself makes the file be read first.
        const MeetingNote created = repo.create(MeetingNote({.transcript = "early"}));
        runTask(repo.loadFromDisk());
        QCOMPARE(repo.listAll().size(), 2);
        runTask(repo.pendingSave());
        MeetingNoteRepository again(folder());
        // listAll on a repository that was never told to load still returns both notes, so reading
        // also loads the file first.
        QCOMPARE(again.listAll().size(), 2);
        QVERIFY(again.getById(*created.id()));
    }

    // Which changes move updatedDate: only one that changes what the cloud copy carries. Processing
    // state, the device's own fields and the device's upkeep are nobody's edit.
    void updateRules_data()
    {
        QTest::addColumn<MeetingNote::Changes>("changes");
        QTest::addColumn<bool>("upkeep"); // through updateWithoutStamp
        QTest::addColumn<QString>("field"); // what to look at afterwards
        QTest::addColumn<QString>("expected"); // its text form
        QTest::addColumn<bool>("stamps");
        using C = MeetingNote::Changes;
        // Passing the value a field already has, as in "same title" and "same tags", does not move
        // updatedDate.
        QTest::newRow("empty change") << C{} << false << "title"
                                      << "old" << false;
        QTest::newRow("new title") << C{.title = QStringLiteral("new")} << false << "title"
                                   << "new" << true;
        QTest::newRow("same title") << C{.title = QStringLiteral("old")} << false << "title"
                                    << "old" << false;
        QTest::newRow("star") << C{.starred = true} << false << "starred"
                              << "true" << true;
        QTest::newRow("same tags") << C{.tags = QStringList{"t"}} << false << "tags"
                                   << "t" << false;
        // none<T> clears a field instead of leaving it unchanged; the row expects "none"
        // afterwards.
        QTest::newRow("stage none clears") << C{.processingStage = none<QString>} << false << "processingStage"
                                           << "none" << false;
        QTest::newRow("progress none clears") << C{.processingProgress = none<double>} << false << "processingProgress"
                                              << "none" << false;
        QTest::newRow("job stage and progress")
            << C{.processing = true, .processingStage = QStringLiteral("Translating"), .processingProgress = 0.3}
            << false << "processingStage"
            << "Translating" << false;
        // processingEnded sets the stage text and clears the progress, and neither change moves
        // the stamp.
        QTest::newRow("processing ended with a text")
            << C::processingEnded(QStringLiteral("Failed")) << false << "processingStage"
            << "Failed" << false;
        QTest::newRow("processing ended clears progress") << C::processingEnded() << false << "processingProgress"
                                                          << "none" << false;
        // These fields are applied, as the detail level shows, but they leave updatedDate as it
        // was.
        QTest::newRow("device's own fields") << C{.processingCancelled = true,
                                                  .localOnly = true,
                                                  .transcriptionMode = QStringLiteral("whisper"),
                                                  .aiTier = QStringLiteral("device"),
                                                  .generatedDetailLevel = 1}
                                             << false << "generated_detail_level"
                                             << "1" << false;
        QTest::newRow("audio path none clears") << C{.localAudioPath = none<QString>} << false << "localAudioPath"
                                                << "none" << false;
        QTest::newRow("recording facts ignored")
            << C{.durationSeconds = 5.0, .recordedAt = DateTime::local(2021, 1, 1), .audioUrl = QStringLiteral("u")}
            << false << "title"
            << "old" << false;
        QTest::newRow("variants") << C{.variantsByLang
                                       = OrderedMap<NoteVariant>{{"fr", NoteVariant{.transcript = "bonjour"}}}}
                                  << false << "variants_by_lang"
                                  << "fr=bonjour" << true;
        // The same kind of variant change that stamps through update is applied without a stamp
        // through updateWithoutStamp.
        QTest::newRow("variants as upkeep")
            << C{.variantsByLang = OrderedMap<NoteVariant>{{"en", NoteVariant{.transcript = "hello"}}}} << true
            << "variants_by_lang"
            << "en=hello" << false;
        QTest::newRow("transcripts by language")
            << C{.transcriptsByLang = OrderedMap<QString>{{"en", "hello"}, {"fr", "salut"}}} << false
            << "transcripts_by_lang"
            << "en=hello,fr=salut" << true;
        QTest::newRow("same transcripts by language")
            << C{.transcriptsByLang = OrderedMap<QString>{{"en", "hello"}}} << false << "transcripts_by_lang"
            << "en=hello" << false;
        QTest::newRow("points") << C{.points = QList<MeetingPoint>{{"decision", "a"}, {"action", "b"}}} << false
                                << "points"
                                << "decision:a,action:b" << true;
        // An id or deletedAt given in the changes is not applied: the id stays n1 and deletedAt
        // stays empty.
        QTest::newRow("identity and trash kept")
            << C{.id = QStringLiteral("other"), .deletedAt = DateTime::local(2021, 1, 1)} << false << "id"
            << "n1" << false;
    }
    void updateRules()
    {
        QFETCH(MeetingNote::Changes, changes);
        QFETCH(bool, upkeep);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QFETCH(bool, stamps);
        MeetingNoteRepository repo(folder());
        runTask(repo.loadFromDisk());
        // The time is in microseconds, and the override reads now by reference. Adding 5'000'000
        // therefore moves the clock 5 seconds forward before the update, so a stamp differs from
        // the upsert's time.
        qint64 now = 1'700'000'000'000'000;
        Clock::setOverride([&] { return now; });
        // upsert keeps the updatedDate it is given (2020), which is the value expected whenever a
        // row does not stamp.
        repo.upsert(MeetingNote({.id = "n1",
                                 .transcript = "t",
                                 .title = "old",
                                 .tags = {"t"},
                                 .localAudioPath = "/x.wav",
                                 .processingStage = "Stage",
                                 .processingProgress = 0.5,
                                 .transcriptsByLang = {{"en", "hello"}},
                                 .updatedDate = DateTime::local(2020, 1, 1)}));
        runTask(repo.pendingSave());
        now += 5'000'000;
        // Even an empty change returns true for an id that exists.
        QVERIFY(upkeep ? repo.updateWithoutStamp("n1", changes) : repo.update("n1", changes));
        const MeetingNote n = *repo.getById("n1");
        runTask(repo.pendingSave());
        // A stamp carries this zone's offset, so it reads as the same instant anywhere.
        QCOMPARE(n.updatedDate(),
                 std::optional<DateTime>(stamps ? DateTime::nowWithOffset() : DateTime::local(2020, 1, 1)));
        // A fresh repository reads the same updatedDate, so the stamp survives the write and the
        // read back.
        QCOMPARE(MeetingNoteRepository(folder()).getById("n1")->updatedDate(), n.updatedDate());
        QVERIFY(!n.deletedAt());
        // Maps an absent value to "none", the text that clearing rows expect.
        auto opt = [](const std::optional<QString> &s) { return s.value_or("none"); };
        QString actual;
        if (field == "title")
            actual = opt(n.title());
        else if (field == "summary")
            actual = opt(n.summary());
        else if (field == "starred")
            actual = n.starred() ? "true" : "false";
        else if (field == "tags")
            actual = n.tags().join(',');
        else if (field == "processingStage")
            actual = opt(n.processingStage());
        else if (field == "processingProgress")
            actual = n.processingProgress() ? QString::number(*n.processingProgress()) : "none";
        else if (field == "localAudioPath")
            actual = opt(n.localAudioPath());
        else if (field == "generated_detail_level")
            actual = QString::number(n.generatedDetailLevel());
        else if (field == "id")
            actual = opt(n.id());
        else if (field == "transcripts_by_lang") {
            QStringList parts;
            for (const auto &[k, v] : n.transcriptsByLang())
                parts.append(k + "=" + v);
            actual = parts.join(',');
        } else if (field == "variants_by_lang") {
            QStringList parts;
            for (const auto &[k, v] : n.variantsByLang())
                parts.append(k + "=" + v.transcript);
            actual = parts.join(',');
        } else if (field == "points") {
            QStringList parts;
            for (const auto &p : n.points())
                parts.append(p.type + ":" + p.text);
            actual = parts.join(',');
        }
        QCOMPARE(actual, expected);
    }

    // A note belongs to the account signed in when it is made. Another account's edit makes it nobody's,
    // so neither account's sync takes it unasked; the device's own upkeep and the owner's edits do not.
    void ownersFollowWhoMadeAndChangedANote_data()
    {
        QTest::addColumn<QString>("madeBy"); // empty: signed out
        QTest::addColumn<QString>("changedBy"); // empty: signed out
        QTest::addColumn<MeetingNote::Changes>("change");
        QTest::addColumn<QString>("owner"); // "<none>": no owner
        using C = MeetingNote::Changes;
        const C edit{.transcript = QStringLiteral("typed")};
        QTest::newRow("made signed out") << ""
                                         << "" << C{} << "<none>";
        QTest::newRow("made by A") << "uidA"
                                   << "" << C{} << "uidA";
        QTest::newRow("A edits its own") << "uidA"
                                         << "uidA" << edit << "uidA";
        QTest::newRow("edited signed out") << "uidA"
                                           << "" << edit << "uidA";
        QTest::newRow("B edits A's") << "uidA"
                                     << "uidB" << edit << "";
        QTest::newRow("B stars A's") << "uidA"
                                     << "uidB" << C{.starred = true} << "";
        // A processing stage change under another account leaves the owner as it was.
        QTest::newRow("a job's stage under B") << "uidA"
                                               << "uidB" << C{.processingStage = QStringLiteral("x")} << "uidA";
        // A note made while signed out has no owner, and another account's edit does not give it
        // one.
        QTest::newRow("B edits a note made signed out") << ""
                                                        << "uidB" << edit << "<none>";
    }
    void ownersFollowWhoMadeAndChangedANote()
    {
        QFETCH(QString, madeBy);
        QFETCH(QString, changedBy);
        QFETCH(MeetingNote::Changes, change);
        QFETCH(QString, owner);
        // Empty text stands for being signed out.
        const auto account = [](const QString &uid) { return uid.isEmpty() ? std::nullopt : std::optional(uid); };
        MeetingNoteRepository repo(folder());
        runTask(repo.loadFromDisk());
        repo.setAccount(account(madeBy));
        const QString id = *repo.create(MeetingNote({.transcript = "t"})).id();
        repo.setAccount(account(changedBy));
        repo.update(id, change);
        runTask(repo.pendingSave());
        const std::optional<QString> stored = MeetingNoteRepository(folder()).getById(id)->ownerUid();
        QCOMPARE(stored.value_or(QStringLiteral("<none>")), owner);
    }

    void unknownIdsChangeNothing()
    {
        MeetingNoteRepository repo(folder());
        runTask(repo.loadFromDisk());
        QVERIFY(!repo.update("nope", {.title = "x"}));
        QVERIFY(!repo.remove("nope"));
        QVERIFY(!repo.restore("nope"));
        QVERIFY(!repo.permanentDelete("nope"));
        // A note without an id is not stored. Since no call changed anything, no file is ever
        // written.
        repo.upsert(MeetingNote({.transcript = "no id"}));
        runTask(repo.pendingSave());
        QVERIFY(!QFile::exists(file()));
    }

    void listsAreOrderedByTheirDates()
    {
        MeetingNoteRepository repo(folder());
        runTask(repo.loadFromDisk());
        repo.upsert(MeetingNote({.id = "undated", .transcript = "t"}));
        repo.upsert(MeetingNote({.id = "old", .transcript = "t", .createdDate = DateTime::local(2001, 1, 1)}));
        repo.upsert(MeetingNote({.id = "ancient", .transcript = "t", .createdDate = DateTime::local(1999, 1, 1)}));
        repo.upsert(MeetingNote({.id = "new", .transcript = "t", .createdDate = DateTime::local(2024, 5, 1)}));
        repo.upsert(MeetingNote({.id = "gone1", .transcript = "t", .deletedAt = DateTime::local(2024, 1, 1)}));
        repo.upsert(MeetingNote({.id = "gone2", .transcript = "t", .deletedAt = DateTime::local(2024, 2, 1)}));
        // Trashed notes are left out of listAll. The rest come newest createdDate first, and the
        // undated note sorts between the 2001 and 1999 notes. listDeleted puts the latest
        // deletedAt first.
        QCOMPARE(ids(repo.listAll()), (QStringList{"new", "old", "undated", "ancient"}));
        QCOMPARE(ids(repo.listDeleted()), (QStringList{"gone2", "gone1"}));

        const DateTime updated = repo.getById("new")->updatedDate().value_or(DateTime());
        // Moving a note to the trash and back sets and clears deletedAt without touching
        // updatedDate.
        QVERIFY(repo.remove("new"));
        QCOMPARE(repo.getById("new")->updatedDate().value_or(DateTime()), updated);
        QVERIFY(repo.getById("new")->deletedAt());
        QVERIFY(repo.restore("new"));
        QVERIFY(!repo.getById("new")->deletedAt());
        repo.emptyTrash();
        QCOMPARE(ids(repo.listDeleted()), QStringList());
    }

    void liveListFollowsEveryChange()
    {
        // The live list is kept between changes; each kind of change must leave it as a fresh sort would.
        MeetingNoteRepository repo(folder());
        runTask(repo.loadFromDisk());
        repo.upsert(MeetingNote({.id = "b", .transcript = "t", .createdDate = DateTime::local(2020, 1, 1)}));
        repo.upsert(MeetingNote({.id = "a", .transcript = "t", .createdDate = DateTime::local(2021, 1, 1)}));
        repo.upsert(MeetingNote({.id = "c", .transcript = "t", .createdDate = DateTime::local(2019, 1, 1)}));
        QCOMPARE(ids(repo.listAll()), (QStringList{"a", "b", "c"}));
        const QList<MeetingNote> before = repo.listAll();

        repo.update("b", {.title = QStringLiteral("new title")});
        QCOMPARE(ids(repo.listAll()), (QStringList{"a", "b", "c"}));
        QCOMPARE(repo.listAll()[1].title(), std::optional<QString>("new title"));
        QCOMPARE(before[1].title(), std::optional<QString>()); // a list handed out earlier is not changed

        repo.upsert(MeetingNote({.id = "c", .transcript = "t", .createdDate = DateTime::local(2022, 1, 1)}));
        QCOMPARE(ids(repo.listAll()), (QStringList{"c", "a", "b"}));
        QVERIFY(repo.remove("a"));
        QCOMPARE(ids(repo.listAll()), (QStringList{"c", "b"}));
        repo.update("a", {.title = QStringLiteral("in the trash")});
        QCOMPARE(ids(repo.listAll()), (QStringList{"c", "b"}));
        QVERIFY(repo.restore("a"));
        QCOMPARE(ids(repo.listAll()), (QStringList{"c", "a", "b"}));
        QCOMPARE(repo.listAll()[1].title(), std::optional<QString>("in the trash"));
        QVERIFY(repo.permanentDelete("c"));
        // A new note is dated now, so it comes before every older note in the list.
        const MeetingNote created = repo.create(MeetingNote({.transcript = "fresh"}));
        QCOMPARE(ids(repo.listAll()), (QStringList{*created.id(), "a", "b"}));
        repo.emptyTrash();
        QCOMPARE(ids(repo.listAll()), (QStringList{*created.id(), "a", "b"}));
        runTask(repo.wipeAll());
        QCOMPARE(ids(repo.listAll()), QStringList());
    }

    void startupCandidatesFollowChanges()
    {
        // Picked on the loader; after any change they must still be what a walk of the live list finds.
        const auto note = [](const char *id, int year, bool processing, bool byLang, bool trashed = false) {
            return MeetingNote({.id = QString::fromLatin1(id),
                                .transcript = "t",
                                .processing = processing,
                                .transcriptsByLang = byLang ? OrderedMap<QString>{{"en", "x"}} : OrderedMap<QString>{},
                                .createdDate = DateTime::local(year, 1, 1),
                                .deletedAt = trashed ? std::optional(DateTime::local(2024, 1, 1)) : std::nullopt})
                .toJson();
        };
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(writeFile(folder() + "/norvel_notes.json",
                          array({note("plain", 2023, false, false), note("old", 2020, true, false),
                                 note("lang", 2022, false, true), note("gone", 2024, true, true, true)})));
        MeetingNoteRepository repo(folder());
        runTask(repo.loadFromDisk());
        // In this data the candidates are notes outside the trash that are processing or have
        // transcripts by language, newest first. gone is trashed, so it is left out.
        QCOMPARE(ids(repo.listStartupCandidates()), (QStringList{"lang", "old"}));
        // Turning processing on makes plain a candidate. Its 2023 date puts it first.
        repo.update("plain", {.processing = true});
        QCOMPARE(ids(repo.listStartupCandidates()), (QStringList{"plain", "lang", "old"}));
        QVERIFY(repo.remove("lang"));
        QCOMPARE(ids(repo.listStartupCandidates()), (QStringList{"plain", "old"}));
        runTask(repo.wipeAll());
        QCOMPARE(ids(repo.listStartupCandidates()), QStringList());
    }

    void burstOfChangesIsOneWrite()
    {
        MeetingNoteRepository repo(folder());
        runTask(repo.loadFromDisk());
        const QString id = *repo.create(MeetingNote({.transcript = "t"})).id();
        runTask(repo.pendingSave());
        // The watcher counts only saves that actually changed the file's bytes.
        int writes = 0;
        QByteArray last = readFile(file());
        auto watcher = connect(&repo, &MeetingNoteRepository::saveProgressed, this, [&] {
            const QByteArray now = readFile(file());
            if (now != last)
                ++writes;
            last = now;
        });
        // Both updates come before the save runs, so they reach disk together in a single write.
        repo.update(id, {.title = "a"});
        repo.update(id, {.summary = "b"});
        runTask(repo.pendingSave());
        QCOMPARE(writes, 1);
        QVERIFY(last.contains("\"title\":\"a\"") && last.contains("\"summary\":\"b\""));

        // A change made while a write runs costs exactly one more write, which holds it.
        writes = 0;
        bool changedDuringWrite = false;
        repo.update(id, {.title = "c"});
        // The zero timer fires from the event loop while the first pendingSave is waiting on the
        // write. The second pendingSave then waits for the follow-up write that holds summary d.
        QTimer::singleShot(0, this, [&] {
            repo.update(id, {.summary = "d"});
            changedDuringWrite = true;
        });
        runTask(repo.pendingSave());
        runTask(repo.pendingSave());
        disconnect(watcher);
        QVERIFY(changedDuringWrite);
        QVERIFY(writes <= 2);
        QVERIFY(readFile(file()).contains("\"summary\":\"d\""));
    }

    void failedWriteKeepsMemoryAsTheTruth()
    {
        MeetingNoteRepository repo(folder());
        runTask(repo.loadFromDisk());
        const QString id = *repo.create(MeetingNote({.transcript = "t"})).id();
        runTask(repo.pendingSave());
        const QByteArray before = readFile(file());
        // A folder where the twin goes makes the write fail (permissions would not stop root).
        QVERIFY(QDir().mkpath(twin()));
        LogCapture log;
        repo.update(id, {.title = "kept in memory"});
        runTask(repo.pendingSave());
        // A failed write is logged twice, once when the save fails and once when the save chain
        // drops the error. The file keeps its old bytes while memory keeps the edit.
        QVERIFY(log.contains("[Repo] Atomic save failed: "));
        QVERIFY(log.contains("[Repo] Save chain error swallowed: "));
        QCOMPARE(readFile(file()), before);
        QCOMPARE(repo.getById(id)->title(), std::optional<QString>("kept in memory"));

        // With the blocking folder gone, the next change writes every note, including the edit
        // that failed earlier.
        QVERIFY(QDir().rmdir(twin()));
        repo.update(id, {.summary = "next"});
        runTask(repo.pendingSave());
        const QByteArray after = readFile(file());
        QVERIFY(after.contains("kept in memory") && after.contains("next"));
    }

    // Every step of a save failing once: memory stays the truth, the failure and the system's reason are
    // reported until the next save goes through, no twin is left to take room, and the next change
    // writes every note.
    void failedSaveIsReportedUntilTheNextOne_data()
    {
        QTest::addColumn<WriteFaults::Step>("step");
        QTest::addColumn<int>("error");
        QTest::newRow("twin write, disk full") << WriteFaults::Step::Write << ENOSPC;
        QTest::newRow("twin fsync") << WriteFaults::Step::Sync << EIO;
        QTest::newRow("rename, read-only") << WriteFaults::Step::Rename << EROFS;
        QTest::newRow("folder fsync") << WriteFaults::Step::FolderSync << EIO;
    }
    void failedSaveIsReportedUntilTheNextOne()
    {
        QFETCH(WriteFaults::Step, step);
        QFETCH(int, error);
        MeetingNoteRepository repo(folder());
        runTask(repo.loadFromDisk());
        const QString id = *repo.create(MeetingNote({.transcript = "t"})).id();
        runTask(repo.pendingSave());
        // A save that succeeded leaves no failure recorded.
        QVERIFY(!repo.saveFailure());
        const QByteArray before = readFile(file());
        QSignalSpy changed(&repo, &MeetingNoteRepository::saveFailureChanged);

        WriteFaults::failNext(step, error);
        repo.update(id, {.title = "kept in memory"});
        runTask(repo.pendingSave());
        QVERIFY(repo.saveFailure());
        QCOMPARE(repo.saveFailure()->reason, reasonOf(error));
        // fileUnread is false because the file was read; only the write failed.
        QVERIFY(!repo.saveFailure()->fileUnread);
        QVERIFY(repo.hasUnsavedChanges());
        QCOMPARE(changed.size(), 1);
        if (step != WriteFaults::Step::FolderSync) // after the rename the new list is there, not yet safe
            QCOMPARE(readFile(file()), before);
        // Whichever step fails, no twin is left on disk.
        QVERIFY(!QFile::exists(twin()));

        repo.create(MeetingNote({.transcript = "second"}));
        runTask(repo.pendingSave());
        QVERIFY(!repo.saveFailure());
        QVERIFY(!repo.hasUnsavedChanges());
        QCOMPARE(changed.size(), 2);
        MeetingNoteRepository again(folder());
        QCOMPARE(again.listAll().size(), 2);
        QCOMPARE(again.getById(id)->title(), std::optional<QString>("kept in memory"));
    }

    // While a save fails it is tried again by itself, the wait doubling up to its cap, and once the disk
    // takes it the failure clears with no further change. A change meanwhile still saves at once.
    void failedSaveIsTriedAgainByItself()
    {
        MeetingNoteRepository repo(folder());
        // 40 is the first wait and 160 the cap, so the waits go 40, 80, 160, 160.
        repo.setRetryDelays(40, 160);
        runTask(repo.loadFromDisk());
        QList<int> waits;
        // Whenever the retry timer is running after a save step, its interval is recorded.
        connect(&repo, &MeetingNoteRepository::saveProgressed, &repo, [&] {
            if (repo.retryTimer().isActive())
                waits << repo.retryTimer().interval();
        });
        // Every write fails until clear is called, so the file is never created while the retries
        // run.
        WriteFaults::failEvery(WriteFaults::Step::Write, ENOSPC);
        const QString id = *repo.create(MeetingNote({.transcript = "t"})).id();
        QTRY_VERIFY_WITH_TIMEOUT(waits.size() >= 4, 10000);
        QCOMPARE(waits.mid(0, 4), (QList<int>{40, 80, 160, 160}));
        QVERIFY(repo.saveFailure());
        QVERIFY(!QFile::exists(file()));

        WriteFaults::clear();
        // After the fault is cleared, the timer's own retry succeeds with no new change, and no
        // timer is left running.
        QTRY_VERIFY_WITH_TIMEOUT(!repo.saveFailure(), 10000);
        QVERIFY(!repo.retryTimer().isActive());
        QVERIFY(!repo.hasUnsavedChanges());
        QCOMPARE(sortedIdsIn(file()), QStringList{id});

        // The wait before the next try is long; the change does not wait for it.
        repo.setRetryDelays(600000, 600000);
        WriteFaults::failNext(WriteFaults::Step::Write, ENOSPC);
        repo.update(id, {.title = "first"});
        runTask(repo.pendingSave());
        QVERIFY(repo.saveFailure());
        repo.update(id, {.title = "second"});
        runTask(repo.pendingSave());
        QVERIFY(!repo.saveFailure());
        QCOMPARE(MeetingNoteRepository(folder()).getById(id)->title(), std::optional<QString>("second"));
    }

    // A disk that stays full: a new note and an edit live in memory, one more try (as at quitting) fails
    // too, and once space is freed that try writes them all.
    void fullDiskKeepsChangesUntilSpaceIsFreed()
    {
        MeetingNoteRepository repo(folder());
        runTask(repo.loadFromDisk());
        const QString id = *repo.create(MeetingNote({.transcript = "old"})).id();
        runTask(repo.pendingSave());

        WriteFaults::failEvery(WriteFaults::Step::Write, ENOSPC);
        const QString added = *repo.create(MeetingNote({.transcript = "new note"})).id();
        repo.update(id, {.title = "edited"});
        runTask(repo.pendingSave());
        QCOMPARE(repo.saveFailure()->reason, reasonOf(ENOSPC));
        // saveAgain reports false while the disk stays full. The file still holds only the first
        // note, while memory holds both.
        QVERIFY(!runTask(repo.saveAgain()));
        QCOMPARE(sortedIdsIn(file()), QStringList{id});
        QCOMPARE(repo.listAll().size(), 2);

        WriteFaults::clear();
        // Once space is free, the same call writes the new note and the edit.
        QVERIFY(runTask(repo.saveAgain()));
        QVERIFY(!repo.saveFailure());
        MeetingNoteRepository again(folder());
        QVERIFY(again.getById(added));
        QCOMPARE(again.getById(id)->title(), std::optional<QString>("edited"));
    }

    // A data folder on a disk that is read-only at start and writable later in the run: what can be read
    // is shown, nothing replaces the file meanwhile, and the first change after it turns writable saves
    // every note. A file that cannot be read is set aside before anything is written in its place.
    void readOnlyDataFolder_data()
    {
        QTest::addColumn<QByteArray>("fileContent");
        QTest::addColumn<QByteArray>("twinContent"); // "-" means no twin
        QTest::addColumn<QStringList>("loadedIds");
        QTest::addColumn<bool>("setAside");
        const QByteArray three = array({noteJson("a", "1"), noteJson("b", "2"), noteJson("c", "3")});
        QTest::newRow("readable file") << three << QByteArray("-") << QStringList{"a", "b", "c"} << false;
        QTest::newRow("twin left by a crash")
            << array({noteJson("a", "1"), noteJson("b", "2")}) << three << QStringList{"a", "b", "c"} << false;
        QTest::newRow("file with a bad note")
            << array({noteJson("a", "1"), "{\"id\":\"d\"}"}) << QByteArray("-") << QStringList() << true;
    }
    void readOnlyDataFolder()
    {
        QFETCH(QByteArray, fileContent);
        QFETCH(QByteArray, twinContent);
        QFETCH(QStringList, loadedIds);
        QFETCH(bool, setAside);
        TmpfsMount disk(4096);
        NORVEL_REQUIRE_TMPFS(disk);
        const QString data = disk.path() + "/norvel_data";
        const QString path = data + "/norvel_notes.json";
        QVERIFY(writeFile(path, fileContent));
        if (twinContent != "-")
            QVERIFY(writeFile(path + ".tmp", twinContent));
        // The disk is made read-only before the repository exists, so loading must cope with a
        // folder it cannot change.
        QVERIFY(disk.setReadOnly(true));

        LogCapture log;
        MeetingNoteRepository repo(data);
        QSignalSpy keptAside(&repo, &MeetingNoteRepository::noteFileKeptAside);
        runTask(repo.loadFromDisk());
        QStringList loaded = ids(repo.listAll());
        loaded.sort();
        QCOMPARE(loaded, loadedIds);
        // Failing to make the folder private is logged, but it does not stop the notes from
        // loading.
        QVERIFY2(log.contains("[Repo] Cannot make the data folder private"), qPrintable(log.lines().join('\n')));

        const QString added = *repo.create(MeetingNote({.transcript = "new"})).id();
        runTask(repo.pendingSave());
        QVERIFY(repo.saveFailure());
        // fileUnread is set only when the file that could not be read still stands in the way; in
        // that case the reason is not checked.
        QCOMPARE(repo.saveFailure()->fileUnread, setAside);
        if (!setAside)
            QCOMPARE(repo.saveFailure()->reason, reasonOf(EROFS));
        // While the disk is read-only the file keeps its old bytes.
        QCOMPARE(readFile(path), fileContent);

        QVERIFY(disk.setReadOnly(false));
        repo.update(added, {.title = "after"});
        runTask(repo.pendingSave());
        QVERIFY2(!repo.saveFailure(), qPrintable(log.lines().join('\n')));
        // In the twin row the loaded ids include c from the twin, so the first save after the disk
        // turns writable must also write c.
        QStringList expected = loadedIds + QStringList{added};
        expected.sort();
        QCOMPARE(sortedIdsIn(path), expected);
        QCOMPARE(keptAside.size(), setAside ? 1 : 0);
        QCOMPARE(asideFiles(data).size(), setAside ? 1 : 0);
        if (setAside) {
            // The signal carries the path the unreadable file was moved to, and that copy holds
            // the original bytes.
            QCOMPARE(repo.keptAsidePath(), keptAside.first().first().toString());
            QCOMPARE(readFile(repo.keptAsidePath()), fileContent);
        }
    }

    void wipeWaitsForTheRunningWrite()
    {
        auto repo = std::make_unique<MeetingNoteRepository>(folder());
        runTask(repo->loadFromDisk());
        // Big enough that the write is still running when the wipe starts.
        const QString big(2'000'000, QChar('x'));
        // Twenty notes of two million characters each give one long write.
        for (int i = 0; i < 20; ++i)
            repo->create(MeetingNote({.transcript = big}));
        // Both zero timers are queued on the repository in this order: first a late create, then
        // the wipe.
        QTimer::singleShot(0, repo.get(), [&] { repo->create(MeetingNote({.transcript = "late"})); });
        bool wiped = false;
        QTimer::singleShot(0, repo.get(), [&] {
            // The coroutine lambda is called at once and its task is not kept; wiped is set only
            // when wipeAll finishes.
            [](MeetingNoteRepository *r, bool *done) -> QCoro::Task<void> {
                co_await r->wipeAll();
                *done = true;
            }(repo.get(), &wiped);
        });
        QTRY_VERIFY_WITH_TIMEOUT(wiped, 30000);
        runTask(repo->pendingSave());
        // After the wipe there is no file and no twin, even though a save was already running and
        // the late note was queued before it.
        QVERIFY(!QFile::exists(file()));
        QVERIFY(!QFile::exists(twin()));
        QVERIFY(repo->listAll().isEmpty());

        // The store stays usable: a new note is saved into a new file.
        repo->create(MeetingNote({.transcript = "after"}));
        // A new save after a wipe creates the file again, with only the new note in it.
        runTask(repo->pendingSave());
        MeetingNoteRepository again(folder());
        QCOMPARE(again.listAll().size(), 1);
    }
};

QTEST_GUILESS_MAIN(MeetingNoteRepositoryTest)
#include "meeting_note_repository_test.moc"
