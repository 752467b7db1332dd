/*
 * Shows the cloud-sync status card: an on/off icon, a title, a status line with the time since the
 * last sync, an optional message, a success or error mark and a "Sync Now" button. setState is the
 * single place that writes all of this. It stores its arguments so the theme-change handler can
 * replay the same call with fresh colours. While sync is off the whole card acts as a switch and
 * emits toggleRequested on a press. The button emits syncRequested and is held only during a
 * running sync, when a spinner child is shown over it.
 */
#include "presentation/account/cloud_sync_card.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "presentation/account/account_style.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/busy_spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

CloudSyncCard::CloudSyncCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CloudSyncCard"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    m_icon = new QLabel(this);
    head->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("syncStatus"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("syncMessage"));
    m_message->setWordWrap(true);
    for (QLabel *l : {m_title, m_status, m_message})
        l->setTextFormat(Qt::PlainText);
    texts->addWidget(m_title);
    texts->addWidget(m_status);
    texts->addWidget(m_message);
    head->addLayout(texts, 1);
    m_mark = new QLabel(this);
    m_mark->setObjectName(QStringLiteral("syncMark"));
    head->addWidget(m_mark);
    v->addLayout(head);

    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("syncNow"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setMinimumHeight(40);
    // The spinner is a child of the button, so it is positioned in button coordinates and stays
    // hidden until a sync runs.
    m_spinner = new BusySpinner(m_button, 16, &EchoColors::textTertiary);
    m_spinner->hide();
    v->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &CloudSyncCard::syncRequested);
    // Colours are read from colors() inside setState, so a theme change replays the last state to
    // repaint every label and icon.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this,
            [this] { setState(m_state, m_lastSync, m_enabled, m_messageText); });
    // Initial look: idle, never synced, sync off, no message.
    setState(SyncState::idle, std::nullopt, false);
}

QString CloudSyncCard::lastSyncLabel(const std::optional<DateTime> &lastSync, const DateTime &now)
{
    // No timestamp at all gives the never-synced text, whatever now is.
    if (!lastSync)
        return AppTr::t(QStringLiteral("neverSynced"));
    const qint64 us = now.toEpochUs() - lastSync->toEpochUs();
    // Whole minutes, truncated: 119 seconds counts as 1 minute.
    const qint64 minutes = us / (60LL * 1000000LL);
    const qint64 hours = minutes / 60;
    // A lastSync later than now gives negative minutes, which also land here as just now.
    if (minutes < 1)
        return AppTr::t(QStringLiteral("justNow"));
    if (minutes < 60)
        return QString::number(minutes) + AppTr::t(QStringLiteral("minutesAgo"));
    // Days start at 24 hours and are truncated too: 47 hours gives 1 day, while 23 hours 59
    // minutes stays as 23 hours.
    if (hours > 23)
        return QString::number(hours / 24) + AppTr::t(QStringLiteral("daysAgo"));
    // Example: 90 minutes ago gives minutes 90 and hours 1, so "1" followed by the hours-ago text.
    return QString::number(hours) + AppTr::t(QStringLiteral("hoursAgo"));
}

