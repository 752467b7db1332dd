// One device of a multi-device sync test: its own data folder (NORVEL_HOME_OVERRIDE), preferences and
// session in memory, the cloud from the environment (NORVEL_FIRESTORE_BASE_URL, NORVEL_AUTH_BASE_URL, ...)
// and the zone from TZ. Reads one command per line and answers one JSON line:
//   clock EPOCH_MS               this device's clock reads that time now and runs on from there
//   create TEXT                  {"id"}: a new note with that transcript
//   record TEXT                  {"id"}: a new note as a recording leaves it (its transcript also under "en")
//   create-sized BYTES TITLE     {"id"}: a new note with a transcript of that many bytes
//   bulk N LANG,LANG,...         {"ids"}: N notes of mixed sizes, each with versions in those languages
//   long N BYTES PREFIX          {"ok"}: N new notes titled PREFIX and a number, transcripts of about BYTES bytes
//   digest PREFIX                {"count", "sha"}: the live notes titled PREFIX…, their ids, titles and transcripts
//   edit ID TEXT                 {"updated"}: the note's transcript replaced (stamped by this clock)
//   busy ID STAGE                {"updated"}: a job works on the note and shows that stage
//   failed ID STAGE              {"updated"}: the note's job ended with that stage text
//   reanalyze ID LEVEL SUMMARY   {"updated"}: a new summary made at that detail level, as a re-analysis writes
//   trash ID                     {"ok"}: the note moved to the trash on this device only
//   upload-zoneless ID           {"ok"}: the note written to the cloud as earlier builds write it: every
//                                field, its dates as this zone's wall clock without an offset, over
//                                whatever the cloud holds
//   trash-cloud ID               {"ok"}: the note moved to the trash and deleted from the cloud too
//   restore ID                   {"ok"}: the note taken back out of the trash
//   version SEMVER BUILD         {"outdated"}: this copy runs that version, records it in the account
//                                (only ever raised there) and asks whether a newer one exists
//   atrisk                       {"count", "trashed"}: the live notes and those in the trash the sign-out
//                                warning counts as not in the cloud
//   editor-save ID ANSWER BASE|TEXT  {"outcome", "asked"}: the note detail screen's Save of TEXT from an
//                                editor opened on BASE; a changed note is answered with ANSWER (mine, theirs,
//                                both or none)
//   sync [LANG ...]              the outcome of one sync of the note's own fields and those languages
//   sync-begin [LANG ...]        {"ok"}: the same sync begun; it goes on while later commands are served and
//                                while the device waits for them
//   sync-end                     the outcome of the sync begun last, once it has ended
//   note ID                      the stored note ({"missing": true} when there is none)
//   answer A,B,...               the answers to the next account questions, in order: erase or keep for another
//                                account's notes, erase, mine or notmine for notes in doubt (none left: keep,
//                                and notmine, as closing the question does)
//   signin EMAIL PASSWORD        {"uid", "ready", "signedIn", "asked"}: ready once the device's data is the
//                                account's; asked lists the questions since the last sign-in
//   endsession                   {"ok"}: the session ends without the account screen
//   disk fail|ok                 {"ok"}: every write and delete of a file fails as on a read-only disk, or works
//   refuse KEY|-                 {"ok"}: the keychain refuses to change that key, or refuses nothing again
//   keychain KEY                 {"value"}: the keychain's value of that key (null: none)
//   apikey [KEY]                 {"key", "consent"}: sets the AI key and the cloud AI consent when KEY is
//                                given; answers what the program uses now (key null: none of an account)
//   notes                        {"notes": [{"id", "owner", "trashed"}]}: every note, live and in the trash
//   paths                        {"notes", "record"}: the note file and the last-account record beside it
// The keychain is kept in keychain.json in the data folder, so it outlives a restart; the session does not.
// It ends when its input ends.
#include "config/account_change_ui.h"
#include "config/app_service_providers.h"
#include "config/cloud_ai_consent_provider.h"
#include "config/cloud_providers.h"
#include "config/cross_account_wipe_guard.h"
#include "config/gemini_api_key_notifier.h"
#include "config/note_providers.h"
#include "config/notes_not_uploaded_notifier.h"
#include "config/sync_providers.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/last_account_file.h"
#include "core/utils/secure_storage.h"
#include "core/utils/write_faults.h"
#include "coro_test.h"
#include "device_process.h"
#include "memory_secure_store.h"
#include "presentation/memories/note_detail_controller.h"
#include "scripted_detail_ui.h"
#include "services/app_version_service.h"
#include "services/cloud_auth.h"
#include "services/document_store.h"
#include "services/firestore_sync_service.h"
#include "services/note_cloud_document.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

