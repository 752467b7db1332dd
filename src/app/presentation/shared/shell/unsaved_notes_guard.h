#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace norvel {

class MeetingNoteRepository;

// Watches the main window's close: while changes to the notes are not on disk it keeps the window open,
// saves once more, and when that fails too asks whether to quit anyway.
class UnsavedNotesGuard : public QObject
{
    Q_OBJECT
public:
    // Answers true to quit and lose the unsaved changes; `reason` is why they could not be saved.
    using Ask = std::function<QCoro::Task<bool>(QWidget *window, QString reason)>;

    UnsavedNotesGuard(MeetingNoteRepository &repository, QObject *parent = nullptr);
    void watch(QWidget *window);
    void setAsk(Ask ask) { m_ask = std::move(ask); }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QCoro::Task<void> closeWhenSaved(QPointer<QWidget> window);
    [[nodiscard]] static QCoro::Task<bool> askWithDialog(QWidget *window, QString reason);

    MeetingNoteRepository &m_repository;
    Ask m_ask;
    bool m_letClose = false;
    bool m_busy = false;
};

} // namespace norvel