void CloudSyncCard::setState(SyncState state, std::optional<DateTime> lastSync, bool enabled,
                             std::optional<QString> message)
{
    const EchoColors &c = colors();
    m_state = state;
    m_lastSync = lastSync;
    m_enabled = enabled;
    m_messageText = message;
    // Off, the card itself takes taps (see mousePressEvent), so it shows the pointing hand; on,
    // only the button does.
    setCursor(enabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    m_icon->setPixmap(AppIcons::pixmap(enabled ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off"),
                                       enabled ? QColor::fromRgba(AppColors::secondary) : c.textTertiary, 24,
                                       devicePixelRatioF()));
    m_title->setText(AppTr::t(QStringLiteral("cloudSyncTitle")));
    AccountStyle::setLook(m_title, 16, QFont::DemiBold, c.textPrimary);
    // The relative time is computed against the clock at this call. It is only refreshed when
    // setState runs again, for instance on a theme change.
    m_status->setText(enabled ? AppTr::t(QStringLiteral("lastSyncLabel")) + QStringLiteral(": ")
                              + lastSyncLabel(lastSync, DateTime::nowLocal())
                              : AppTr::t(QStringLiteral("disabledTapToEnable")));
    AccountStyle::setLook(m_status, 13, QFont::Normal, c.textTertiary);
    m_message->setText(message.value_or(QString()));
    // The label is hidden rather than left empty, so no blank line takes space under the status
    // when there is no message.
    m_message->setVisible(message.has_value());
    AccountStyle::setLook(m_message, 13, QFont::Normal,
                          state == SyncState::error ? QColor::fromRgba(AppColors::error) : c.textSecondary);
    if (state == SyncState::success)
        m_mark->setPixmap(AppIcons::pixmap(QStringLiteral("check_circle"), QColor::fromRgba(AppColors::green500), 20,
                                           devicePixelRatioF()));
    else if (state == SyncState::error)
        m_mark->setPixmap(
            AppIcons::pixmap(QStringLiteral("error"), QColor::fromRgba(AppColors::error), 20, devicePixelRatioF()));
    else
        m_mark->clear();
    // The dynamic property names the mark now shown, and is empty when the mark label is cleared.
    m_mark->setProperty("mark", state == SyncState::success ? "success" : state == SyncState::error ? "error" : "");

    // Only a running sync holds the button: the cap refuses the upload inside the sync, which still
    // fetches and says what it left behind.
    const bool syncing = state == SyncState::syncing;
    m_button->setEnabled(!syncing);
    m_spinner->setVisible(syncing);
    if (syncing) {
        m_button->setText(AppTr::t(QStringLiteral("syncing")));
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        // A transparent icon of the spinner's 16 px size takes the upload icon's place, so only
        // the spinner shows in the icon area.
        m_button->setIcon(QIcon(blank));
        // Centre minus 60 px puts the spinner to the left of the centred text. Both coordinates
        // are clamped at 0, so a narrow or not yet laid out button never pushes it off the left or
        // top edge.
        m_spinner->move(std::max(0, m_button->width() / 2 - 60), std::max(0, (m_button->height() - 16) / 2));
    } else {
        m_button->setText(AppTr::t(QStringLiteral("syncNow")));
        m_button->setIcon(AppIcons::icon(QStringLiteral("upload"), QColor::fromRgba(AppColors::secondary), 18));
    }
    // The syncing sheet uses a fainter background and tertiary text. The other sheet uses bold
    // secondary text and adds a paler colour for the disabled state.
    m_button->setStyleSheet(syncing ? QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                                     "border-radius: 10px; font-size: 15px; }")
                                          .arg(AppColors::cssRgba(AppColors::secondary, 0.06), c.textTertiary.name())
                                    : QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                                     "border-radius: 10px; font-size: 15px; font-weight: 600; } "
                                                     "QPushButton:disabled { color: %3; }")
                                          .arg(AppColors::cssRgba(AppColors::secondary, 0.14),
                                               AppColors::css(AppColors::secondary),
                                               AppColors::cssRgba(AppColors::secondary, 0.4)));
    update();
}

void CloudSyncCard::paintEvent(QPaintEvent *)
{
    QColor border = QColor::fromRgba(AppColors::secondary);
    // The card border is the secondary colour at 30% opacity, whatever the sync state.
    border.setAlphaF(0.3f);
    AccountStyle::paintCard(this, border);
}

void CloudSyncCard::mousePressEvent(QMouseEvent *e)
{
    // Off: the card is the switch; on: it takes no taps (only its button does).
    if (!m_enabled)
        Q_EMIT toggleRequested();
    // Passed on to the base class in both cases, so default press handling still runs.
    QWidget::mousePressEvent(e);
}

} // namespace norvel
