#include "presentation/memories/trash_note_card.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "core/utils/relative_time.h"
#include "presentation/shared/app_icons.h"
#include "presentation/shared/surface_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

namespace {

QLabel *plain(const QString &text, const QColor &color, int px, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(px);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

QPushButton *action(const QString &icon, const QString &text, QRgb color, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(AppIcons::icon(icon, QColor::fromRgba(color), 18), text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    QColor tint = QColor::fromRgba(color);
    tint.setAlphaF(0.12f);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; "
                                    "padding: 8px; font-size: 14px; font-weight: 600; }"
                                    "QPushButton:disabled { color: #9CA3AF; }")
                         .arg(tint.name(QColor::HexArgb), QColor::fromRgba(color).name()));
    return b;
}

} // namespace

TrashNoteCard::TrashNoteCard(const MeetingNote &note, QWidget *parent) : QWidget(parent), m_note(note)
{
    setObjectName(QStringLiteral("TrashNoteCard"));
    const EchoColors &c = colors();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);
    auto *top = new QHBoxLayout;
    QLabel *title
        = plain(note.title() && !note.title()->isEmpty() ? *note.title() : AppTr::t(QStringLiteral("untitledMeeting")),
                c.textPrimary, 16, this, QStringLiteral("title"));
    QFont tf = title->font();
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(title, 1);
    const QString when = note.deletedAt() ? relativeTimeSince(*note.deletedAt(), Clock::nowUs()) : QString();
    top->addWidget(plain(when, c.textMuted, 12, this, QStringLiteral("time")));
    v->addLayout(top);
    if (note.summary() && !note.summary()->isEmpty()) {
        QLabel *summary = plain(*note.summary(), c.textSecondary, 14, this, QStringLiteral("summary"));
        summary->setWordWrap(true);
        summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 2);
        summary->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        v->addWidget(summary);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_restore = action(QStringLiteral("restore"), AppTr::t(QStringLiteral("restore")), 0xFFF87171, this,
                       QStringLiteral("restore"));
    m_delete = action(QStringLiteral("delete_forever"), AppTr::t(QStringLiteral("deletePermanently")), 0xFFEF4444, this,
                      QStringLiteral("deletePermanently"));
    connect(m_restore, &QPushButton::clicked, this, [this] {
        if (onRestore)
            onRestore();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (onDelete)
            onDelete();
    });
    buttons->addWidget(m_restore, 1);
    buttons->addWidget(m_delete, 1);
    v->addLayout(buttons);
}

QString TrashNoteCard::titleText() const
{
    return findChild<QLabel *>(QStringLiteral("title"))->text();
}

QString TrashNoteCard::timeText() const
{
    return findChild<QLabel *>(QStringLiteral("time"))->text();
}

void TrashNoteCard::setActionsEnabled(bool enabled)
{
    m_restore->setEnabled(enabled);
    m_delete->setEnabled(enabled);
}

void TrashNoteCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    SurfaceCard::paint(p, rect(), 14);
}

} // namespace norvel
