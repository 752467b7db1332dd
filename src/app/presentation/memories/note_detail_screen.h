#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace norvel {

class AudioPlayerBar;
class ClampedText;
class HighlightedTranscript;
class KeyPointsSection;
class MeetingNote;
class NoteDetailController;
class NoteDetailPrompts;
class ProviderContainer;
class TierChip;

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
    void setPrompts(NoteDetailPrompts *prompts);

    // Transcript panel.
    bool isEditing() const { return m_isEditing; }
    bool isSearchOpen() const { return m_searchOpen; }
    bool isTranscriptExpanded() const { return m_transcriptExpanded; }
    int currentMatch() const { return m_currentMatch; }
    QList<int> matches() const;
    void toggleSearch();
    void setSearchQuery(const QString &query);
    void stepMatch(int delta);
    void startEdit();
    void cancelEdit();
    void saveTranscript();
    void confirmClearText();
    void copyTranscript();
    // Whether a transcript gets the Show more toggle: over 300 characters or over 6 lines.
    static bool needsShowMore(const QString &transcript);
    // The current match after a step, wrapping at both ends.
    static int steppedMatch(int current, int delta, int count);

    // Parts, for tests and screenshots.
    QWidget *notFoundView() const { return m_notFound; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *summaryLabel() const { return m_summaryText; }
    QToolButton *starButton() const { return m_star; }
    QToolButton *deleteButton() const { return m_delete; }
    QToolButton *shareButton() const { return m_share; }
    QToolButton *backButton() const { return m_back; }
    QWidget *processingRow() const { return m_processingRow; }
    QLabel *processingIcon() const { return m_processingIcon; }
    QToolButton *saveButton() const { return m_save; }
    QWidget *metaRow() const { return m_meta; }
    QWidget *untranslatedBanner() const { return m_banner; }
    QWidget *participantsRow() const { return m_participants; }
    QWidget *audioBlock() const { return m_audioBlock; }
    AudioPlayerBar *audioBar() const { return m_audioBar; }
    QToolButton *deleteAudioButton() const { return m_deleteAudio; }
    QToolButton *reTranscribeButton() const { return m_reTranscribe; }
    QWidget *analysisCard() const { return m_analysisCard; }
    QWidget *summaryCard() const { return m_summaryCard; }
    KeyPointsSection *keyPoints() const { return m_keyPoints; }
    QWidget *tagsBox() const { return m_tags; }
    QWidget *languageTabs() const { return m_langTabs; }
    ClampedText *transcriptPreview() const { return m_preview; }
    HighlightedTranscript *transcriptFull() const { return m_fullText; }
    QToolButton *showMoreButton() const { return m_showMore; }
    QLineEdit *searchField() const { return m_searchField; }
    QLabel *searchCounter() const { return m_counter; }
    QToolButton *prevMatchButton() const { return m_prevMatch; }
    QToolButton *nextMatchButton() const { return m_nextMatch; }
    HighlightedTranscript *highlighted() const { return m_highlighted; }
    QPlainTextEdit *editor() const { return m_editor; }
    QPushButton *reAnalyzeButton() const { return m_reAnalyzeBtn; }
    QPushButton *translateButton() const { return m_translateBtn; }
    QPushButton *syncButton() const { return m_syncBtn; }
    QScrollArea *scrollArea() const { return m_scroll; }

Q_SIGNALS:
    void closeRequested();

protected:
    void mousePressEvent(QMouseEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    class ForwardingPrompts;

    void build();
    void buildHeader(QVBoxLayout *outer);
    void buildTranscriptPanel(QVBoxLayout *column);
    void buildActions(QVBoxLayout *column);
    void refresh();
    void refreshHeader(const MeetingNote &note);
    void refreshMeta(const MeetingNote &note);
    void refreshAudio(const MeetingNote &note);
    void refreshTags(const MeetingNote &note);
    void refreshLangTabs(const MeetingNote &note);
    void refreshTranscript(const MeetingNote &note);
    void refreshActions(const MeetingNote &note);
    void refreshSearch();
    void showShare();

    ProviderContainer &m_container;
    QString m_noteId;
    std::unique_ptr<ForwardingPrompts> m_prompts;
    NoteDetailController *m_controller = nullptr;

    bool m_isEditing = false;
    bool m_transcriptExpanded = false;
    bool m_searchOpen = false;
    QString m_searchQuery;
    int m_currentMatch = 0;
    QString m_activeTranscript;
    // The last search, kept while the text and query stay: a step or a refresh need not scan the
    // transcript again.
    mutable QString m_matchedText;
    mutable QString m_matchedQuery;
    mutable QList<int> m_matched;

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
    QLabel *m_title = nullptr;
    QWidget *m_meta = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QWidget *m_participants = nullptr;
    QLabel *m_participantsText = nullptr;
    QWidget *m_audioBlock = nullptr;
    QVBoxLayout *m_audioLayout = nullptr;
    AudioPlayerBar *m_audioBar = nullptr;
    QLabel *m_audioSize = nullptr;
    QToolButton *m_deleteAudio = nullptr;
    QToolButton *m_reTranscribe = nullptr;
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
    QWidget *m_langTabs = nullptr;
    QLabel *m_transcriptLabel = nullptr;
    QToolButton *m_searchToggle = nullptr;
    QToolButton *m_copy = nullptr;
    QToolButton *m_edit = nullptr;
    QToolButton *m_cancelEdit = nullptr;
    QToolButton *m_save = nullptr;
    QWidget *m_transcriptBox = nullptr;
    ClampedText *m_preview = nullptr;
    HighlightedTranscript *m_fullText = nullptr;
    QToolButton *m_showMore = nullptr;
    QWidget *m_searchView = nullptr;
    QLineEdit *m_searchField = nullptr;
    QLabel *m_counter = nullptr;
    QToolButton *m_prevMatch = nullptr;
    QToolButton *m_nextMatch = nullptr;
    QToolButton *m_closeSearch = nullptr;
    HighlightedTranscript *m_highlighted = nullptr;
    QWidget *m_editorView = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QToolButton *m_undo = nullptr;
    QToolButton *m_redo = nullptr;
    QToolButton *m_clear = nullptr;
    QPushButton *m_reAnalyzeBtn = nullptr;
    QPushButton *m_translateBtn = nullptr;
    QPushButton *m_syncBtn = nullptr;
};

} // namespace norvel
