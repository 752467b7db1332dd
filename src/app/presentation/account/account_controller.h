#pragma once

#include "config/account_collaborators.h"
#include "core/utils/date_time.h"
#include "presentation/account/account_ui.h"
#include "services/cloud_user.h"
#include "services/monthly_usage.h"
#include "services/sync_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

namespace norvel {

class AccountChangeUi;

// The More tab's account flows without widgets: sign-in and what follows it, sign-out with the local
// wipe, the manual sync with its retries, and the cloud-sync switch.
class AccountController : public QObject
{
    Q_OBJECT
public:
    // Waits before the second, third and fourth attempt of the manual sync.
    static inline const QList<int> manualSyncRetryDelaysMs{1000, 2000, 4000};

    AccountController(AccountCollaborators with, AccountUi &ui, QObject *parent = nullptr);

    // The sign-in sheet and the way chosen there.
    [[nodiscard]] QCoro::Task<void> signIn();
    [[nodiscard]] QCoro::Task<void> signIn(AccountUi::SignInWay way);
    // Count, confirm, wipe, sign out.
    [[nodiscard]] QCoro::Task<void> confirmSignOut();
    [[nodiscard]] QCoro::Task<void> signOut();
    // Every live note not yet in the cloud: changed since the last successful sync, never uploaded
    // (no sync yet, device-only, nothing to upload); 0 while the list loads.
    int notesAtRisk() const;
    // Notes in the trash the cloud does not hold: the sign-out's wipe erases them too.
    int trashedAtRisk() const;

    // The notes' own fields up, the cloud's notes down, tried up to four times; never fails.
    [[nodiscard]] QCoro::Task<void> performSync();
    [[nodiscard]] QCoro::Task<void> toggleCloudSync();

    bool signingOut() const { return m_signingOut; }

    // What the account tab shows; accountChanged() follows it from watchAccount() on.
    void watchAccount();
    bool signedIn() const;
    bool syncing() const;
    QString displayName() const;
    std::optional<QString> email() const;
    QString photoUrl() const;
    MonthlyUsage monthlyUsage() const;

    // What the sync card and the storage meter show; syncChanged() follows it from watchSync() on.
    void watchSync();
    SyncState syncState() const;
    std::optional<DateTime> lastSync() const;
    // What the latest sync, automatic or manual, left to say: the text its snack had when it failed or
    // left notes out of the cloud; none after a plain success, before the first sync and while one runs.
    std::optional<QString> syncMessage() const;
    bool cloudSyncEnabled() const;
    // The cloud size of the live notes in the languages kept in sync.
    qint64 cloudBytes() const;
    // The sync button of the tab and of the card: nothing while a sync runs.
    void requestSync();

    // The wipe guard asks ui before another account's sign-in erases notes not yet in the cloud; the
    // counts are the sign-out's.
    void askBeforeAccountChange(AccountChangeUi *ui);
    void stopAskingBeforeAccountChange(AccountChangeUi *ui);

Q_SIGNALS:
    void signingOutChanged();
    void accountChanged();
    void syncChanged();
    void localeChanged();

private:
    [[nodiscard]] QCoro::Task<void> afterSignIn(QString uid);
    // One try of the e-mail dialog's form; keeps the credential on success.
    [[nodiscard]] QCoro::Task<QString> submitEmail(AccountUi::EmailForm form);

    AccountCollaborators m_with;
    AccountUi &m_ui;
    bool m_signingOut = false;
    std::optional<UserCredential> m_emailCredential;
};

} // namespace norvel