using namespace norvel;
using namespace norvel::test;

namespace {
// The keychain of this device: a file in its data folder, so it outlives a restart.
class FileKeychain : public SecureStoreBackend
{
public:
    explicit FileKeychain(QString path) : m_path(std::move(path))
    {
        QFile f(m_path);
        if (f.open(QIODevice::ReadOnly))
            m_entries = QJsonDocument::fromJson(f.readAll()).object();
    }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (!m_entries.contains(key))
            co_return std::nullopt;
        co_return m_entries.value(key).toString();
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        refuseIfAsked(key);
        m_entries.insert(key, value);
        save();
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        refuseIfAsked(key);
        m_entries.remove(key);
        save();
        co_return;
    }
    QString refused;

private:
    void refuseIfAsked(const QString &key)
    {
        if (key == refused)
            throw SecureStoreException("the keychain refused the change");
    }
    void save()
    {
        QFile f(m_path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QJsonDocument(m_entries).toJson());
    }
    QString m_path;
    QJsonObject m_entries;
};

// Answers the account questions as told, and notes what they said.
struct ScriptedQuestion : AccountChangeUi
{
    QStringList answers;
    QJsonArray asked;
    QCoro::Task<bool> confirmAccountChange(AtRisk atRisk) override
    {
        asked.append(describe(QStringLiteral("change"), atRisk));
        co_return next() == QLatin1String("erase");
    }
    QCoro::Task<Claim> claimNotes(AtRisk atRisk) override
    {
        asked.append(describe(QStringLiteral("claim"), atRisk));
        const QString answer = next();
        co_return answer == QLatin1String("erase") ? Claim::erase
            : answer == QLatin1String("mine")      ? Claim::mine
                                                   : Claim::notMine;
    }
    QString next() { return answers.isEmpty() ? QString() : answers.takeFirst(); }
    static QJsonObject describe(const QString &kind, const AtRisk &atRisk)
    {
        return {{"kind", kind},
                {"notes", atRisk.notes},
                {"trashed", atRisk.trashed},
                {"keptAside", atRisk.keptAside},
                {"titles", QJsonArray::fromStringList(atRisk.titles)}};
    }
};

// The command lines, read on a thread of their own, so the event loop can go on while the next one is
// awaited.
class CommandLines
{
public:
    CommandLines() : m_reader([this] { read(); }) { }
    ~CommandLines() { m_reader.join(); }

