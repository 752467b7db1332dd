/*
 * Builds the notifications page: a header bar with Back and a title over a stacked body of four
 * views, namely spinner, error text, empty state and scrolling card list. The constructor creates
 * all four once. refresh runs right away and on every controller change. It retranslates the
 * texts, discards the previous cards and picks the view from the history's state, checking
 * loading, then error, then empty, then list. Each card's link request goes to the controller, and
 * Back pops this page from the PageNavigator found for it.
 */
#include "presentation/shared/notices/notifications_screen.h"

#include "config/notifications_collaborators.h"
#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/theme_controller.h"
#include "core/utils/log.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/busy_spinner.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/notices/notice_card.h"
#include "presentation/shared/notices/notifications_controller.h"
#include "presentation/shared/shell/page_navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace norvel {

NotificationsScreen::NotificationsScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_controller(new NotificationsController(notificationsCollaborators(container), this))
{
    setObjectName(QStringLiteral("NotificationsScreen"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 8, 12, 8);
    m_back = new QPushButton(bar);
    followTheme(m_back,
                [b = m_back] { b->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), colors().textPrimary, 20)); });
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setFixedSize(40, 40);
    m_back->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    // When no navigator is found, Back does nothing.
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (PageNavigator *nav = PageNavigator::of(this))
            nav->pop(this);
    });
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("title"));
    QFont tf = m_title->font();
    tf.setPixelSize(20);
    tf.setWeight(QFont::DemiBold);
    m_title->setFont(tf);
    SheetParts::setTextRole(m_title, &EchoColors::textPrimary);
    h->addWidget(m_back);
    h->addWidget(m_title, 1);
    v->addWidget(bar);

    m_body = new QStackedWidget(this);
    m_loading = new QWidget(m_body);
    {
        auto *l = new QVBoxLayout(m_loading);
        l->addStretch(1);
        l->addWidget(new BusySpinner(m_loading, 20, &EchoColors::textTertiary), 0, Qt::AlignCenter);
        l->addStretch(1);
    }
    m_error = SheetParts::plainLabel(QString(), m_body);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setContentsMargins(24, 0, 24, 0);
    SheetParts::setTextRole(m_error, &EchoColors::textTertiary);
    m_empty = new QWidget(m_body);
    {
        auto *e = new QVBoxLayout(m_empty);
        e->setContentsMargins(32, 0, 32, 0);
        e->addStretch(1);
        auto *icon = new QLabel(m_empty);
        icon->setAlignment(Qt::AlignCenter);
        followTheme(icon, [icon] {
            icon->setPixmap(AppIcons::pixmap(QStringLiteral("notifications_off"), colors().textTertiary, 48,
                                             icon->devicePixelRatioF()));
        });
        m_emptyText = SheetParts::plainLabel(QString(), m_empty);
        m_emptyText->setObjectName(QStringLiteral("emptyText"));
        m_emptyText->setAlignment(Qt::AlignCenter);
        SheetParts::setTextRole(m_emptyText, &EchoColors::textSecondary);
        e->addWidget(icon);
        e->addSpacing(12);
        e->addWidget(m_emptyText);
        e->addStretch(2);
    }
    auto *scroll = SheetParts::rowScroller(m_body);
    // Created without a parent; setWidget below gives it to the scroll area.
    m_listBox = new QWidget;
    m_listBox->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_listBox);
    m_listLayout->setContentsMargins(16, 8, 16, 16);
    m_listLayout->setSpacing(8);
    scroll->setWidget(m_listBox);
    // The order of these additions fixes the indices, and refresh relies on the scroll area being
    // index 3.
    m_body->addWidget(m_loading);
    m_body->addWidget(m_error);
    m_body->addWidget(m_empty);
    m_body->addWidget(scroll);
    v->addWidget(m_body, 1);

    connect(m_controller, &NotificationsController::changed, this, &NotificationsScreen::refresh);
    refresh();
}

bool NotificationsScreen::push(QWidget *context, ProviderContainer &container)
{
    PageNavigator *nav = PageNavigator::of(context);
    if (!nav) {
        logLine(QStringLiteral("[AdminNotice] no page stack to open the notifications on"));
        return false;
    }
    // The screen is created without a parent and handed straight to the navigator.
    nav->push(new NotificationsScreen(container));
    return true;
}

NotificationsScreen::View NotificationsScreen::view() const
{
    QWidget *w = m_body->currentWidget();
    if (w == m_loading)
        return View::loading;
    if (w == m_error)
        return View::error;
    if (w == m_empty)
        return View::empty;
    return View::list;
}

QList<NoticeCard *> NotificationsScreen::cards() const
{
    QList<NoticeCard *> out;
    // Only NoticeCard widgets are collected; the trailing stretch has no widget and is skipped.
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto *card = qobject_cast<NoticeCard *>(m_listLayout->itemAt(i)->widget()))
            out.append(card);
    return out;
}

void NotificationsScreen::refresh()
{
    // Rebuilt on every change of the history and of the UI language.
    m_title->setText(AppTr::t(QStringLiteral("notificationsTitle")));
    m_back->setToolTip(AppTr::t(QStringLiteral("back")));
    m_emptyText->setText(AppTr::t(QStringLiteral("notificationsEmpty")));
    const auto &state = m_controller->history();
    // Every item is taken out, the stretch included, before any view is chosen, so stale cards
    // never stay behind. Cards are hidden at once, and deleteLater defers their destruction to the
    // event loop.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Loading takes precedence over an error, and an error over any value.
    if (state.isLoading()) {
        m_body->setCurrentWidget(m_loading);
        return;
    }
    if (state.hasError()) {
        // The technical reason under the sentence reads in its own direction.
        m_error->setText(
            inOwnDirection(AppTr::t(QStringLiteral("notificationsError")) + QLatin1Char('\n') + state.errorText()));
        m_body->setCurrentWidget(m_error);
        return;
    }
    if (state.value().isEmpty()) {
        m_body->setCurrentWidget(m_empty);
        return;
    }
    const QString lang = m_controller->lang();
    // Cards follow the order of the history list; an empty list was handled above.
    for (const AdminNotice &n : state.value()) {
        auto *card = new NoticeCard(n, lang, m_listBox);
        connect(card, &NoticeCard::linkOpenRequested, m_controller, &NotificationsController::openLink);
        m_listLayout->addWidget(card);
    }
    // The stretch keeps a few cards packed at the top instead of spread over the page.
    m_listLayout->addStretch(1);
    m_body->setCurrentWidget(m_body->widget(3));
}

void NotificationsScreen::paintEvent(QPaintEvent *)
{
    // The theme colour is read on every paint, so the background follows theme changes.
    QPainter(this).fillRect(rect(), colors().background);
}

} // namespace norvel
