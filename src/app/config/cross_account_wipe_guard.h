#pragma once

#include "config/auth_state_notifier.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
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
// as the latest account's. A run that cannot read the stored uid (the keychain fails, not an absent key)
// settles nothing: it wipes nothing, stores nothing and sends no logs, and every readyFor for that account
// answers false until a later check reads it. Work that must only ever see the current account's local data (every sync,
// the steps after a sign-in: the AI key source, switching sync on, the first sync; the usage merge)
// first awaits waitSettledFor(uid) or readyFor(uid):
//
//   if (!co_await guard.readyFor(user.uid)) co_return;   // the account changed meanwhile: do nothing
class CrossAccountWipeGuard : public QObject
{
    Q_OBJECT
public:
    using Wipe = std::function<QCoro::Task<void>()>;
    CrossAccountWipeGuard(AuthStateNotifier &auth, TelemetryService &telemetry, Wipe wipe);

    // The local data wipe; replaced by tests.
    static Wipe defaultWipe(ProviderContainer &container);

    // The account whose run has finished, wipe included, with no newer auth event pending; nothing while
    // signed out or while a run is pending.
    std::optional<QString> settledUid() const { return m_settled ? m_settledUid : std::nullopt; }
    bool isSettled() const { return m_settled; }

    // Completes with true once the guard has settled for uid; with false as soon as the latest auth event
    // is another account or a sign-out.
    [[nodiscard]] QCoro::Task<bool> waitSettledFor(QString uid);
    // waitSettledFor, and then the stored last uid must be uid as well (what a sync checks before uploading).
    // After a check that could not read the stored uid, the check runs once more first.
    [[nodiscard]] QCoro::Task<bool> readyFor(QString uid);

    // Waits before each further read of the stored uid when the keychain fails; tests shorten them.
    static inline QList<int> readRetryDelaysMs{250, 1000};

Q_SIGNALS:
    void settled();

private:
    void enqueue(std::optional<CloudUser> user);
    [[nodiscard]] static QCoro::Task<void> drain(QPointer<CrossAccountWipeGuard> self);
    // False when the stored uid could not be read.
    [[nodiscard]] static QCoro::Task<bool> runOnce(QPointer<CrossAccountWipeGuard> self, std::optional<CloudUser> user);

    TelemetryService &m_telemetry;
    Wipe m_wipe;
    QList<std::optional<CloudUser>> m_queue;
    bool m_running = false;
    bool m_settled = false;
    std::optional<QString> m_settledUid;
    std::optional<QString> m_latestUid;
    std::optional<CloudUser> m_latestUser;
    // The account whose last check could not read the stored uid.
    std::optional<QString> m_unconfirmedUid;
};

} // namespace norvel
