#pragma once

#include "data/models/meeting_note.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace norvel {

class ClampedText;
class HighlightedTranscript;
class NoteDetailUi;

// The lower half of the note detail screen: the language tabs, the "FULL TRANSCRIPT" header with its
// controls, and the transcript box, which shows the transcript collapsed or in full, a search view with
// highlighted matches, or an editor with undo, redo and clear. Its parts sit straight in the screen's
// column rather than in a widget of their own: nested, the page's height came out differently once the
// search view opened.
class NoteTranscriptPanel : public QObject
{
    Q_OBJECT
public:
    // What the panel asks of its screen.
    struct Calls
    {
        // The note as it is now; none once it has gone.
        std::function<std::optional<MeetingNote>()> note;
        // Writes the editor's text over `base`, the transcript it opened on; false while the editor stays
        // open (the user went back to it).
        std::function<QCoro::Task<bool>(QString text, QString base)> save;
    };
    // What the panel shows beside the note.
    struct View
    {
        std::optional<QString> selectedLang;
        // The transcript of the selected language, or the note's own.
        QString activeTranscript;
        bool saving = false;
    };

    NoteTranscriptPanel(Calls calls, NoteDetailUi &ui, QWidget *screen);

    // Adds the panel's parts to the screen's column.
    void build(QVBoxLayout *column);
    void refresh(const MeetingNote &note, const View &view);
    // The full and the highlighted views are bounded by the window's height.
    void fitToWindow();

    bool isEditing() const { return m_isEditing; }
    // The editor holds text that differs from the transcript it opened on, for a note that is still there.
    bool hasUnsavedEdit() const;
    bool isSearchOpen() const { return m_searchOpen; }
    bool isTranscriptExpanded() const { return m_transcriptExpanded; }
    int currentMatch() const { return m_currentMatch; }
    QList<int> matches() const;
    void toggleSearch();
    void setSearchQuery(const QString &query);
    void stepMatch(int delta);
    void startEdit();
    void cancelEdit();
    // Escape in the editor: closes it and stays on the note, asking first about unsaved text.
    void finishEdit();
    void saveTranscript();
    // Before the screen closes: true to go on. With unsaved text in the editor it asks first whether to
    // save it, discard it or stay.
    [[nodiscard]] QCoro::Task<bool> settleBeforeLeaving();
    void confirmClearText();
    void copyTranscript();
    // Whether a transcript gets the Show more toggle: over 300 characters or over 6 lines.
    static bool needsShowMore(const QString &transcript);
    // The current match after a step, wrapping at both ends.
    static int steppedMatch(int current, int delta, int count);

Q_SIGNALS:
    // The panel's own state changed; the screen refreshes from the note as it is now.
    void changed();
    void languageSelected(const QString &code);
    void languageRemoved(const QString &code);
    void translateRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Saves the editor's text; false while the editor stays open (the user went back to it).
    [[nodiscard]] QCoro::Task<bool> saveEdit();
    void buildHeader(QVBoxLayout *column);
    void buildBox(QVBoxLayout *column);
    void buildSearchView(QVBoxLayout *box);
    void buildEditor(QVBoxLayout *box);
    void refreshLangTabs(const MeetingNote &note);
    void refreshHeader();
    void refreshReading();
    void refreshSearch();

    Calls m_calls;
    NoteDetailUi &m_ui;
    // Texts take the screen's font; the views' heights follow its window.
    QWidget *m_screen;

    bool m_isEditing = false;
    // The transcript the editor opened on: a save checks the note against it.
    QString m_editBase;
    bool m_transcriptExpanded = false;
    bool m_searchOpen = false;
    QString m_searchQuery;
    int m_currentMatch = 0;
    View m_view;
    // The last search, kept while the text and query stay: a step or a refresh need not scan the
    // transcript again.
    mutable QString m_matchedText;
    mutable QString m_matchedQuery;
    mutable QList<int> m_matched;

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
};

} // namespace norvel
