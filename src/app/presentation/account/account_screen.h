#pragma once

#include "config/account_change_ui.h"
#include "presentation/account/account_ui.h"

#include <QWidget>

class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace norvel {

class AccountController;
class AccountTab;
class CloudStorageMeter;
class CloudSyncCard;
class ProviderContainer;

// The More tab: the account and settings segments. The shell keeps it for its whole life, and with it
// the selected segment; pages it opens go on the shell's page stack. It also asks, for the wipe guard,
// before another account's sign-in erases notes not yet in the cloud.
class AccountScreen : public QWidget, public AccountUi, public AccountChangeUi
{
    Q_OBJECT
public:
    explicit AccountScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~AccountScreen() override;

    int selectedTab() const { return m_selected; }
    void selectTab(int index);
    // The help page over the shell.

    AccountController &controller() const { return *m_controller; }
    AccountTab *accountTab() const { return m_account; }
    CloudSyncCard *syncCard() const { return m_syncCard; }
    CloudStorageMeter *storageMeter() const { return m_meter; }
    QPushButton *tabButton(int index) const { return index == 0 ? m_billingButton : m_settingsButton; }

    // AccountUi
    [[nodiscard]] QCoro::Task<std::optional<SignInWay>> chooseSignInWay(SignInOffer offer) override;
    [[nodiscard]] QCoro::Task<void> runEmailSignIn(EmailSubmit submit) override;
    [[nodiscard]] QCoro::Task<bool> confirmSignOut(int notesAtRisk, int trashedAtRisk, bool keptAsideCopies) override;
    void showSnack(const QString &text) override;
    // AccountChangeUi
    [[nodiscard]] QCoro::Task<bool> confirmAccountChange(AtRisk atRisk) override;
    [[nodiscard]] QCoro::Task<Claim> claimNotes(AtRisk atRisk) override;

protected:
    void mousePressEvent(QMouseEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    // The answer's value: erase's, or one of the ways to keep them; none when the dialog was closed.
    [[nodiscard]] QCoro::Task<std::optional<QVariant>> askBeforeErasingNotes(QString name, QString title,
                                                                             QString warning, QString notice,
                                                                             QList<std::pair<QString, QVariant>> keeps,
                                                                             QVariant erase = true);
    void refreshTabs();
    void refreshSync();

    ProviderContainer &m_container;
    AccountController *m_controller;
    int m_selected = 0;
    QPushButton *m_billingButton;
    QPushButton *m_settingsButton;
    QStackedWidget *m_pages;
    AccountTab *m_account;
    QWidget *m_syncBox;
    CloudSyncCard *m_syncCard;
    CloudStorageMeter *m_meter;
};

} // namespace norvel
