/*
 * A red strip that tells the user why saving the notes failed and what to do about it. setFailure
 * stores the failure, rebuilds the text and shows the strip only while a failure is held.
 * retranslate rebuilds the same text from the stored failure when the UI language changes. The
 * message joins a reason and an advice, both chosen by the failure's cause.
 */
#include "presentation/shared/save_failure_strip.h"

#include "core/l10n/app_tr.h"
#include "core/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace norvel {

namespace {

using Cause = MeetingNoteRepository::SaveFailure::Cause;

// What the user can do about it; every one says that the save is tried again by itself.
QString adviceText(Cause cause)
{
    switch (cause) {
    case Cause::diskFull:
        return AppTr::t(QStringLiteral("notesSaveAdviceDiskFull"));
    case Cause::readOnly:
        return AppTr::t(QStringLiteral("notesSaveAdviceReadOnly"));
    case Cause::noPermission:
        return AppTr::t(QStringLiteral("notesSaveAdviceNoPermission"));
    case Cause::fileUnread:
        return AppTr::t(QStringLiteral("notesSaveAdviceFileUnread"));
    case Cause::other:
        // Cause::other leaves the switch and gets the general advice below.
        break;
    }
    return AppTr::t(QStringLiteral("notesSaveAdviceOther"));
}

} // namespace

SaveFailureStrip::SaveFailureStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SaveFailureStrip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    m_text = new QLabel(this);
    // Plain text, so a reason worded by the system is shown as written and never read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    QFont f = m_text->font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    m_text->setFont(f);
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::white)));
    row->addWidget(m_text);
    // Stays hidden until setFailure is given a failure.
    hide();
}

QString SaveFailureStrip::reasonText(const MeetingNoteRepository::SaveFailure &failure)
{
    switch (failure.cause()) {
    case Cause::diskFull:
        return AppTr::t(QStringLiteral("notesSaveReasonDiskFull"));
    case Cause::readOnly:
        return AppTr::t(QStringLiteral("notesSaveReasonReadOnly"));
    case Cause::noPermission:
        return AppTr::t(QStringLiteral("notesSaveReasonNoPermission"));
    case Cause::fileUnread:
        return AppTr::t(QStringLiteral("notesFileUnreadReason"));
    case Cause::other:
        break;
    }
    // No particular advice for it: the system's own words.
    return failure.reason;
}

void SaveFailureStrip::setFailure(std::optional<MeetingNoteRepository::SaveFailure> failure)
{
    m_failure = std::move(failure);
    retranslate();
    setVisible(m_failure.has_value());
}

void SaveFailureStrip::retranslate()
{
    // Without a failure the old text is kept; setFailure hides the strip in that case.
    if (m_failure)
        m_text->setText(AppTr::t(QStringLiteral("notesSaveFailed"),
                                 {{QStringLiteral("reason"), reasonText(*m_failure)},
                                  {QStringLiteral("advice"), adviceText(m_failure->cause())}}));
}

QString SaveFailureStrip::text() const
{
    return m_text->text();
}

void SaveFailureStrip::paintEvent(QPaintEvent *)
{
    // The red background is painted here rather than through a style sheet, and the label's white
    // text sits on it.
    QPainter(this).fillRect(rect(), QColor::fromRgba(AppColors::strongRed));
}

} // namespace norvel
