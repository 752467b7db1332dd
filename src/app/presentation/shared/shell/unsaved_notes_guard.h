#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace norvel {

class MeetingNoteRepository;

// Watches the main window's close: text typed on an open page and not saved is asked about first
// (save, discard or stay); then, while changes to the notes are not on disk, it keeps the window open,
// saves once more, and when that fails too asks whether to quit anyway. Only once quitting is settled
// is a recording under way ended and kept.
class UnsavedNotesGuard : public QObject
{
    Q_OBJECT
public:
    // Answers true to quit and lose the unsaved changes; `reason` is why they could not be saved.
    using Ask = std::function<QCoro::Task<bool>(QWidget *window, QString reason)>;
    // Work the window still holds beside the notes.
    struct OpenWork
    {
        // Text typed on the open pages and not saved, and the flow that asks about it (false to stay).
        std::function<bool()> editsPending;
        std::function<QCoro::Task<bool>()> settleEdits;
        // A recording under way, and the flow that ends it and keeps it.
        std::function<bool()> recording;
        std::function<QCoro::Task<void>()> endRecording;
    };

    UnsavedNotesGuard(MeetingNoteRepository &repository, QObject *parent = nullptr);
    void watch(QWidget *window);
    void setAsk(Ask ask) { m_ask = std::move(ask); }
    void setOpenWork(OpenWork work) { m_work = std::move(work); }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Outcome { saved, quitAnyway, stay };

    [[nodiscard]] QCoro::Task<void> closeWhenSaved(QPointer<QWidget> window);
    // Saves once more; when that fails, asks whether to quit anyway.
    [[nodiscard]] QCoro::Task<Outcome> saveOrAsk(QPointer<QWidget> window);
    [[nodiscard]] static QCoro::Task<bool> askWithDialog(QWidget *window, QString reason);
    bool editsPending() const { return m_work.editsPending && m_work.editsPending(); }
    bool recording() const { return m_work.recording && m_work.recording(); }

    MeetingNoteRepository &m_repository;
    Ask m_ask;
    OpenWork m_work;
    bool m_letClose = false;
    bool m_busy = false;
};

} // namespace norvel
