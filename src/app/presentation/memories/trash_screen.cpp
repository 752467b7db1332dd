/*
 * Lays out the trash page: a top bar with Back, a centred title and Empty trash, above a stack
 * that shows either a scrolling list of TrashNoteCard or an empty-state panel. The screen serves
 * as the controller's TrashUi by supplying confirmDestructive and showSnack. It rebuilds the page
 * in refresh whenever the controller emits changed. Card clicks go straight to the controller, and
 * while it is busy refresh also disables every card and the Empty trash button.
 */
#include "presentation/memories/trash_screen.h"

#include "config/trash_collaborators.h"
#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/memories/destructive_confirm_sheet.h"
#include "presentation/memories/trash_controller.h"
#include "presentation/memories/trash_note_card.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/responsive_body.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/shell/page_navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace norvel {

TrashScreen::TrashScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_controller(new TrashController(trashCollaborators(container), *this, this))
{
    setObjectName(QStringLiteral("TrashScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The same centred column as the other pages.
    auto *column = new QWidget;
    outer->addWidget(new ResponsiveBody(column, this));
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *bar = new QWidget(column);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    followTheme(bar, [bar] {
        bar->setStyleSheet(QStringLiteral("#topBar { border-bottom: 1px solid %1; }").arg(colors().border.name()));
    });
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 8, 12, 8);
    m_back = new QPushButton(AppIcons::icon(QStringLiteral("arrow_back"), QColor::fromRgba(AppColors::secondary), 18),
                             AppTr::t(QStringLiteral("back")), bar);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setCursor(Qt::PointingHandCursor);

    m_back->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; "
                                         "font-size: 15px; text-align: left; }")
                              .arg(AppColors::css(AppColors::secondary)));
    // closeRequested is always emitted. Popping happens only when a PageNavigator is found for
    // this screen.
    connect(m_back, &QPushButton::clicked, this, [this] {
        Q_EMIT closeRequested();
        if (PageNavigator *nav = PageNavigator::of(this))
            nav->pop(this);
    });
    m_title = new QLabel(AppTr::t(QStringLiteral("trash")), bar);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont tf = m_title->font();
    tf.setPixelSize(20);
    tf.setWeight(QFont::DemiBold);
    m_title->setFont(tf);
    SheetParts::setTextRole(m_title, &EchoColors::textPrimary);
    m_emptyTrash = new QPushButton(AppTr::t(QStringLiteral("emptyTrash")), bar);
    m_emptyTrash->setObjectName(QStringLiteral("emptyTrash"));
    m_emptyTrash->setCursor(Qt::PointingHandCursor);
    m_emptyTrash->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; "
                                               "font-size: 14px; text-align: right; }"
                                               "QPushButton:disabled { color: %2; }")
                                    .arg(AppColors::css(AppColors::error), AppColors::css(AppColors::gray400)));
    connect(m_emptyTrash, &QPushButton::clicked, this, [this] { unawaited(m_controller->emptyTrash()); });
    // The spacer takes Empty trash's place when the trash is empty, so the title keeps the same
    // centre.
    m_emptySpacer = new QWidget(bar);
    // This runs after both buttons have their texts, since their size hints set the side width.
    balanceSides();
    h->addWidget(m_back);
    h->addWidget(m_title, 1);
    h->addWidget(m_emptyTrash);
    h->addWidget(m_emptySpacer);
    v->addWidget(bar);

    m_body = new QStackedWidget(column);
    auto *scroll = SheetParts::rowScroller(m_body);
    m_listBox = new QWidget;
    m_listBox->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_listBox);
    m_listLayout->setContentsMargins(16, 16, 16, 16);
    m_listLayout->setSpacing(10);
    scroll->setWidget(m_listBox);
    scroll->viewport()->setAutoFillBackground(false);
    // The stack order matters: the scroller is index 0 and the empty panel is index 1, which is
    // what refresh switches between.
    m_empty = new QWidget(m_body);
    {
        auto *e = new QVBoxLayout(m_empty);
        e->addStretch(1);
        auto *icon = new QLabel(m_empty);
        icon->setAlignment(Qt::AlignCenter);
        followTheme(icon, [icon] {
            icon->setPixmap(
                AppIcons::pixmap(QStringLiteral("trash"), colors().textMuted, 56, icon->devicePixelRatioF()));
        });
        auto *t = new QLabel(AppTr::t(QStringLiteral("trashEmpty")), m_empty);
        t->setObjectName(QStringLiteral("emptyTitle"));
        t->setAlignment(Qt::AlignCenter);
        QFont f = t->font();
        f.setPixelSize(20);
        f.setWeight(QFont::DemiBold);
        t->setFont(f);
        SheetParts::setTextRole(t, &EchoColors::textPrimary);
        auto *d = new QLabel(AppTr::t(QStringLiteral("trashEmptyDesc")), m_empty);
        d->setAlignment(Qt::AlignCenter);
        SheetParts::setTextRole(d, &EchoColors::textSecondary);
        e->addWidget(icon);
        e->addWidget(t);
        e->addWidget(d);
        e->addStretch(2);
    }
    m_body->addWidget(scroll);
    m_body->addWidget(m_empty);
    v->addWidget(m_body, 1);

    connect(m_controller, &TrashController::changed, this, &TrashScreen::refresh);
    refresh();
}

