/*
 * Lays out one notice as a framed card. The header row holds the severity pill, an Archived badge
 * when the status is "archived", and the age of the publication. The title and body follow in the
 * requested language, then a link button when the notice has an action URL. The badge, age and
 * link are created only when present, so their accessors may return null. A click on the link only
 * re-emits linkOpenRequested; the card opens nothing itself.
 */
#include "presentation/shared/notices/notice_card.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/notices/notice_link_button.h"
#include "presentation/shared/notices/severity_pill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace norvel {

NoticeCard::NoticeCard(const AdminNotice &notice, const QString &lang, QWidget *parent)
    : QFrame(parent), m_notice(notice)
{
    setObjectName(QStringLiteral("NoticeCard"));
    followTheme(this, [this] {
        // The ID selector styles only the frame itself, so the child labels do not inherit its
        // background and border.
        setStyleSheet(QStringLiteral("#NoticeCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                          .arg(colors().surface.name(), colors().border.name()));
    });
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new SeverityPill(notice.severity, this));
    if (notice.status == QLatin1String("archived")) {
        m_archived = new QLabel(AppTr::t(QStringLiteral("notificationsArchived")), this);
        m_archived->setObjectName(QStringLiteral("archived"));
        followTheme(m_archived, [l = m_archived] {
            l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; "
                                            "padding: 2px 8px; font-size: 11px; }")
                                 .arg(colors().textTertiary.name(), colors().border.name()));
        });
        head->addWidget(m_archived);
    }
    head->addStretch(1);
    if (notice.publishedAt) {
        // The age is computed once, against the clock at construction, and is not refreshed while
        // the card stays on screen.
        m_published = new QLabel(formatPublished(*notice.publishedAt, Clock::nowUs()), this);
        m_published->setObjectName(QStringLiteral("published"));
        SheetParts::setTextRole(m_published, &EchoColors::textTertiary);
        head->addWidget(m_published);
    }
    v->addLayout(head);

    m_title = SheetParts::plainLabel(notice.titleFor(lang), this);
    m_title->setObjectName(QStringLiteral("title"));
    QFont tf = m_title->font();
    tf.setPixelSize(17);
    tf.setBold(true);
    m_title->setFont(tf);
    SheetParts::setTextRole(m_title, &EchoColors::textPrimary);
    v->addWidget(m_title);

    m_body = SheetParts::plainLabel(notice.bodyFor(lang), this);
    m_body->setObjectName(QStringLiteral("body"));
    QFont bf = m_body->font();
    bf.setPixelSize(15);
    m_body->setFont(bf);
    SheetParts::setTextRole(m_body, &EchoColors::textSecondary);
    v->addWidget(m_body);

    if (notice.actionUrl) {
        m_link = new NoticeLinkButton(*notice.actionUrl, this);
        connect(m_link, &NoticeLinkButton::openRequested, this, &NoticeCard::linkOpenRequested);
        // AlignAbsolute keeps the button on the left even in right-to-left layouts.
        v->addWidget(m_link, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    }
}

QString NoticeCard::formatPublished(const DateTime &t, qint64 nowUs)
{
    // d is in microseconds, so dividing by 60,000,000 gives whole minutes.
    const qint64 d = nowUs - t.toEpochUs();
    const qint64 minutes = d / (60LL * 1000000);
    // Example: 90 minutes gives hours 1 and "1h"; 47 hours gives days 1 and "1d"; 7 days or more
    // falls through to the date.
    if (minutes < 60)
        return QString::number(minutes) + QLatin1Char('m');
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QLatin1Char('h');
    const qint64 days = hours / 24;
    if (days < 7)
        return QString::number(days) + QLatin1Char('d');
    // The date is printed from t's own year, month and day, zero-padded to 4, 2 and 2 digits.
    return QStringLiteral("%1-%2-%3")
        .arg(t.year(), 4, 10, QLatin1Char('0'))
        .arg(t.month(), 2, 10, QLatin1Char('0'))
        .arg(t.day(), 2, 10, QLatin1Char('0'));
}

} // namespace norvel
