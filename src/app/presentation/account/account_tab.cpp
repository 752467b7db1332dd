/*
 * Builds the account card and the usage card, and keeps them in step with the controller's account
 * state. The constructor lays out the widgets once. refresh() then sets every text, visibility,
 * enabled state and style from the controller, and runs again on each account or theme change and
 * on setSigningOut. Button clicks leave the tab only as signals. Avatar pictures load
 * asynchronously through loadAvatar, which stores the image and calls refresh() again, so the
 * placeholder shows until a picture arrives.
 */
#include "presentation/account/account_tab.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/account/account_controller.h"
#include "presentation/account/account_style.h"
#include "presentation/account/usage_card.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/busy_spinner.h"
#include "presentation/shared/kit/wrapping_label.h"
#include "services/avatar_loader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

namespace {
// Avatar side in logical pixels, shared by both avatar pixmaps and the avatar label's fixed size.
constexpr int kAvatar = 48;

// A surface card with a border, for the account row.
class Card : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { AccountStyle::paintCard(this, colors().border); }
};

QPixmap placeholder(qreal dpr)
{
    // The backing store is kAvatar times the device pixel ratio, so at a ratio of 2 the pixmap
    // holds 96×96 pixels but lays out as 48×48.
    QPixmap pm(QSize(kAvatar, kAvatar) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = QColor::fromRgba(AppColors::secondary);
    tint.setAlphaF(0.15f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(0, 0, kAvatar, kAvatar), 12, 12);
    // A 24 px icon offset by 12 sits centred in the 48 px square: 12 + 24 + 12 = 48.
    p.drawPixmap(12, 12, AppIcons::pixmap(QStringLiteral("person"), QColor::fromRgba(AppColors::secondary), 24, dpr));
    return pm;
}

QPixmap roundPicture(const QImage &image, qreal dpr)
{
    QPixmap pm(QSize(kAvatar, kAvatar) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, kAvatar, kAvatar));
    // Clipping to the circle turns the image, which is stretched over the whole square, into a
    // round avatar; a non-square image is scaled to fit, not cropped.
    p.setClipPath(circle);
    p.drawImage(QRectF(0, 0, kAvatar, kAvatar), image);
    return pm;
}
} // namespace

AccountTab::AccountTab(AccountController &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("AccountTab"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 8, 0, 16);
    v->setSpacing(12);
    m_header = new QLabel(this);
    m_header->setTextFormat(Qt::PlainText);
    v->addWidget(m_header);

    m_card = new Card(this);
    auto *cv = new QVBoxLayout(m_card);
    cv->setContentsMargins(16, 16, 16, 16);
    cv->setSpacing(14);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_avatar = new QLabel(m_card);
    m_avatar->setFixedSize(kAvatar, kAvatar);
    row->addWidget(m_avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Wrapped, even inside a long address, so the card's buttons stay inside a narrow window.
    m_name = new WrappingLabel(m_card);
    m_name->setObjectName(QStringLiteral("accountName"));
    m_email = new WrappingLabel(m_card);
    m_email->setObjectName(QStringLiteral("accountEmail"));
    for (QLabel *l : {m_name, m_email})
        l->setTextFormat(Qt::PlainText);
    texts->addWidget(m_name);
    texts->addWidget(m_email);
    row->addLayout(texts, 1);
    m_signIn = new QPushButton(m_card);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    m_signIn->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_signIn);
    m_sync = new QPushButton(m_card);
    m_sync->setObjectName(QStringLiteral("accountSync"));
    m_sync->setCursor(Qt::PointingHandCursor);
    m_sync->setFixedSize(40, 40);
    m_sync->setIconSize(QSize(22, 22));
    // Parented to the button rather than placed in the layout; at 20 px inside the 40 px button,
    // moving it to (10, 10) centres it.
    m_syncSpinner = new BusySpinner(m_sync, 20, QColor::fromRgba(AppColors::secondary));
    m_syncSpinner->move(10, 10);
    m_syncSpinner->hide();
    row->addWidget(m_sync);
    cv->addLayout(row);
    m_signOut = new QPushButton(m_card);
    m_signOut->setObjectName(QStringLiteral("signOut"));
    m_signOut->setCursor(Qt::PointingHandCursor);
    m_signOut->setMinimumHeight(40);
    cv->addWidget(m_signOut);
    v->addWidget(m_card);

    m_usage = new UsageCard(this);
    v->addWidget(m_usage);
    v->addStretch(1);

    connect(m_signIn, &QPushButton::clicked, this, &AccountTab::signInRequested);
    connect(m_signOut, &QPushButton::clicked, this, &AccountTab::signOutRequested);
    connect(m_sync, &QPushButton::clicked, this, &AccountTab::syncRequested);

    // One handler serves both account and theme changes, since refresh() also reapplies every
    // colour.
    const auto again = [this] { refresh(); };
    controller.watchAccount();
    connect(&controller, &AccountController::accountChanged, this, again);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, again);
    // Initial fill from the controller's current state.
    refresh();
}