    // The next line; false once the input has ended. With serveEvents the event loop runs meanwhile.
    bool next(std::string &line, bool serveEvents)
    {
        std::unique_lock lock(m_mutex);
        while (m_lines.empty() && !m_ended) {
            if (!serveEvents) {
                m_arrived.wait(lock);
                continue;
            }
            lock.unlock();
            // A line that arrives posts an event, which ends the wait.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            lock.lock();
        }
        if (m_lines.empty())
            return false;
        line = std::move(m_lines.front());
        m_lines.pop_front();
        return true;
    }

private:
    void read()
    {
        std::string line;
        bool more = true;
        while (more) {
            more = bool(std::getline(std::cin, line));
            {
                const std::lock_guard lock(m_mutex);
                if (more)
                    m_lines.push_back(line);
                else
                    m_ended = true;
            }
            m_arrived.notify_one();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::string> m_lines;
    bool m_ended = false;
    std::thread m_reader;
};

QJsonObject outcomeJson(const SyncCoordinator::Outcome &o)
{
    QJsonArray left;
    for (const auto &n : o.notUploaded)
        left.append(n.title.value_or(QString()));
    return {{"ok", o.ok},          {"uploaded", o.uploaded},   {"fetched", o.fetched}, {"failed", o.failedUploads},
            {"notUploaded", left}, {"fetchOnly", o.fetchOnly}, {"error", o.error},     {"refusal", int(o.refusal)}};
}

// A text of about n UTF-8 bytes in words, different for each seed.
QString words(int n, quint32 seed)
{
    static const QStringList pool{"budget",  "release", "customer", "design", "review", "schedule",
                                  "meeting", "roadmap", "测试",     "会議",   "équipe", "données"};
    QRandomGenerator rng(seed);
    QString out;
    int bytes = 0;
    while (bytes < n) {
        const QString &w = pool.at(int(rng.bounded(quint32(pool.size()))));
        out += w;
        out += QLatin1Char(' ');
        bytes += int(w.toUtf8().size()) + 1;
    }
    return out;
}

MeetingNote bulkNote(int i, const QStringList &langs)
{
    // Mostly short meetings, some long ones, a few very long; a thousand stay under the upload cap.
    static const int sizes[] = {600, 1500, 3000, 1500};
    const int size = i % 250 == 7 ? 40000 : i % 25 == 3 ? 12000 : sizes[i % 4];
    OrderedMap<NoteVariant> variants;
    for (const QString &lang : langs) {
        NoteVariant v;
        v.transcript = words(size, quint32(i * 31 + lang.size()));
        v.title = lang + QStringLiteral(" meeting ") + QString::number(i);
        v.summary = words(300, quint32(i));
        v.points = {{QStringLiteral("decision"), words(80, quint32(i + 1))}};
        v.tags = {QStringLiteral("team")};
        variants.insert(lang, v);
    }
    const DateTime now = DateTime::nowLocal();
    return MeetingNote({.id = QStringLiteral("bulk-%1").arg(i, 4, 10, QLatin1Char('0')),
                        .transcript = words(size, quint32(i)),
                        .title = QStringLiteral("Meeting %1").arg(i),
                        .summary = words(400, quint32(i + 7)),
                        .points = {{QStringLiteral("action"), words(120, quint32(i + 3))}},
                        .participants = {QStringLiteral("Speaker 1"), QStringLiteral("Speaker 2")},
                        .tags = {QStringLiteral("weekly")},
                        .variantsByLang = variants,
                        .createdDate = now,
                        .updatedDate = now});
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto keychain = std::make_shared<FileKeychain>(qEnvironmentVariable("NORVEL_HOME_OVERRIDE")
                                                   + QStringLiteral("/keychain.json"));
    SafeSecureStorage::setBackendForTesting(keychain);
    CloudAuth::setSessionBackendForTesting(std::make_shared<MemorySecureStore>());
    ProviderContainer c;
    c.read(appVersionServiceProvider).setPackageInfoReaderForTesting([] {
        return AppVersionService::PackageInfo{QStringLiteral("1.0.2"), QStringLiteral("5")};
    });
    CloudAuth &auth = c.read(cloudAuthProvider);
    ScriptedQuestion question;
    CrossAccountWipeGuard &guard = c.read(crossAccountWipeGuardProvider);
    guard.setQuestion({&question,
                       [&c](const QList<MeetingNote> &notes) {
                           return NotesNotUploadedNotifier::countAtRisk(notes, c.read(lastSyncProvider).state(),
                                                                        c.read(notesNotUploadedProvider).state());
                       },
                       [&c](const QList<MeetingNote> &notes) {
                           return NotesNotUploadedNotifier::countNotBackedUp(notes, c.read(lastSyncProvider).state(),
                                                                             c.read(notesNotUploadedProvider).state());
                       }});
    // Read anew at each use: a wipe builds the note list again.
    const auto notes = [&c]() -> MeetingNotesNotifier & { return c.read(meetingNotesProvider); };
    runTask(notes().ready());
    MeetingNoteRepository &repo = c.read(meetingNoteRepositoryProvider);

    // A sync begun with sync-begin, and its outcome once it has ended.
    std::optional<QCoro::Task<void>> begun;
    std::optional<SyncCoordinator::Outcome> begunOutcome;
    const auto syncRequest = [](const QString &langs) {
        SyncCoordinator::Request request;
        request.allowedLangs
            = QStringList{QStringLiteral("__source__")} + langs.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return request;
    };

    std::string raw;
    CommandLines input;
    while (input.next(raw, begun && !begunOutcome)) {
        const QString line = QString::fromStdString(raw).trimmed();
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString arg1 = line.section(QLatin1Char(' '), 1, 1);
        const QString rest1 = line.section(QLatin1Char(' '), 1);
        const QString rest2 = line.section(QLatin1Char(' '), 2);
        const QString arg2 = line.section(QLatin1Char(' '), 2, 2);
        const QString rest3 = line.section(QLatin1Char(' '), 3);
        try {
            if (command == QLatin1String("signin")) {
                const auto credential = runTask(auth.signInWithEmail(arg1, rest2));
                const QString uid = credential.user.uid;
                const bool ready = runTask(guard.readyFor(uid));
                writeAnswer({{"uid", uid},
                             {"ready", ready},
                             {"signedIn", auth.currentUser().has_value()},
                             {"asked", question.asked}});
                question.asked = {};
            } else if (command == QLatin1String("answer")) {
                question.answers = rest1.split(QLatin1Char(','), Qt::SkipEmptyParts);
                writeAnswer({{"ok", true}});
            } else if (command == QLatin1String("endsession")) {
                auth.signOut();
                runTask(auth.sessionStored());
                QElapsedTimer waited;
                waited.start();
                while (!guard.isSettled() && waited.elapsed() < 10000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                writeAnswer({{"ok", true}});
            } else if (command == QLatin1String("disk")) {
                WriteFaults::clear();
                if (arg1 == QLatin1String("fail")) {
                    WriteFaults::failEvery(WriteFaults::Step::Write, EROFS);
                    WriteFaults::failEvery(WriteFaults::Step::Remove, EROFS);
                }
                writeAnswer({{"ok", true}});
            } else if (command == QLatin1String("refuse")) {
                keychain->refused = arg1 == QLatin1String("-") ? QString() : arg1;
                writeAnswer({{"ok", true}});
            } else if (command == QLatin1String("keychain")) {
                const std::optional<QString> value = runTask(keychain->read(arg1));
                writeAnswer({{"value", value ? QJsonValue(*value) : QJsonValue()}});
            } else if (command == QLatin1String("apikey")) {
                GeminiApiKeyNotifier &key = c.read(geminiApiKeyProvider);
                CloudAiConsentNotifier &consent = c.read(cloudAiConsentProvider);
                if (!arg1.isEmpty()) {
                    runTask(key.setKey(arg1));
                    runTask(consent.set(true));
                }
                // The program's own proxy when no key of the account is in use.
                std::optional<QString> k = key.state();
                if (k == GeminiApiKeyNotifier::proxy)
                    k.reset();
                const std::optional<bool> agreed = consent.state();
                writeAnswer({{"key", k ? QJsonValue(*k) : QJsonValue()},
                             {"consent", agreed ? QJsonValue(*agreed) : QJsonValue()}});
            } else if (command == QLatin1String("notes")) {
                QJsonArray list;
                for (const MeetingNote &n : repo.listAll() + repo.listDeleted())
                    list.append(QJsonObject{{"id", n.id().value_or(QString())},
                                            {"owner", n.ownerUid() ? QJsonValue(*n.ownerUid()) : QJsonValue()},
                                            {"trashed", n.deletedAt().has_value()}});
                writeAnswer({{"notes", list}});
            } else if (command == QLatin1String("paths")) {
                writeAnswer({{"notes", repo.filePath()}, {"record", LastAccountFile::path()}});
            } else if (command == QLatin1String("clock")) {
                const qint64 baseUs = arg1.toLongLong() * 1000;
                auto since = std::make_shared<QElapsedTimer>();
                since->start();
                Clock::setOverride([baseUs, since] { return baseUs + since->nsecsElapsed() / 1000; });
                writeAnswer({{"ok", true}});
            } else if (command == QLatin1String("create")) {
                const auto created = runTask(notes().createNote(MeetingNote({.transcript = rest1, .title = rest1})));
                if (!created)
                    throw std::runtime_error("the note was not stored");
                writeAnswer({{"id", created->id().value_or(QString())}});
            } else if (command == QLatin1String("record")) {
                const auto created = runTask(notes().createNote(MeetingNote(
                    {.transcript = rest1, .title = rest1, .transcriptsByLang = {{QStringLiteral("en"), rest1}}})));
                if (!created)
                    throw std::runtime_error("the note was not stored");
                writeAnswer({{"id", created->id().value_or(QString())}});
            } else if (command == QLatin1String("create-sized")) {
                const auto created = runTask(notes().createNote(
                    MeetingNote({.transcript = QString(arg1.toInt(), QLatin1Char('x')), .title = rest2})));
                if (!created)
                    throw std::runtime_error("the note was not stored");
                writeAnswer({{"id", created->id().value_or(QString())}});
            } else if (command == QLatin1String("bulk")) {
                const QStringList langs = rest2.split(QLatin1Char(','), Qt::SkipEmptyParts);
                QJsonArray ids;
                for (int i = 0; i < arg1.toInt(); ++i) {
                    const MeetingNote n = bulkNote(i, langs);
                    repo.upsert(n);
                    ids.append(*n.id());
                }
                notes().load();
                runTask(repo.pendingSave());
                writeAnswer({{"ids", ids}});
            } else if (command == QLatin1String("long")) {
                const QString prefix = line.section(QLatin1Char(' '), 3, 3);
                const DateTime now = DateTime::nowLocal();
                for (int i = 0; i < arg1.toInt(); ++i) {
                    const QString title = prefix + QStringLiteral(" %1").arg(i, 4, 10, QLatin1Char('0'));
                    repo.upsert(MeetingNote({.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                             .transcript = words(arg2.toInt(), quint32(qHash(title))),
                                             .title = title,
                                             .createdDate = now,
                                             .updatedDate = now}));
                }
                notes().load();
                runTask(repo.pendingSave());
                writeAnswer({{"ok", true}});
            } else if (command == QLatin1String("digest")) {
                QList<MeetingNote> matching;
                for (const MeetingNote &n : repo.listAll()) {
                    if (n.title().value_or(QString()).startsWith(arg1))
                        matching.append(n);
                }
                std::sort(matching.begin(), matching.end(),
                          [](const MeetingNote &a, const MeetingNote &b) { return a.id() < b.id(); });
                QCryptographicHash sha(QCryptographicHash::Sha256);
                for (const MeetingNote &n : matching) {
                    for (const QString &part :
                         {n.id().value_or(QString()), n.title().value_or(QString()), n.transcript()})
                        sha.addData(part.toUtf8() + '\0');
                }
                writeAnswer({{"count", int(matching.size())}, {"sha", QString::fromLatin1(sha.result().toHex())}});
            } else if (command == QLatin1String("edit") || command == QLatin1String("busy")
                       || command == QLatin1String("failed")) {
                MeetingNote::Changes change = MeetingNote::Changes::processingEnded(rest2);
                if (command == QLatin1String("edit"))
                    change = {.transcript = rest2};
                else if (command == QLatin1String("busy"))
                    change = {.processing = true, .processingStage = rest2, .processingProgress = 0.2};
                runTask(notes().updateNote(arg1, change));
                const std::optional<MeetingNote> n = repo.getById(arg1);
                if (!n)
                    throw std::runtime_error("no such note");
                writeAnswer({{"updated", n->updatedDate() ? n->updatedDate()->toIsoStringWithOffset() : QString()}});
            } else if (command == QLatin1String("reanalyze")) {
                runTask(notes().updateNote(
                    arg1, {.summary = rest3, .aiTier = QStringLiteral("cloud"), .generatedDetailLevel = arg2.toInt()}));
                const std::optional<MeetingNote> n = repo.getById(arg1);
                if (!n)
                    throw std::runtime_error("no such note");
                writeAnswer({{"updated", n->updatedDate() ? n->updatedDate()->toIsoStringWithOffset() : QString()}});
            } else if (command == QLatin1String("trash") || command == QLatin1String("trash-cloud")) {
                if (!repo.getById(arg1))
                    throw std::runtime_error("no such note");
                runTask(notes().deleteNote(arg1, command == QLatin1String("trash-cloud")));
                writeAnswer({{"ok", true}});
            } else if (command == QLatin1String("restore")) {
                if (!repo.getById(arg1))
                    throw std::runtime_error("no such note");
                runTask(notes().restoreNote(arg1));
                writeAnswer({{"ok", true}});
            } else if (command == QLatin1String("upload-zoneless")) {
                const std::optional<MeetingNote> n = repo.getById(arg1);
                const std::optional<CloudUser> user = auth.currentUser();
                if (!n || !user)
                    throw std::runtime_error("no such note, or signed out");
                QVariantMap doc = NoteCloudDocument::write(*n, {QStringLiteral("__source__")},
                                                           FirestoreSyncService::deviceId(), QStringLiteral("1.0.0"));
                for (const QString &key :
                     {QStringLiteral("recorded_at"), QStringLiteral("created_date"), QStringLiteral("updated_date")}) {
                    const std::optional<DateTime> d = DateTime::parse(doc.value(key).toString());
                    doc.insert(key, d ? QVariant(d->toLocal().toIsoString()) : QVariant());
                }
                runTask(c.read(documentStoreProvider)
                            .merge(DocumentStore::documentPath(
                                       {QStringLiteral("users"), user->uid, QStringLiteral("notes"), arg1}),
                                   doc));
                writeAnswer({{"ok", true}});
            } else if (command == QLatin1String("version")) {
                c.read(appVersionServiceProvider).setPackageInfoReaderForTesting([arg1, arg2] {
                    return AppVersionService::PackageInfo{arg1, arg2};
                });
                runTask(c.read(appVersionServiceProvider).stampVersion());
                ForceUpdateNotifier &force = c.read(forceUpdateRequiredProvider);
                runTask(force.check());
                writeAnswer({{"outdated", force.state()}});
            } else if (command == QLatin1String("atrisk")) {
                const NoteListState &list = notes().state();
                const std::optional<DateTime> last = c.read(lastSyncProvider).state();
                const QStringList left = c.read(notesNotUploadedProvider).state();
                const int count = NotesNotUploadedNotifier::countAtRisk(
                    list.valueOrNull() ? *list.valueOrNull() : QList<MeetingNote>{}, last, left);
                const int trashed = NotesNotUploadedNotifier::countNotBackedUp(notes().listDeleted(), last, left);
                writeAnswer({{"count", count}, {"trashed", trashed}});
            } else if (command == QLatin1String("editor-save")) {
                const QString answer = rest2.section(QLatin1Char(' '), 0, 0);
                const QString texts = rest2.section(QLatin1Char(' '), 1);
                static const QHash<QString, EditConflictChoice> answers{
                    {QStringLiteral("mine"), EditConflictChoice::keepMine},
                    {QStringLiteral("theirs"), EditConflictChoice::takeTheirs},
                    {QStringLiteral("both"), EditConflictChoice::keepBoth}};
                ScriptedDetailUi ui;
                if (answers.contains(answer))
                    ui.conflictChoice = answers.value(answer);
                NoteDetailController editor(noteDetailCollaborators(c), arg1, ui);
                const auto outcome = runTask(
                    editor.saveTranscript(texts.section(QLatin1Char('|'), 1), texts.section(QLatin1Char('|'), 0, 0)));
                using Outcome = NoteDetailController::SaveOutcome;
                const QString name = outcome == Outcome::saved ? QStringLiteral("saved")
                    : outcome == Outcome::keptStored           ? QStringLiteral("keptStored")
                                                               : QStringLiteral("stillEditing");
                writeAnswer({{"outcome", name}, {"asked", ui.conflictQuestions}});
            } else if (command == QLatin1String("sync")) {
                writeAnswer(outcomeJson(runTask(c.read(syncCoordinatorProvider).sync(syncRequest(rest1)), 600000)));
            } else if (command == QLatin1String("sync-begin")) {
                begunOutcome.reset();
                begun = storeWhenDone(c.read(syncCoordinatorProvider).sync(syncRequest(rest1)), &begunOutcome);
                writeAnswer({{"ok", true}});
            } else if (command == QLatin1String("sync-end")) {
                if (!begun)
                    throw std::runtime_error("no sync begun");
                runTask(std::move(*begun), 600000);
                begun.reset();
                writeAnswer(outcomeJson(*begunOutcome));
            } else if (command == QLatin1String("note")) {
                const std::optional<MeetingNote> n = repo.getById(arg1);
                writeAnswer(n ? QJsonDocument::fromJson(n->toJson()).object() : QJsonObject{{"missing", true}});
            } else {
                writeAnswer({{"error", QStringLiteral("unknown command: ") + command}});
            }
        } catch (const std::exception &e) {
            writeAnswer({{"error", QString::fromUtf8(e.what())}});
        }
    }
    auth.signOut();
    runTask(auth.sessionStored());
    return 0;
}
