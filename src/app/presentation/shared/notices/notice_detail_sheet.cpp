/*
 * Builds the scrollable detail view of one notice inside a bottom sheet; open() shows it. The
 * column shows the severity, the local publication time, the title, the body and an optional link
 * whose taps go to actions.openLink. A critical notice gets only an Acknowledge button; other
 * notices get Cancel, which closes without recording anything, and Dismiss. Both main buttons run
 * dismissAndClose, which records the dismissal through actions.dismiss and then closes the
 * enclosing sheet. BottomSheet does not paint the panel; paintEvent draws this widget's own
 * rounded surface.
 */
#include "presentation/shared/notices/notice_detail_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/notices/notice_link_button.h"
#include "presentation/shared/notices/notice_palette.h"
#include "presentation/shared/notices/severity_pill.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace norvel {

NoticeDetailSheet::NoticeDetailSheet(NoticeActions actions, AdminNotice notice, const QString &lang, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)), m_notice(std::move(notice))
{
    setObjectName(QStringLiteral("NoticeDetailSheet"));
    // The severity's palette supplies the main button's background colour.
    const NoticePalette pal = NoticePalette::of(m_notice.severity);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = SheetParts::rowScroller(this);
    outer->addWidget(scroll);
    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(20, 10, 20, 20);
    v->setSpacing(12);
    // The drag handle sits inside the scrolled column, so it scrolls away with the content.
    SheetParts::addDragHandle(v, column, &EchoColors::border, 36);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new SeverityPill(m_notice.severity, column));
    if (m_notice.publishedAt) {
        m_published = SheetParts::plainLabel(publishedText(*m_notice.publishedAt), column);
        m_published->setObjectName(QStringLiteral("published"));
        // Kept on one line so the time stays beside the severity pill.
        m_published->setWordWrap(false);
        SheetParts::setTextRole(m_published, &EchoColors::textTertiary);
        head->addWidget(m_published);
    }
    head->addStretch(1);
    v->addLayout(head);

    m_title = SheetParts::plainLabel(m_notice.titleFor(lang), column);
    m_title->setObjectName(QStringLiteral("title"));
    QFont tf = m_title->font();
    tf.setPixelSize(20);
    tf.setBold(true);
    m_title->setFont(tf);
    SheetParts::setTextRole(m_title, &EchoColors::textPrimary);
    v->addWidget(m_title);

    m_body = SheetParts::plainLabel(m_notice.bodyFor(lang), column);
    m_body->setObjectName(QStringLiteral("body"));
    QFont bf = m_body->font();
    bf.setPixelSize(17);
    m_body->setFont(bf);
    SheetParts::setTextRole(m_body, &EchoColors::textSecondary);
    v->addWidget(m_body);

    if (m_notice.actionUrl) {
        m_link = new NoticeLinkButton(*m_notice.actionUrl, column);
        connect(m_link, &NoticeLinkButton::openRequested, this,
                [this](const QString &url) { m_actions.openLink(url); });
        v->addWidget(m_link, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    }

    auto *buttons = new QHBoxLayout;
    // A critical notice cannot be closed without acknowledging it: it gets no Cancel button, and
    // its main button reads Acknowledge with a check icon.
    const bool critical = m_notice.severity == AdminNoticeSeverity::critical;
    if (!critical) {
        m_cancel = new QPushButton(AppTr::t(QStringLiteral("cancel")), column);
        m_cancel->setObjectName(QStringLiteral("cancel"));
        m_cancel->setCursor(Qt::PointingHandCursor);
        followTheme(m_cancel, [b = m_cancel] {
            b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; "
                                            "padding: 8px 12px; font-size: 15px; }")
                                 .arg(colors().textSecondary.name()));
        });
        // The isClosing check avoids closing a sheet twice when Cancel is tapped while the sheet
        // is already closing.
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            if (BottomSheet *sheet = BottomSheet::of(this); sheet && !sheet->isClosing())
                sheet->close();
        });
        buttons->addWidget(m_cancel);
    }
    buttons->addStretch(1);
    m_main = new QPushButton(AppIcons::icon(critical ? QStringLiteral("check") : QStringLiteral("close"),
                                            QColor::fromRgba(AppColors::white), 18),
                             AppTr::t(critical ? QStringLiteral("acknowledge") : QStringLiteral("dismiss")), column);
    m_main->setObjectName(critical ? QStringLiteral("acknowledge") : QStringLiteral("dismiss"));
    m_main->setCursor(Qt::PointingHandCursor);
    m_main->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 10px; "
                                         "padding: 9px 16px; font-size: 15px; font-weight: 600; }")
                              .arg(AppColors::css(AppColors::white), pal.foreground.name()));
    // The coroutine is started and left to run; dismissAndClose guards itself against the sheet
    // being deleted.
    connect(m_main, &QPushButton::clicked, this, [this] { unawaited(dismissAndClose()); });
    buttons->addWidget(m_main);
    v->addLayout(buttons);
    v->addStretch(1);
    scroll->setWidget(column);
}

QString NoticeDetailSheet::publishedText(const DateTime &t)
{
    // Keeps the first 16 characters of the local ISO text and replaces T with a space; for text of
    // the form YYYY-MM-DDTHH:MM:SS this leaves the date and the time to the minute.
    return t.toLocal().toIsoString().left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
}

QCoro::Task<void> NoticeDetailSheet::open(QWidget *context, NoticeActions actions, AdminNotice notice, QString lang)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    // paintPanel is off because this widget's paintEvent paints the panel.
    options.paintPanel = false;
    options.initialExtent = 0.5;
    options.minExtent = 0.3;
    options.maxExtent = 0.9;
    auto showing
        = BottomSheet::show(context, new NoticeDetailSheet(std::move(actions), std::move(notice), lang), options);
    co_await std::move(showing);
}

QCoro::Task<void> NoticeDetailSheet::dismissAndClose()
{
    // this may be destroyed while dismiss runs; the QPointer taken before the await tells whether
    // it is still alive.
    QPointer<NoticeDetailSheet> self(this);
    // Disabled before the await so repeated taps cannot record the dismissal twice. It is not
    // enabled again, because the sheet is about to close.
    m_main->setEnabled(false);
    // A warning dismissed here is not asked about again: the sheet was the question.
    auto dismissing = m_actions.dismiss(m_notice.id);
    co_await std::move(dismissing);
    if (!self)
        co_return;
    if (BottomSheet *sheet = BottomSheet::of(self); sheet && !sheet->isClosing())
        sheet->close();
}

void NoticeDetailSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The rectangle extends 20 pixels below the bottom edge, so only the top corners show as
    // rounded and the bottom edge stays square.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 20), 20, 20);
    p.fillPath(path, colors().surface);
}

} // namespace norvel