void AccountTab::setSigningOut(bool signingOut)
{
    m_signingOut = signingOut;
    refresh();
}

void AccountTab::refresh()
{
    const EchoColors &c = colors();
    const bool signedIn = m_controller.signedIn();
    const bool syncing = m_controller.syncing();
    m_header->setText(AppTr::t(QStringLiteral("account")));
    AccountStyle::setLook(m_header, 13, QFont::DemiBold, c.textTertiary);

    if (!signedIn) {
        // Forgetting the URL means a later sign-in with the same photo starts a fresh load in the
        // else branch.
        m_avatarUrl.clear();
        m_avatarImage = QImage();
        m_avatar->setPixmap(placeholder(devicePixelRatioF()));
        m_name->setText(AppTr::t(QStringLiteral("guestUser")));
        m_email->setText(AppTr::t(QStringLiteral("signInToSync")));
        m_email->show();
    } else {
        const QString name = m_controller.displayName();
        // A blank display name falls back to a generic label.
        m_name->setText(name.isEmpty() ? AppTr::t(QStringLiteral("user")) : name);
        const std::optional<QString> email = m_controller.email();
        m_email->setText(email.value_or(QString()));
        // Hidden when the controller has no address or an empty one, so the name stands alone.
        m_email->setVisible(email && !email->isEmpty());
        const QString url = m_controller.photoUrl();
        // Only a changed URL drops the cached image and starts a load; an unchanged one reuses
        // m_avatarImage, and an empty one leaves the placeholder.
        if (url != m_avatarUrl) {
            m_avatarUrl = url;
            m_avatarImage = QImage();
            if (!url.isEmpty())
                loadAvatar(url);
        }
        // The placeholder shows until a load finishes, and also if it fails.
        m_avatar->setPixmap(m_avatarImage.isNull() ? placeholder(devicePixelRatioF())
                                                   : roundPicture(m_avatarImage, devicePixelRatioF()));
    }
    AccountStyle::setLook(m_name, 16, QFont::DemiBold, c.textPrimary);
    AccountStyle::setLook(m_email, 13, QFont::Normal, c.textSecondary);

    m_signIn->setVisible(!signedIn);
    m_signIn->setText(AppTr::t(QStringLiteral("signIn")));
    m_signIn->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 10px; "
                       "padding: 6px 14px; font-size: 14px; font-weight: 600; background: transparent; }")
            .arg(AppColors::css(AppColors::secondary)));
    m_sync->setVisible(signedIn);
    m_sync->setEnabled(!syncing);
    // While syncing, the icon is removed so only the spinner shows in the disabled button.
    m_sync->setIcon(syncing ? QIcon()
                            : AppIcons::icon(QStringLiteral("sync"), QColor::fromRgba(AppColors::secondary), 22));
    m_sync->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 20px; }")
                              .arg(AppColors::cssRgba(AppColors::secondary, 0.12)));
    m_syncSpinner->setVisible(signedIn && syncing);
    m_signOut->setVisible(signedIn);
    m_signOut->setText(AppTr::t(QStringLiteral("signOut")));
    // No sign-out while a sync runs or a sign-out is under way.
    m_signOut->setEnabled(!syncing && !m_signingOut);
    m_signOut->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 10px; "
                                            "font-size: 15px; font-weight: 600; background: transparent; } "
                                            "QPushButton:disabled { color: %2; border-color: %2; }")
                                 .arg(AppColors::css(AppColors::error), AppColors::cssRgba(AppColors::error, 0.4)));
    // Usage is pushed on every refresh, including theme changes, not only on account changes.
    m_usage->setUsage(m_controller.monthlyUsage());
}

void AccountTab::loadAvatar(const QString &url)
{
    // The coroutine can outlive the tab, so it captures a QPointer and the URL by value rather
    // than this.
    QPointer<AccountTab> self(this);
    unawaited([](QPointer<AccountTab> self, QString url) -> QCoro::Task<void> {
        const std::optional<QImage> image = co_await AvatarLoader::load(QUrl(url));
        // Drops the result if the tab is gone, the load gave nothing, or the photo URL changed
        // while loading, so a slower stale load cannot overwrite a newer picture.
        if (!self || !image || self->m_avatarUrl != url)
            co_return;
        self->m_avatarImage = *image;
        // Re-running refresh() with an unchanged URL starts no new load and paints the round
        // picture.
        self->refresh();
    }(self, url));
}

} // namespace norvel
