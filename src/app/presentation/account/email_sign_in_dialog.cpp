/*
 * Collects an e-mail and a password for signing in or creating an account and hands them to the
 * injected submit call, whose answer decides the outcome. submit checks and trims the fields and
 * starts trySubmit. trySubmit marks the dialog busy and awaits the call, then accepts on an empty
 * answer or shows the returned text as an error. m_busy is the shared guard: it blocks a second
 * submit, disables every input and makes reject ignore cancelling while a try is in flight.
 * runSignIn wraps construction, showing and later deletion into one awaitable call.
 */
#include "presentation/account/email_sign_in_dialog.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/theme_follow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

namespace {
// Hidden input shows the bullet on every platform style.
class BulletStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        // Only the password-character hint is replaced; every other hint goes to the wrapped
        // style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};
} // namespace

EmailSignInDialog::EmailSignInDialog(QWidget *parent, AccountUi::EmailSubmit trySignIn)
    : ThemedDialog(parent), m_submit(std::move(trySignIn))
{
    setObjectName(QStringLiteral("EmailSignInDialog"));
    auto *body = new QWidget(this);
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    m_email = new QLineEdit(body);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setPlaceholderText(QStringLiteral("Email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_password = new QLineEdit(body);
    m_password->setObjectName(QStringLiteral("password"));
    auto *bullet = new BulletStyle;
    // QWidget::setStyle does not take ownership, so parenting the style to the field deletes it
    // with the field.
    bullet->setParent(m_password);
    m_password->setStyle(bullet);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                    | Qt::ImhNoAutoUppercase);
    // The field sheet is built from the current theme colours inside this callback, while the
    // switch and confirm buttons use fixed palette colours set once.
    followTheme(this, [this] {
        const EchoColors &c = colors();
        const QString field
            = QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; "
                             "padding: 8px 10px; font-size: 15px; }")
                  .arg(c.background.name(), c.textPrimary.name(), c.border.name());
        m_email->setStyleSheet(field);
        m_password->setStyleSheet(field);
    });
    m_switch = new QPushButton(body);
    m_switch->setObjectName(QStringLiteral("switchMode"));
    m_switch->setFlat(true);
    m_switch->setCursor(Qt::PointingHandCursor);
    m_switch->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; font-size: 13px; text-align: left; }")
            .arg(AppColors::css(AppColors::secondary)));
    m_error = new QLabel(body);
    m_error->setObjectName(QStringLiteral("signInError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(AppColors::css(AppColors::error)));
    // Stays hidden until a try fails; switching mode hides it again.
    m_error->hide();
    v->addWidget(m_email);
    v->addWidget(m_password);
    v->addWidget(m_error);
    v->addWidget(m_switch, 0, Qt::AlignLeft);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(AppTr::t(QStringLiteral("cancel")), body);
    m_confirm = new QPushButton(body);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    for (QPushButton *b : {m_cancel, m_confirm}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    followTheme(m_cancel, [b = m_cancel] {
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 12px; font-size: 15px; }")
                             .arg(colors().textSecondary.name()));
    });
    m_confirm->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 12px; font-size: 15px; "
                       "font-weight: 600; }")
            .arg(AppColors::css(AppColors::secondary)));
    v->addLayout(buttons);
    setBodyWidget(body);

    connect(m_switch, &QPushButton::clicked, this, [this] {
        // Flips between sign-in and sign-up; the typed text is kept and only the title and button
        // labels change.
        m_signUp = !m_signUp;
        m_error->hide(); // it was about the other way
        refreshTexts();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { submit(); });
    // Return in the password field submits the same way as the confirm button.
    connect(m_password, &QLineEdit::returnPressed, this, [this] { submit(); });
    // Sets the texts for the initial sign-in mode.
    refreshTexts();
}

void EmailSignInDialog::refreshTexts()
{
    setTitle(AppTr::t(m_signUp ? QStringLiteral("createAccount") : QStringLiteral("signInEmail")));
    m_password->setPlaceholderText(AppTr::t(QStringLiteral("password")));
    m_switch->setText(AppTr::t(m_signUp ? QStringLiteral("alreadyHaveAccount") : QStringLiteral("noAccountSignUp")));
    m_confirm->setText(AppTr::t(m_signUp ? QStringLiteral("createAccount") : QStringLiteral("signIn")));
}

void EmailSignInDialog::submit()
{
    // A try is already running and its answer decides, so a second press does nothing.
    if (m_busy)
        return;
    const QString email = m_email->text().trimmed();
    // Trimmed like the e-mail, so a password of only spaces counts as empty.
    const QString password = m_password->text().trimmed();
    if (email.isEmpty() || password.isEmpty())
        return; // stays open, says nothing
    // The task runs on its own; trySubmit guards its own lifetime.
    unawaited(trySubmit(AccountUi::EmailForm{email, password, m_signUp}));
}

QCoro::Task<void> EmailSignInDialog::trySubmit(AccountUi::EmailForm form)
{
    // The dialog can be destroyed while the submit call is awaited, so every step after the
    // co_await first checks this pointer.
    QPointer<EmailSignInDialog> self(this);
    // Busy before the call starts, so no edit, mode switch, cancel or repeat can happen until it
    // answers.
    setBusy(true);
    m_error->hide();
    auto tried = m_submit(std::move(form));
    const QString error = co_await std::move(tried);
    if (!self)
        co_return;
    setBusy(false);
    // An empty answer means success and closes the dialog as accepted; any other text is the
    // reason to show.
    if (error.isEmpty()) {
        accept();
        co_return;
    }
    m_error->setText(error);
    m_error->show();
    // The typed text stays, and focus goes back to the password for a retry.
    m_password->setFocus();
}

void EmailSignInDialog::setBusy(bool busy)
{
    m_busy = busy;
    // Cancel is disabled along with the fields, and reject also refuses to close while busy.
    for (QWidget *w : std::initializer_list<QWidget *>{m_email, m_password, m_switch, m_cancel, m_confirm})
        w->setEnabled(!busy);
}

void EmailSignInDialog::reject()
{
    // Every path that calls reject, the cancel button included, is ignored while a try runs.
    if (!m_busy)
        ThemedDialog::reject();
}

QCoro::Task<void> EmailSignInDialog::runSignIn(QWidget *parent, AccountUi::EmailSubmit submit)
{
    QPointer<EmailSignInDialog> dialog = new EmailSignInDialog(parent, std::move(submit));
    // The QPointer turns null if the dialog is destroyed before run completes, for instance with
    // its parent, so deleteLater only runs on a live dialog.
    co_await dialog->run();
    if (dialog)
        dialog->deleteLater();
}

} // namespace norvel
