#pragma once

#include "presentation/shared/kit/bottom_sheet.h"
#include "services/feedback_submission.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QPushButton;
class QStackedWidget;

namespace norvel {

class BusySpinner;

// One rating and any tags, taps only, handed to the sender; "Not now" remembers the dismissal. Both
// report answered(), after which the bubble reads the cadence again. Closing it any other way records
// nothing.
class FeedbackSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int thanksMs = 1100;
    // Tag identifiers in display order; each label's key is "feedbackTag_" + the identifier.
    static const QStringList &tagIds();
    static BottomSheetOptions sheetOptions();

    // Sends one answer (FeedbackService::submit); never raises.
    using Send = std::function<QCoro::Task<void>(FeedbackSubmission submission)>;

    explicit FeedbackSheet(Send send, QWidget *parent = nullptr);

    std::optional<FeedbackRating> rating() const { return m_rating; }
    QStringList tags() const { return m_tags; }
    bool submitting() const { return m_submitting; }
    bool submitted() const { return m_submitted; }

    QAbstractButton *ratingButton(FeedbackRating rating) const;
    QAbstractButton *tagButton(const QString &id) const;
    QPushButton *sendButton() const { return m_send; }
    QPushButton *notNowButton() const { return m_notNow; }

Q_SIGNALS:
    void answered();

private:
    void chooseRating(FeedbackRating rating);
    void toggleTag(const QString &id);
    void refreshControls();
    [[nodiscard]] static QCoro::Task<void> submit(QPointer<FeedbackSheet> self);
    [[nodiscard]] static QCoro::Task<void> dismiss(QPointer<FeedbackSheet> self);
    bool stillShown() const;

    Send m_sender;
    std::optional<FeedbackRating> m_rating;
    QStringList m_tags;
    bool m_submitting = false;
    bool m_submitted = false;
    QStackedWidget *m_pages;
    QList<QAbstractButton *> m_ratingButtons;
    QList<QAbstractButton *> m_tagButtons;
    QPushButton *m_send;
    QPushButton *m_notNow;
    BusySpinner *m_spinner;
};

} // namespace norvel
