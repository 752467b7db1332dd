#pragma once

#include "data/repositories/meeting_note_repository.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace norvel {

// "Notes could not be saved: …" on a red band; the home shell shows it from a failed save until the
// next save goes through.
class SaveFailureStrip : public QWidget
{
    Q_OBJECT
public:
    explicit SaveFailureStrip(QWidget *parent = nullptr);
    // Shows the strip for a failure, hides it for none.
    void setFailure(std::optional<MeetingNoteRepository::SaveFailure> failure);
    void retranslate();
    QString text() const;

    // The failure's reason in the user's words.
    static QString reasonText(const MeetingNoteRepository::SaveFailure &failure);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *m_text;
    std::optional<MeetingNoteRepository::SaveFailure> m_failure;
};

} // namespace norvel
