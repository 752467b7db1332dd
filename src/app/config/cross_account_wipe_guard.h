#pragma once

#include "config/account_change_ui.h"
#include "config/auth_state_notifier.h"
#include "data/models/meeting_note.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace norvel {

class ProviderContainer;
class TelemetryService;

// Clears one account's local data before another account uses it, binds crash reports to the account and
// starts the upload of pending event logs. Lives as long as the root view.
//
// Runs are handled one after another in the order of the auth events, so the stored last uid always ends
// as the latest account's. A run settles an account only once its local data is the account's and the
// keychain holds its uid. It settles nothing when the keychain cannot read or record the uid, when the
// wipe could not erase the notes, or when the user keeps the previous account's notes not yet in the
// cloud (the new account is then signed out). After a run that failed for the keychain or the wipe,
// readyFor runs it again. Work that must only ever see the current account's local data (every sync, the
// steps after a sign-in: the AI key source, switching sync on, the first sync; the usage merge) first
// awaits waitSettledFor(uid) or readyFor(uid):
//
//   if (!co_await guard.readyFor(user.uid)) co_return;   // the account changed meanwhile: do nothing
class CrossAccountWipeGuard : public QObject
{
    Q_OBJECT
public:
    // What a wipe takes.
    struct WipeOrder
    {
        // The notes with these ids go; none: every note.
        std::optional<QSet<QString>> only;
        // The previous account's preferences, secrets and consent go too, also when the notes stay.
        bool settings = true;
        // The copies of damaged note files kept aside go too.
        bool keptAside = true;
        // Decided before and failed: what the signed-in account has set since stays.
        bool retry = false;
    };
    // The local data wipe: false when the notes are still on the device.
    using Wipe = std::function<QCoro::Task<bool>(WipeOrder order)>;
    struct Hooks
    {
        // Signs the new account out when the user keeps notes that are not its own.
        std::function<QCoro::Task<void>()> signOut;
        // Every note on the device, live and trashed, once the note list and what the counts of notes at
        // risk read have loaded. Empty: nobody is ever asked, and a wipe takes every note.
        std::function<QCoro::Task<QList<MeetingNote>>()> notes;
        // The copies of damaged note files kept aside.
        std::function<QStringList()> keptAside;
        // Makes uid (empty: nobody) the owner of these notes.
        std::function<void(const QSet<QString> &ids, const QString &uid)> setOwner;
        // The signed-in account, none when signed out: the owner of the notes made from now on.
        std::function<void(const std::optional<QString> &uid)> signedIn;
    };
    CrossAccountWipeGuard(AuthStateNotifier &auth, TelemetryService &telemetry, Wipe wipe, Hooks hooks = {});

    // The local data wipe and the hooks of this container; replaced by tests.
    static Wipe defaultWipe(ProviderContainer &container);
    static Hooks defaultHooks(ProviderContainer &container);

    // The question asked before notes not yet in the cloud are erased, with what counts the notes of the
    // account whose last sync this device remembers that the cloud does not hold: among live notes, and
    // among notes in the trash (empty: none). The notes of any other account all count. The screen that
    // answers sets it and clears it when it goes; a wipe that is due waits until one is set.
    struct Question
    {
        AccountChangeUi *ui = nullptr;
        std::function<int(const QList<MeetingNote> &)> notesAtRisk;
        std::function<int(const QList<MeetingNote> &)> trashedAtRisk;
    };
    void setQuestion(Question question);
    // Clears the question when ui is the one that answers it.
    void clearQuestion(const AccountChangeUi *ui);

    // The account whose run has finished, wipe included, with no newer auth event pending; nothing while
    // signed out or while a run is pending.
    std::optional<QString> settledUid() const { return m_settled ? m_settledUid : std::nullopt; }
    bool isSettled() const { return m_settled; }
    // True when the latest run for uid stopped because the previous account's notes could not be erased.
    bool wipeFailedFor(const QString &uid) const { return m_settled && m_wipeFailedUid == uid; }
    // Every note went in a wipe outside the guard (the sign-out's, which also took the keychain's record of
    // it): a wipe the guard still owed is done.
    void forgetPendingWipe() { m_pendingWipe.reset(); }

    // Completes with true once the guard has settled for uid; with false as soon as the latest auth event
    // is another account or a sign-out.
    [[nodiscard]] QCoro::Task<bool> waitSettledFor(QString uid);
    // waitSettledFor, and then the stored last uid must be uid as well (what a sync checks before uploading).
    // After a run that failed for the keychain or the wipe, the run goes once more first.
    [[nodiscard]] QCoro::Task<bool> readyFor(QString uid);

    // Waits before each further read or write of the stored uid when the keychain fails; tests shorten them.
    static inline QList<int> retryDelaysMs{250, 1000};

Q_SIGNALS:
    void settled();
    // A new auth event or a new question: a run waiting for a question looks again.
    void poked();

private:
    enum class Result { Settled, Unconfirmed, WipeFailed, Kept };

    void enqueue(std::optional<CloudUser> user);
    [[nodiscard]] static QCoro::Task<void> drain(QPointer<CrossAccountWipeGuard> self);
    [[nodiscard]] static QCoro::Task<Result> runOnce(QPointer<CrossAccountWipeGuard> self,
                                                     std::optional<CloudUser> user);
    // Waits until a screen can answer; false when a newer auth event came first.
    [[nodiscard]] static QCoro::Task<bool> waitForQuestion(QPointer<CrossAccountWipeGuard> self);
    // Signs the new account out; the notes stay.
    [[nodiscard]] static QCoro::Task<void> signOut(QPointer<CrossAccountWipeGuard> self);
    // Records uid in the keychain, retrying; false when it refused every time.
    [[nodiscard]] static QCoro::Task<bool> recordUid(QString uid);

    // A wipe that was decided and failed: whose notes (from, "" when the record could not tell), for
    // which account (to), which notes, and whether the copies kept aside went with them. Its retry erases
    // only these, without asking again. Kept in the keychain across starts, and only for that change: once
    // the previous account is back, or the notes are gone, it is dropped.
    struct PendingWipe
    {
        QString from;
        QString to;
        QSet<QString> ids;
        bool keptAside = false;
    };
    [[nodiscard]] static QCoro::Task<std::optional<PendingWipe>> readPendingWipe();
    [[nodiscard]] static QCoro::Task<void> keepPendingWipe(PendingWipe pending);
    [[nodiscard]] static QCoro::Task<void> removePendingWipe();

    TelemetryService &m_telemetry;
    Wipe m_wipe;
    Hooks m_hooks;
    Question m_question;
    QList<std::optional<CloudUser>> m_queue;
    bool m_running = false;
    bool m_settled = false;
    std::optional<QString> m_settledUid;
    std::optional<QString> m_latestUid;
    std::optional<CloudUser> m_latestUser;
    // The account whose last run failed for the keychain or the wipe, and is run again by readyFor.
    std::optional<QString> m_retryUid;
    std::optional<QString> m_wipeFailedUid;
    std::optional<PendingWipe> m_pendingWipe;
};

} // namespace norvel
