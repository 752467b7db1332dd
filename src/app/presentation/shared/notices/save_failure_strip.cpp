/*
 * Shows a failed notes save as one wrapped, centred white sentence on a red strip. setFailure
 * stores the failure, rebuilds the text and shows the strip only when a failure is present.
 * retranslate rebuilds the sentence from the stored failure, so a language change needs only that
 * call. Each cause maps to a reason key and an advice key, both filled into the notesSaveFailed
 * template.
 */
#include "presentation/shared/notices/save_failure_strip.h"

#include "core/l10n/app_tr.h"
#include "core/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace norvel {

namespace {

using Cause = MeetingNoteRepository::SaveFailure::Cause;

// The reason in the user's words (none: the system's own) and what the user can do about it; every
// advice says that the save is tried again by itself.
struct Words
{
    const char *reason;
    const char *advice;
};

Words wordsFor(Cause cause)
{
    switch (cause) {
    case Cause::diskFull:
        return {"notesSaveReasonDiskFull", "notesSaveAdviceDiskFull"};
    case Cause::readOnly:
        return {"notesSaveReasonReadOnly", "notesSaveAdviceReadOnly"};
    case Cause::noPermission:
        return {"notesSaveReasonNoPermission", "notesSaveAdviceNoPermission"};
    case Cause::fileUnread:
        return {"notesFileUnreadReason", "notesSaveAdviceFileUnread"};
    case Cause::other:
        break;
    }
    // For any other cause there is no reason key, so reasonText falls back to the failure's own
    // reason text, untranslated, paired with the generic advice.
    return {nullptr, "notesSaveAdviceOther"};
}

} // namespace

SaveFailureStrip::SaveFailureStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SaveFailureStrip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    QFont f = m_text->font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    m_text->setFont(f);
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::white)));
    row->addWidget(m_text);
    // Starts hidden and appears only after setFailure is given a value.
    hide();
}

QString SaveFailureStrip::reasonText(const MeetingNoteRepository::SaveFailure &failure)
{
    const Words words = wordsFor(failure.cause());
    return words.reason ? AppTr::t(QLatin1String(words.reason)) : failure.reason;
}

void SaveFailureStrip::setFailure(std::optional<MeetingNoteRepository::SaveFailure> failure)
{
    m_failure = std::move(failure);
    retranslate();
    setVisible(m_failure.has_value());
}

void SaveFailureStrip::retranslate()
{
    // With no failure the label keeps its last text; the strip is hidden only through setVisible
    // in setFailure.
    if (m_failure)
        m_text->setText(
            AppTr::t(QStringLiteral("notesSaveFailed"),
                     {{QStringLiteral("reason"), reasonText(*m_failure)},
                      {QStringLiteral("advice"), AppTr::t(QLatin1String(wordsFor(m_failure->cause()).advice))}}));
}

QString SaveFailureStrip::text() const
{
    return m_text->text();
}

void SaveFailureStrip::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(AppColors::strongRed));
}

} // namespace norvel
