#pragma once

#include "config/memories_collaborators.h"
#include "data/models/meeting_note.h"
#include "data/repositories/library_grouping.h"
#include "data/repositories/meeting_notes_notifier.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace norvel {

class LibraryUi;

// The notes library's state and flows without widgets: the debounced search hand-over, open month
// groups, selection mode and the batch actions, the tag filter actions and the demo note. The screen
// reads the library's state through it alone.
class MemoriesController : public QObject
{
    Q_OBJECT
public:
    static constexpr int searchDebounceMs = 300;

    MemoriesController(MemoriesCollaborators with, LibraryUi &ui, QObject *parent = nullptr);
    ~MemoriesController() override;

    // The visible notes (filtered, searched), empty while they load.
    QList<MeetingNote> visible() const;
    // The item list of the visible notes at the current time.
    LibraryGrouping::List items() const;
    // Live notes, filters ignored; 0 while loading.
    int liveCount() const;
    // The visible notes as they load: loading, an error or the list.
    const NoteListState &listState() const;
    // A search is applied to the list (the debounced text, blanks aside).
    bool searching() const;

    // The starred-only switch.
    bool starredOnly() const;
    void toggleStarredOnly();

    // Every tag, the tag filter and how many notes carry each tag.
    QStringList allTags() const;
    std::optional<QString> tagFilter() const;
    QMap<QString, int> tagCounts() const;

    bool signedIn() const;
    // A sync of any kind runs.
    bool syncing() const;
    // The stored sync languages, and how a new choice is stored.
    QStringList syncLanguages() const;
    std::function<QCoro::Task<void>(QStringList languages)> syncLanguagesSaver() const;

    // Each change of the search field's text.
    void onSearchChanged(const QString &text);
    bool searchPending() const { return m_searchDebounce.isActive(); }

    const QSet<QString> &expandedMonths() const { return m_expandedMonths; }
    void toggleMonth(const QString &key);

    bool selectionMode() const { return m_selectionMode; }
    const QSet<QString> &selectedIds() const { return m_selectedIds; }
    void enterSelection(const QString &id);
    void toggleSelected(const QString &id);
    void exitSelection();
    void selectAll();
    // Selected notes of the visible list, in its order.
    QList<MeetingNote> selectedNotes() const;

    // Card actions.
    void tapNote(const MeetingNote &note);
    void longPressNote(const MeetingNote &note);
    void toggleStar(const QString &id);
    void togglePin(const QString &id);
    void cancelProcessing(const QString &id);
    // Writes the note's tags as its card shows them, without this one.
    void removeTag(const MeetingNote &shown, const QString &tag);

    [[nodiscard]] QCoro::Task<void> batchTag();
    [[nodiscard]] QCoro::Task<void> batchDelete();
    [[nodiscard]] QCoro::Task<void> batchExport();

    // Tag bar and sheet.
    void clearTagFilter();
    void toggleTagFilter(const QString &tag);
    [[nodiscard]] QCoro::Task<void> removeTagEverywhere(QString tag, int count);

    bool generatingDemo() const { return m_generatingDemo; }
    [[nodiscard]] QCoro::Task<void> generateDemo();

    // The header's Sync button: the language sheet, then one sync of every note with the chosen
    // languages. Ignored while any sync runs.
    [[nodiscard]] QCoro::Task<void> performSync();

    // The batch tag dialog's text as a tag: blanks trimmed, then one leading "#" dropped.
    static QString normalizeTag(const QString &text);

Q_SIGNALS:
    // Selection, open groups or the demo flag changed.
    void changed();
    // The live note count changed (the list was republished or replaced).
    void liveCountChanged();
    // The visible notes changed.
    void listChanged();
    // The tags, the filters, the sign-in or the sync state changed.
    void chromeChanged();
    // The UI language changed.
    void languageChanged();

private:
    MeetingNotesNotifier &notes();

    MemoriesCollaborators m_with;
    LibraryUi &m_ui;
    QTimer m_searchDebounce;
    QString m_pendingSearch;
    QSet<QString> m_expandedMonths;
    bool m_selectionMode = false;
    QSet<QString> m_selectedIds;
    bool m_generatingDemo = false;
};

} // namespace norvel
