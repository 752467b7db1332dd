#include "presentation/memories/note_detail_screen.h"

#include "config/note_providers.h"
#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvel {

NoteDetailScreen::NoteDetailScreen(ProviderContainer &container, const QString &noteId, QWidget *parent)
    : QWidget(parent), m_noteId(noteId)
{
    setObjectName(QStringLiteral("NoteDetailScreen"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 12, 16, 16);
    auto *back = new QPushButton(AppTr::t(QStringLiteral("back")), this);
    back->setObjectName(QStringLiteral("back"));
    back->setFlat(true);
    back->setStyleSheet(QStringLiteral("QPushButton { color: #F87171; border: none; text-align: left; font-size: 15px; }"));
    connect(back, &QPushButton::clicked, this, &NoteDetailScreen::closeRequested);
    v->addWidget(back, 0, Qt::AlignLeft);
    QString title = AppTr::t(QStringLiteral("untitledMeeting"));
    if (const auto *notes = container.read(meetingNotesProvider).state().valueOrNull())
        for (const MeetingNote &n : *notes)
            if (n.id() == noteId && n.title())
                title = *n.title();
    auto *label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("title"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(22);
    f.setBold(true);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colors().textPrimary);
    label->setPalette(pal);
    v->addWidget(label);
    v->addStretch(1);
}

void NoteDetailScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), colors().background);
}

} // namespace norvel
