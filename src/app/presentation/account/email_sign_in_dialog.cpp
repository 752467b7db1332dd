#include "presentation/account/email_sign_in_dialog.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"

#include <QHBoxLayout>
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
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};
} // namespace

EmailSignInDialog::EmailSignInDialog(QWidget *parent) : ThemedDialog(parent)
{
    setObjectName(QStringLiteral("EmailSignInDialog"));
    const EchoColors &c = colors();
    auto *body = new QWidget(this);
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    const QString field
        = QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; "
                         "padding: 8px 10px; font-size: 15px; }")
              .arg(c.background.name(), c.textPrimary.name(), c.border.name());
    m_email = new QLineEdit(body);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setPlaceholderText(QStringLiteral("Email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_email->setStyleSheet(field);
    m_password = new QLineEdit(body);
    m_password->setObjectName(QStringLiteral("password"));
    auto *bullet = new BulletStyle;
    bullet->setParent(m_password);
    m_password->setStyle(bullet);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                    | Qt::ImhNoAutoUppercase);
    m_password->setStyleSheet(field);
    m_switch = new QPushButton(body);
    m_switch->setObjectName(QStringLiteral("switchMode"));
    m_switch->setFlat(true);
    m_switch->setCursor(Qt::PointingHandCursor);
    m_switch->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; font-size: 13px; text-align: left; }")
            .arg(AppColors::css(AppColors::secondary)));
    v->addWidget(m_email);
    v->addWidget(m_password);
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
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 12px; font-size: 15px; }")
            .arg(c.textSecondary.name()));
    m_confirm->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 12px; font-size: 15px; "
                       "font-weight: 600; }")
            .arg(AppColors::css(AppColors::secondary)));
    v->addLayout(buttons);
    setBodyWidget(body);

    connect(m_switch, &QPushButton::clicked, this, [this] {
        m_signUp = !m_signUp;
        refreshTexts();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { submit(); });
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
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text().trimmed();
    if (email.isEmpty() || password.isEmpty())
        return; // stays open, says nothing
    m_form = AccountUi::EmailForm{email, password, m_signUp};
    accept();
}

QCoro::Task<std::optional<AccountUi::EmailForm>> EmailSignInDialog::ask(QWidget *parent)
{
    QPointer<EmailSignInDialog> dialog = new EmailSignInDialog(parent);
    co_await dialog->run();
    if (!dialog)
        co_return std::nullopt;
    std::optional<AccountUi::EmailForm> form = dialog->m_form;
    dialog->deleteLater();
    co_return form;
}

} // namespace norvel
