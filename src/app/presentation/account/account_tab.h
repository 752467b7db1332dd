#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace norvel {

class BusySpinner;
class AccountController;
class UsageCard;

// The account tab: who is signed in (or the offer to sign in), sign-out, and the month's usage.
class AccountTab : public QWidget
{
    Q_OBJECT
public:
    explicit AccountTab(AccountController &controller, QWidget *parent = nullptr);

    QPushButton *signInButton() const { return m_signIn; }
    QPushButton *signOutButton() const { return m_signOut; }
    QPushButton *syncButton() const { return m_sync; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *emailLabel() const { return m_email; }
    UsageCard *usageCard() const { return m_usage; }
    // Sign-out takes no taps while it runs.
    void setSigningOut(bool signingOut);

Q_SIGNALS:
    void signInRequested();
    void signOutRequested();
    void syncRequested();

private:
    void refresh();
    void loadAvatar(const QString &url);

    AccountController &m_controller;
    QLabel *m_header;
    QWidget *m_card;
    QLabel *m_avatar;
    QLabel *m_name;
    QLabel *m_email;
    QPushButton *m_signIn;
    QPushButton *m_sync;
    BusySpinner *m_syncSpinner;
    QPushButton *m_signOut;
    UsageCard *m_usage;
    QString m_avatarUrl;
    QImage m_avatarImage;
    bool m_signingOut = false;
};

} // namespace norvel