void TrashScreen::balanceSides()
{
    // Both sides as wide as the wider of Back and Empty trash, so the title stays centred and neither
    // text is cut in a language where it runs long.
    const int side = std::max({70, m_back->sizeHint().width(), m_emptyTrash->sizeHint().width()});
    for (QWidget *w : {static_cast<QWidget *>(m_back), static_cast<QWidget *>(m_emptyTrash), m_emptySpacer})
        w->setFixedWidth(side);
}

QList<TrashNoteCard *> TrashScreen::cards() const
{
    QList<TrashNoteCard *> out;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto *card = qobject_cast<TrashNoteCard *>(m_listLayout->itemAt(i)->widget()))
            out.append(card);
    return out;
}

bool TrashScreen::showsEmptyState() const
{
    return m_body->currentWidget() == m_empty;
}

void TrashScreen::refresh()
{
    const QList<MeetingNote> trashed = m_controller->trashed();
    const bool busy = m_controller->busy();
    // Every change rebuilds every card from the current trash list. The old trailing stretch is
    // freed along with them.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hiding the card at once keeps it from showing until its deferred deletion.
            w->hide();
            w->deleteLater(); // later: its button may be the one being clicked
        }
        delete item;
    }
    for (const MeetingNote &n : trashed) {
        auto *card = new TrashNoteCard(n, m_listBox);
        card->setActionsEnabled(!busy);
        // Each handler captures its note by value, so it still refers to the right note after
        // later rebuilds.
        card->onRestore = [this, n] { m_controller->restore(n); };
        card->onDelete = [this, n] { unawaited(m_controller->deletePermanently(n)); };
        m_listLayout->addWidget(card);
    }
    // The stretch keeps the cards packed at the top of the list.
    m_listLayout->addStretch(1);
    // Either Empty trash or its same-width spacer is visible, never both.
    m_emptyTrash->setVisible(!trashed.isEmpty());
    m_emptySpacer->setVisible(trashed.isEmpty());
    m_emptyTrash->setEnabled(!busy);
    // Index 1 is the empty panel and index 0 is the list, in the order they were added.
    m_body->setCurrentIndex(trashed.isEmpty() ? 1 : 0);
}

QCoro::Task<bool> TrashScreen::confirmDestructive(QString title, QString line)
{
    auto asking = DestructiveConfirmSheet::ask(this, title, line);
    // The answer of the confirmation sheet is passed through unchanged to the awaiting controller.
    co_return co_await std::move(asking);
}

void TrashScreen::showSnack(const QString &text)
{
    SnackBar::show(this, text, SnackBar::defaultDurationMs);
}

void TrashScreen::paintEvent(QPaintEvent *)
{
    // The background is read from the theme on every paint, so a theme switch shows on the next
    // repaint.
    QPainter(this).fillRect(rect(), colors().background);
}

} // namespace norvel
