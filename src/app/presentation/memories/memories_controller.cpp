/*
 * Implements the library controller. It keeps the screen-only state (the pending search text, the
 * open month keys and the selection) and passes every other read and write to notifiers reached
 * through the collaborators. Notifier changes are re-emitted as four signals grouped by kind, and
 * changes to the local state emit changed(). The batch actions, tag removal, the demo and sync are
 * coroutines that wait on LibraryUi dialogs and then on store writes. Each holds a QPointer to the
 * controller and stops touching its members or the UI once that pointer is null after an await.
 */
#include "presentation/memories/memories_controller.h"

#include "config/all_tags_notifier.h"
#include "config/auth_providers.h"
#include "config/demo_note_maker.h"
#include "config/filter_starred_notifier.h"
#include "config/filter_tag_notifier.h"
#include "config/filtered_notes_notifier.h"
#include "config/notes_text_exporter.h"
#include "config/processing_providers.h"
#include "config/search_query_notifier.h"
#include "config/sync_languages_notifier.h"
#include "config/sync_outcome_text.h"
#include "config/tag_counts_notifier.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/utils/log.h"
#include "core/utils/unawaited.h"
#include "presentation/memories/library_ui.h"

#include <QPointer>

namespace norvel {

namespace {

QString errorText(const std::exception &e)
{
    // what() is read as UTF-8 bytes; the result is shown after a localized prefix in the failure
    // snacks.
    return QString::fromUtf8(e.what());
}

} // namespace

MemoriesController::MemoriesController(MemoriesCollaborators with, LibraryUi &ui, QObject *parent)
    : QObject(parent), m_with(std::move(with)), m_ui(ui)
{
    // Each keystroke restarts the single-shot timer, so only the text left after a 300 ms pause
    // reaches the search notifier: typing "abc" quickly sets the state once, to "abc".
    m_searchDebounce.setSingleShot(true);
    m_searchDebounce.setInterval(searchDebounceMs);
    connect(&m_searchDebounce, &QTimer::timeout, this, [this] { m_with.searchQuery().setState(m_pendingSearch); });
    connect(m_with.liveCount.get(), &NotifierBase::changed, this, &MemoriesController::liveCountChanged);
    connect(&m_with.filtered, &NotifierBase::changed, this, &MemoriesController::listChanged);
    // Tags, both filters, sign-in and sync state only change the header, the bars and the buttons,
    // so they share one signal and leave the list alone.
    for (NotifierBase *chrome : std::initializer_list<NotifierBase *>{
             &m_with.allTags(), &m_with.filterTag(), &m_with.filterStarred(), &m_with.signedIn(), &m_with.syncState()})
        connect(chrome, &NotifierBase::changed, this, &MemoriesController::chromeChanged);
    connect(&m_with.locale(), &NotifierBase::changed, this, &MemoriesController::languageChanged);
}

MemoriesController::~MemoriesController() = default;

MeetingNotesNotifier &MemoriesController::notes()
{
    return m_with.notes();
}

QList<MeetingNote> MemoriesController::visible() const
{
    // valueOrNull is null both while loading and on an error, and both give an empty list here.
    const QList<MeetingNote> *list = m_with.filtered.state().valueOrNull();
    return list ? *list : QList<MeetingNote>();
}

LibraryGrouping::List MemoriesController::items() const
{
    // The grouping is rebuilt on every call, with the current local time passed in.
    return LibraryGrouping::build(visible(), m_with.searchQuery().state(), m_expandedMonths, DateTime::nowLocal());
}

int MemoriesController::liveCount() const
{
    return m_with.liveCount->state();
}

const NoteListState &MemoriesController::listState() const
{
    return m_with.filtered.state();
}

bool MemoriesController::searching() const
{
    // Whitespace-only text counts as no search: "  " gives false.
    return !m_with.searchQuery().state().trimmed().isEmpty();
}

bool MemoriesController::starredOnly() const
{
    return m_with.filterStarred().state();
}

void MemoriesController::toggleStarredOnly()
{
    m_with.filterStarred().toggle();
}

QStringList MemoriesController::allTags() const
{
    return m_with.allTags().state();
}

std::optional<QString> MemoriesController::tagFilter() const
{
    return m_with.filterTag().state();
}

QMap<QString, int> MemoriesController::tagCounts() const
{
    return m_with.tagCounts().state();
}

bool MemoriesController::signedIn() const
{
    return m_with.signedIn().state();
}

bool MemoriesController::syncing() const
{
    return m_with.syncState().state() == SyncState::syncing;
}

QStringList MemoriesController::syncLanguages() const
{
    return m_with.syncLanguages().state();
}

std::function<QCoro::Task<void>(QStringList)> MemoriesController::syncLanguagesSaver() const
{
    // The setting is looked up when the choice is stored.
    return [lookup = m_with.syncLanguages](QStringList languages) { return lookup().set(std::move(languages)); };
}

void MemoriesController::onSearchChanged(const QString &text)
{
    // The text exactly as typed, once, after the typing pauses.
    m_pendingSearch = text;
    m_searchDebounce.start();
}

void MemoriesController::toggleMonth(const QString &key)
{
    // remove() returns false when the key was absent, and then it is added, so one call opens a
    // closed month or closes an open one.
    if (!m_expandedMonths.remove(key))
        m_expandedMonths.insert(key);
    Q_EMIT changed();
}

void MemoriesController::enterSelection(const QString &id)
{
    m_selectionMode = true;
    // A selection starts with only the long-pressed note, and any earlier set is dropped.
    m_selectedIds = {id};
    Q_EMIT changed();
}

void MemoriesController::toggleSelected(const QString &id)
{
    if (!m_selectedIds.remove(id))
        m_selectedIds.insert(id);
    // Deselecting the last note leaves selection mode, so the selection bar never shows with
    // nothing selected.
    if (m_selectedIds.isEmpty())
        m_selectionMode = false;
    Q_EMIT changed();
}

void MemoriesController::exitSelection()
{
    m_selectionMode = false;
    m_selectedIds.clear();
    Q_EMIT changed();
}

void MemoriesController::selectAll()
{
    // Only visible notes with an id end up selected: ids picked earlier that the search or a
    // filter now hides are cleared.
    m_selectedIds.clear();
    for (const MeetingNote &n : visible())
        if (n.id())
            m_selectedIds.insert(*n.id());
    Q_EMIT changed();
}

QList<MeetingNote> MemoriesController::selectedNotes() const
{
    QList<MeetingNote> out;
    // Walking the visible list gives its order and drops selected ids whose notes are no longer
    // shown.
    for (const MeetingNote &n : visible())
        if (n.id() && m_selectedIds.contains(*n.id()))
            out.append(n);
    return out;
}

void MemoriesController::tapNote(const MeetingNote &note)
{
    // A note without an id can be neither opened nor selected, so the tap does nothing.
    if (!note.id())
        return;
    if (m_selectionMode)
        toggleSelected(*note.id());
    else
        m_ui.openNote(*note.id());
}

void MemoriesController::longPressNote(const MeetingNote &note)
{
    if (!note.id())
        return;
    // In selection mode a long press behaves like a tap and toggles the note.
    if (m_selectionMode)
        toggleSelected(*note.id());
    else
        enterSelection(*note.id());
}

void MemoriesController::toggleStar(const QString &id)
{
    unawaited(notes().toggleStar(id));
}

void MemoriesController::togglePin(const QString &id)
{
    unawaited(notes().togglePin(id));
}

void MemoriesController::cancelProcessing(const QString &id)
{
    m_with.processing().cancel(id);
}

void MemoriesController::removeTag(const MeetingNote &shown, const QString &tag)
{
    if (!shown.id())
        return;
    QStringList rest = shown.tags();
    // removeAll drops every copy of the tag; the remaining tags are written in their shown order.
    rest.removeAll(tag);
    unawaited(notes().updateNote(*shown.id(), MeetingNote::Changes{.tags = rest}));
}

QString MemoriesController::normalizeTag(const QString &text)
{
    QString tag = text.trimmed();
    // Example: "  ##work " trims to "##work" and yields "#work".
    if (tag.startsWith(u'#'))
        tag.remove(0, 1);
    return tag;
}

QCoro::Task<void> MemoriesController::batchTag()
{
    // The selection is taken before the dialog opens, so the notes tagged are those selected when
    // the action started.
    const QList<MeetingNote> selected = selectedNotes();
    if (selected.isEmpty())
        co_return;
    // Checked after each await: the controller may be destroyed while the dialog is open.
    QPointer<MemoriesController> self(this);
    auto asking = m_ui.askTag();
    const std::optional<QString> answer = co_await std::move(asking);
    if (!self)
        co_return;
    // A cancelled dialog (nullopt) and blank text both end here, and the selection stays.
    const QString tag = normalizeTag(answer.value_or(QString()));
    if (tag.isEmpty())
        co_return;
    MeetingNotesNotifier &list = notes();
    // The notifier is guarded apart from the controller because the writes below are awaited one
    // at a time, and it may go away between them.
    QPointer<MeetingNotesNotifier> listAlive(&list);
    for (const MeetingNote &shown : selected) {
        if (!listAlive)
            break;
        // The tags as they are now: a job may have written some since the dialog opened.
        const QList<MeetingNote> *live = list.state().valueOrNull();
        if (!live)
            break;
        std::optional<MeetingNote> current;
        for (const MeetingNote &n : *live)
            if (n.id() == shown.id()) {
                current = n;
                break;
            }
        // Notes deleted meanwhile, or already carrying the tag, are skipped, so no note gets the
        // tag twice.
        if (!current || current->tags().contains(tag))
            continue;
        const MeetingNote::Changes change{.tags = QStringList(current->tags()) << tag};
        auto writing = list.updateNote(*shown.id(), change);
        // Writes are awaited in turn, so the lookup for the next note sees the tags the earlier
        // writes stored.
        co_await std::move(writing);
    }
    // The selection ends only after every write, and only while the controller still exists.
    if (self)
        exitSelection();
}

QCoro::Task<void> MemoriesController::batchDelete()
{
    const QList<MeetingNote> selected = selectedNotes();
    if (selected.isEmpty())
        co_return;
    QPointer<MemoriesController> self(this);
    auto asking = m_ui.confirmBatchDelete(int(selected.size()));
    const std::optional<bool> ok = co_await std::move(asking);
    // ok != true covers both a refusal (false) and a dismissed dialog (nullopt).
    if (!self || ok != true)
        co_return;
    QStringList ids;
    // selectedNotes() returns only notes with an id, so each dereference has a value.
    for (const MeetingNote &n : selected)
        ids.append(*n.id());
    auto deleting = notes().deleteNotes(std::move(ids));
    co_await std::move(deleting);
    if (self)
        exitSelection();
}

QCoro::Task<void> MemoriesController::batchExport()
{
    const QList<MeetingNote> selected = selectedNotes();
    if (selected.isEmpty())
        co_return;
    QPointer<MemoriesController> self(this);
    // Copied out first: the provider may be rebuilt while the share runs.
    const auto share = m_with.textExporter().shareNotesAsTextFile;
    QString error;
    try {
        // A throw from starting the share or while awaiting it lands in the catch; only a
        // completed share clears the selection.
        auto sharing = share(selected);
        co_await std::move(sharing);
        if (self)
            exitSelection();
        co_return;
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    // On failure the selection stays; the snack shows the localized prefix followed by the
    // exception text.
    logLine(QStringLiteral("[Memories] batch export failed: ") + error);
    if (self)
        m_ui.showSnack(AppTr::t(QStringLiteral("exportFailed")) + QStringLiteral(": ") + error,
                       LibraryUi::Snack::standard);
}

void MemoriesController::clearTagFilter()
{
    m_with.filterTag().set(std::nullopt);
}

void MemoriesController::toggleTagFilter(const QString &tag)
{
    m_with.filterTag().toggle(tag);
}

QCoro::Task<void> MemoriesController::removeTagEverywhere(QString tag, int count)
{
    QPointer<MemoriesController> self(this);
    auto asking = m_ui.confirmRemoveTag(tag, count);
    const std::optional<bool> ok = co_await std::move(asking);
    if (!self || ok != true)
        co_return;
    m_ui.closeTagSheet();
    auto removing = notes().removeTagFromAllNotes(tag);
    co_await std::move(removing);
}

QCoro::Task<void> MemoriesController::generateDemo()
{
    // A second request while a demo is being created is ignored; the flag also switches the button
    // text through changed().
    if (m_generatingDemo)
        co_return;
    m_generatingDemo = true;
    Q_EMIT changed();
    QPointer<MemoriesController> self(this);
    // The create function is copied before the await, so the call does not depend on the
    // collaborator object staying the same.
    const auto create = m_with.demoNotes().create;
    std::optional<QString> error;
    try {
        auto creating = create();
        const std::optional<QString> id = co_await std::move(creating);
        // A nullopt id is a failure without an exception and gets a fixed English text.
        if (!id)
            error = QStringLiteral("Failed to create note");
        else if (self) {
            m_ui.showSnack(AppTr::t(QStringLiteral("demoNoteGenerated")), LibraryUi::Snack::floating2s);
            m_ui.openNote(*id);
        }
    } catch (const std::exception &e) {
        // Whatever the loader or the store raised: its text follows "Demo failed".
        error = errorText(e);
    }
    // The flag is reset only while the controller exists; the error snack shows first, then
    // changed() restores the button.
    if (!self)
        co_return;
    if (error)
        m_ui.showSnack(AppTr::t(QStringLiteral("demoFailed")) + QStringLiteral(": ") + *error,
                       LibraryUi::Snack::floating3s);
    m_generatingDemo = false;
    Q_EMIT changed();
}

QCoro::Task<void> MemoriesController::performSync()
{
    // While a sync runs the request is dropped, as the screen also disables the button.
    if (syncing())
        co_return;
    QPointer<MemoriesController> self(this);
    MeetingNoteRepository &repo = m_with.repository();
    // The repository is loaded from disk before the language sheet is given repo.listAll().
    co_await repo.loadFromDisk();
    if (!self)
        co_return;
    const std::optional<QStringList> langs = co_await m_ui.pickSyncLanguages(repo.listAll());
    // Closing the language sheet gives nullopt and starts no sync.
    if (!self || !langs)
        co_return;
    SyncCoordinator::Request request;
    request.allowedLangs = *langs;
    const SyncCoordinator::Outcome outcome = co_await m_with.syncCoordinator().sync(request);
    if (!self)
        co_return;
    // Every outcome is reported, as a two-second floating snack.
    m_ui.showSnack(SyncOutcomeText::snack(outcome), LibraryUi::Snack::floating2s);
}

} // namespace norvel
