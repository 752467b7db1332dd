/*
 * Builds the sign-in bottom sheet and turns the user's pick into an optional sign-in way. choose
 * shows a fresh sheet through BottomSheet::show and awaits its result. Each way button closes its
 * enclosing sheet with the way's enum value as an int. The guest button closes with an invalid
 * QVariant, which choose maps to no way, as it does for any other invalid result. Google and Apple
 * are hidden according to the offer.
 */
#include "presentation/account/sign_in_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

namespace {
// iconColor: a fixed colour, or none for the theme role iconRole.
QPushButton *wayButton(const QString &icon, std::optional<QRgb> iconColor, ColorRole iconRole, const QString &label,
                       QWidget *parent)
{
    // Builds one way button, a 48px-high bordered row with a 20px icon and left-aligned label.
    auto *b = new QPushButton(label, parent);
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(48);
    // The icon and stylesheet are built inside the lambda handed to followTheme, so they are
    // computed from colors() rather than fixed once here.
    followTheme(b, [b, icon, iconColor, iconRole] {
        const EchoColors &c = colors();
        // A fixed colour wins. Otherwise the member pointer selects a role from the current
        // palette, so iconRole must be non-null whenever iconColor is empty.
        b->setIcon(AppIcons::icon(icon, iconColor ? QColor::fromRgba(*iconColor) : c.*iconRole, 20));
        b->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 0 16px; background: %1; color: %2; "
                           "border: 1px solid %3; border-radius: 12px; font-size: 15px; font-weight: 500; }")
                .arg(c.surface.name(), c.textPrimary.name(), c.border.name()));
    });
    return b;
}
} // namespace

SignInSheet::SignInSheet(AccountUi::SignInOffer offer, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SignInSheet"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 12, 20, 20);
    v->setSpacing(10);
    SheetParts::addDragHandle(v, this, &EchoColors::border);
    auto *title = SheetParts::titleLabel(AppTr::t(QStringLiteral("signInTitle")), this, 1.3);
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);
    auto *sub = SheetParts::plainLabel(AppTr::t(QStringLiteral("signInSubtitle")), this);
    sub->setAlignment(Qt::AlignHCenter);
    SheetParts::setTextRole(sub, &EchoColors::textSecondary);
    v->addWidget(sub);
    v->addSpacing(8);
    // Google passes a null role; that is only allowed because a fixed colour is given.
    m_google = wayButton(QStringLiteral("globe"), AppColors::googleBlue, nullptr,
                         AppTr::t(QStringLiteral("continueWithGoogle")), this);
    m_apple = wayButton(QStringLiteral("apple"), std::nullopt, &EchoColors::textPrimary,
                        AppTr::t(QStringLiteral("continueWithApple")), this);
    m_email = wayButton(QStringLiteral("mail"), std::nullopt, &EchoColors::textSecondary,
                        AppTr::t(QStringLiteral("continueWithEmail")), this);
    m_guest = new QPushButton(AppTr::t(QStringLiteral("continueAsGuest")), this);
    m_guest->setFlat(true);
    m_guest->setCursor(Qt::PointingHandCursor);
    followTheme(m_guest, [b = m_guest] {
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 14px; padding: 8px; }")
                             .arg(colors().textTertiary.name()));
    });
    for (QPushButton *b : {m_google, m_apple, m_email})
        v->addWidget(b);
    // Google and Apple are hidden rather than left uncreated, so button() always returns a live
    // button.
    m_google->setVisible(offer.google);
    m_apple->setVisible(offer.apple);
    // The guest button is centred at its natural width instead of spanning the sheet.
    v->addWidget(m_guest, 0, Qt::AlignHCenter);

    // closeWith does nothing when the sheet is not inside a BottomSheet or that sheet is already
    // closing, so a second tap cannot close it twice.
    const auto closeWith = [this](const QVariant &result) {
        if (BottomSheet *sheet = BottomSheet::of(this); sheet && !sheet->isClosing())
            sheet->close(result);
    };
    // The way travels as a plain int inside the QVariant, and choose converts it back to the enum.
    connect(m_google, &QPushButton::clicked, this, [closeWith] { closeWith(int(AccountUi::SignInWay::google)); });
    connect(m_apple, &QPushButton::clicked, this, [closeWith] { closeWith(int(AccountUi::SignInWay::apple)); });
    connect(m_email, &QPushButton::clicked, this, [closeWith] { closeWith(int(AccountUi::SignInWay::email)); });
    // An invalid QVariant is the guest answer, which choose reports as no way.
    connect(m_guest, &QPushButton::clicked, this, [closeWith] { closeWith(QVariant()); });
}

QPushButton *SignInSheet::button(AccountUi::SignInWay way) const
{
    // The email case breaks out of the switch and shares the final return.
    switch (way) {
    case AccountUi::SignInWay::google:
        return m_google;
    case AccountUi::SignInWay::apple:
        return m_apple;
    case AccountUi::SignInWay::email:
        break;
    }
    return m_email;
}

QCoro::Task<std::optional<AccountUi::SignInWay>> SignInSheet::choose(QWidget *context, AccountUi::SignInOffer offer)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    // scrollControlled is set on the options for this sheet.
    const QVariant result = co_await BottomSheet::show(context, new SignInSheet(offer), options);
    // Any invalid result becomes nullopt. A valid one is read back as the int that closeWith
    // stored.
    if (!result.isValid())
        co_return std::nullopt;
    co_return AccountUi::SignInWay(result.toInt());
}

} // namespace norvel
