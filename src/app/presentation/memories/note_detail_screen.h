#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace norvel {

class KeyPointsSection;
class WrappingLabel;
class MeetingNote;
class NoteAudioBlock;
class NoteDetailController;
class NoteDetailUi;
class NoteTranscriptPanel;
class ProviderContainer;
class TierChip;
struct ShownNoteFields;

// One note in full: title, meta data, summary, key points, tags, language versions, transcript with
// search and editing, its recording, and the actions on it. Every refresh reads the note afresh from
// the live note list; a note that leaves the list shows "Note not found".
class NoteDetailScreen : public QWidget
{
    Q_OBJECT
public:
    NoteDetailScreen(ProviderContainer &container, const QString &noteId, QWidget *parent = nullptr);
    ~NoteDetailScreen() override;
    QString noteId() const { return m_noteId; }

    NoteDetailController *controller() const { return m_controller; }
    // Tests answer the screen's questions themselves; nullptr restores the sheets and dialogs.
    void setUi(NoteDetailUi *ui);
    // Back: closes the screen, after asking what to do with unsaved text in the transcript editor.
    void requestLeave();
    // Text typed in the transcript editor and not saved, or the question about it open.
    bool holdsUnsavedEdit() const;
    // Before the program quits: asks what to do with unsaved text in the editor; false to stay.
    [[nodiscard]] QCoro::Task<bool> settleBeforeQuit();

Q_SIGNALS:
    void closeRequested();

protected:
    // The page stack's Escape: refused while unsaved text in the editor needs an answer first.
    void closeEvent(QCloseEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    class ForwardingUi;

    void build();
    void buildNotFound();
    void buildHeader(QVBoxLayout *outer);
    QScrollArea *buildScrollArea();
    void buildNoteFields(QVBoxLayout *column);
    void buildAnalysisCard(QVBoxLayout *column);
    void buildSummaryCard(QVBoxLayout *column);
    void buildKeyPointsAndTags(QVBoxLayout *column);
    void buildActions(QVBoxLayout *column);
    void refresh();
    void refreshHeader(const MeetingNote &note);
    void refreshNoteFields(const MeetingNote &note, const ShownNoteFields &shown);
    void refreshSummary(const MeetingNote &note, const ShownNoteFields &shown);
    void refreshMeta(const MeetingNote &note);
    void refreshTags(const MeetingNote &note);
    void refreshActions(const MeetingNote &note);
    void showShare();
    [[nodiscard]] QCoro::Task<void> leave();

    QString m_noteId;
    std::unique_ptr<ForwardingUi> m_ui;
    NoteDetailController *m_controller = nullptr;
    // The question before leaving is open.
    bool m_leaving = false;

    QStackedWidget *m_pages = nullptr;
    QWidget *m_notFound = nullptr;
    QLabel *m_notFoundText = nullptr;
    QToolButton *m_notFoundBack = nullptr;
    QWidget *m_page = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_share = nullptr;
    QToolButton *m_star = nullptr;
    QToolButton *m_delete = nullptr;
    QWidget *m_processingRow = nullptr;
    QLabel *m_processingIcon = nullptr;
    QLabel *m_processingText = nullptr;
    QToolButton *m_processingCancel = nullptr;
    QWidget *m_progressBar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_column = nullptr;
    WrappingLabel *m_title = nullptr;
    QWidget *m_meta = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QWidget *m_participants = nullptr;
    QLabel *m_participantsText = nullptr;
    NoteAudioBlock *m_audio = nullptr;
    QWidget *m_analysisCard = nullptr;
    QLabel *m_analysisTitle = nullptr;
    QLabel *m_analysisBody = nullptr;
    QPushButton *m_analysisButton = nullptr;
    TierChip *m_tier = nullptr;
    QWidget *m_summaryCard = nullptr;
    QLabel *m_summaryLabel = nullptr;
    QLabel *m_summaryText = nullptr;
    KeyPointsSection *m_keyPoints = nullptr;
    QWidget *m_tags = nullptr;
    NoteTranscriptPanel *m_transcript = nullptr;
    QPushButton *m_reAnalyzeBtn = nullptr;
    QPushButton *m_translateBtn = nullptr;
    QPushButton *m_syncBtn = nullptr;
};

} // namespace norvel
