/*
 * Builds and drives the transcript section of a note screen: a row of language chips, a header of
 * tool buttons, and a box that shows one of several views (a six-line preview, the full text, a
 * search view with highlighted matches, or a plain-text editor). build creates every widget once
 * and must run before refresh. refresh takes the note and a View and restyles everything from the
 * panel's own state: whether search is open, whether the editor is active and whether the text is
 * expanded. Button handlers flip that state and emit changed instead of redrawing themselves.
 * Saving, clearing and leaving with unsaved text are coroutines that reach the store and dialogs
 * through Calls and NoteDetailUi, guarded by QPointer because the panel can be destroyed while one
 * waits.
 */
#include "presentation/memories/note_transcript_panel.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/language_label.h"
#include "core/utils/unawaited.h"
#include "presentation/memories/clamped_text.h"
#include "presentation/memories/highlighted_transcript.h"
#include "presentation/memories/note_detail_ui.h"
#include "presentation/memories/note_detail_widgets.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/busy_spinner.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace norvel {

using namespace note_detail;

// The screen is the QObject parent, so the panel is deleted with it; ui is held by reference and
// must outlive the panel.
NoteTranscriptPanel::NoteTranscriptPanel(Calls calls, NoteDetailUi &ui, QWidget *screen)
    : QObject(screen), m_calls(std::move(calls)), m_ui(ui), m_screen(screen)
{
    setObjectName(QStringLiteral("transcriptPanel"));
}

// The order of the three parts is their order down the column.
void NoteTranscriptPanel::build(QVBoxLayout *column)
{
    // Widgets are parented to the column's owner widget, so the column must already be installed
    // on a widget.
    m_langTabs = new QWidget(column->parentWidget());
    m_langTabs->setObjectName(QStringLiteral("languageTabs"));
    auto *lt = new QHBoxLayout(m_langTabs);
    lt->setContentsMargins(0, 0, 0, 0);
    lt->setSpacing(6);
    column->addWidget(m_langTabs);
    buildHeader(column);
    buildBox(column);
}

// Only creates the buttons and wires them; which of them show, and their texts and icons, is set
// on each refreshHeader.
void NoteTranscriptPanel::buildHeader(QVBoxLayout *column)
{
    auto *header = new QWidget(column->parentWidget());
    auto *hh = new QHBoxLayout(header);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->setSpacing(4);
    m_transcriptLabel = plain(header);
    // A long label wraps rather than push the buttons past a narrow window's edge.
    m_transcriptLabel->setWordWrap(true);
    SheetParts::alignLeading(m_transcriptLabel); // wrapped, a right-to-left text would drift to the right
    hh->addWidget(m_transcriptLabel, 1);
    m_searchToggle = iconButton(header, QStringLiteral("searchToggle"));
    connect(m_searchToggle, &QToolButton::clicked, this, &NoteTranscriptPanel::toggleSearch);
    m_copy = iconButton(header, QStringLiteral("copyTranscript"));
    m_copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_copy, &QToolButton::clicked, this, &NoteTranscriptPanel::copyTranscript);
    m_edit = iconButton(header, QStringLiteral("editTranscript"));
    m_edit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_edit, &QToolButton::clicked, this, &NoteTranscriptPanel::startEdit);
    m_cancelEdit = iconButton(header, QStringLiteral("cancelEdit"));
    m_cancelEdit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_cancelEdit, &QToolButton::clicked, this, &NoteTranscriptPanel::cancelEdit);
    m_save = iconButton(header, QStringLiteral("saveTranscript"));
    m_save->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_save, &QToolButton::clicked, this, &NoteTranscriptPanel::saveTranscript);
    for (auto *b : {m_searchToggle, m_copy, m_edit, m_cancelEdit, m_save})
        hh->addWidget(b);
    column->addWidget(header);
}

// The preview clamps at six lines, the same line count at which needsShowMore offers the toggle.
void NoteTranscriptPanel::buildBox(QVBoxLayout *column)
{
    m_transcriptBox = new QWidget(column->parentWidget());
    m_transcriptBox->setObjectName(QStringLiteral("transcriptBox"));
    m_transcriptBox->setAttribute(Qt::WA_StyledBackground);
    auto *bv = new QVBoxLayout(m_transcriptBox);
    bv->setContentsMargins(14, 12, 14, 12);
    bv->setSpacing(8);

    QFont body = m_screen->font();
    body.setPixelSize(17);

    m_preview = new ClampedText(m_transcriptBox);
    m_preview->setObjectName(QStringLiteral("transcriptPreview"));
    m_preview->setFont(body);
    m_preview->setMaxLines(6);
    bv->addWidget(m_preview);
    // The whole transcript in a view of its own that lays out only the lines in sight: as one wrapped
    // label, hours of text took longer than a frame to lay out and paint.
    m_fullText = new HighlightedTranscript(m_transcriptBox);
    m_fullText->setObjectName(QStringLiteral("transcriptFull"));
    bv->addWidget(m_fullText);
    m_showMore = iconButton(m_transcriptBox, QStringLiteral("showMore"));
    m_showMore->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Only the flag changes here; the preview and full text swap when the owner answers changed
    // with a refresh.
    connect(m_showMore, &QToolButton::clicked, this, [this] {
        m_transcriptExpanded = !m_transcriptExpanded;
        Q_EMIT changed();
    });
    bv->addWidget(m_showMore, 0, Qt::AlignHCenter);
    buildSearchView(bv);
    buildEditor(bv);
    column->addWidget(m_transcriptBox);
}

void NoteTranscriptPanel::buildSearchView(QVBoxLayout *box)
{
    m_searchView = new QWidget(m_transcriptBox);
    auto *sv = new QVBoxLayout(m_searchView);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(8);
    auto *fieldRow = new QHBoxLayout;
    m_searchField = new QLineEdit(m_searchView);
    m_searchField->setObjectName(QStringLiteral("transcriptSearchField"));
    m_searchField->setFrame(false);
    // Escape in the field closes the search, not the page.
    m_searchField->installEventFilter(this);
    // textEdited fires only on user edits, so the setText in setSearchQuery does not call back
    // into it.
    connect(m_searchField, &QLineEdit::textEdited, this, &NoteTranscriptPanel::setSearchQuery);
    // Return steps forward like the down arrow, wrapping after the last match.
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { stepMatch(+1); });
    m_counter = plain(m_searchView);
    m_counter->setObjectName(QStringLiteral("searchCounter"));
    m_prevMatch = iconButton(m_searchView, QStringLiteral("prevMatch"));
    connect(m_prevMatch, &QToolButton::clicked, this, [this] { stepMatch(-1); });
    m_nextMatch = iconButton(m_searchView, QStringLiteral("nextMatch"));
    connect(m_nextMatch, &QToolButton::clicked, this, [this] { stepMatch(+1); });
    m_closeSearch = iconButton(m_searchView, QStringLiteral("closeSearch"));
    connect(m_closeSearch, &QToolButton::clicked, this, &NoteTranscriptPanel::toggleSearch);
    fieldRow->addWidget(m_searchField, 1);
    fieldRow->addWidget(m_counter);
    fieldRow->addWidget(m_prevMatch);
    fieldRow->addWidget(m_nextMatch);
    fieldRow->addWidget(m_closeSearch);
    sv->addLayout(fieldRow);
    m_highlighted = new HighlightedTranscript(m_searchView);
    m_highlighted->setObjectName(QStringLiteral("transcriptHighlighted"));
    sv->addWidget(m_highlighted);
    box->addWidget(m_searchView);
}

void NoteTranscriptPanel::buildEditor(QVBoxLayout *box)
{
    QFont body = m_screen->font();
    body.setPixelSize(17);
    m_editorView = new QWidget(m_transcriptBox);
    auto *ev = new QVBoxLayout(m_editorView);
    ev->setContentsMargins(0, 0, 0, 0);
    ev->setSpacing(8);
    m_editor = new QPlainTextEdit(m_editorView);
    m_editor->setObjectName(QStringLiteral("transcriptEditor"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(body);
    // Room for four lines plus the padding: with a line spacing of 22 px the minimum is 100 px.
    m_editor->setMinimumHeight(QFontMetrics(body).lineSpacing() * 4 + 12);
    // Escape in the editor ends editing, not the page.
    m_editor->installEventFilter(this);
    ev->addWidget(m_editor);
    auto *tools = new QHBoxLayout;
    m_undo
        = pill(m_editorView, QStringLiteral("editorUndo"), QStringLiteral("undo"), QString(), colors().textSecondary);
    connect(m_undo, &QToolButton::clicked, m_editor, &QPlainTextEdit::undo);
    m_redo
        = pill(m_editorView, QStringLiteral("editorRedo"), QStringLiteral("redo"), QString(), colors().textSecondary);
    connect(m_redo, &QToolButton::clicked, m_editor, &QPlainTextEdit::redo);
    // The pill colours are baked into their icons when created, so undo and redo are repainted on
    // a theme change; the clear pill uses a colour that does not follow the theme.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] {
        paintPill(m_undo, QStringLiteral("undo"), colors().textSecondary);
        paintPill(m_redo, QStringLiteral("redo"), colors().textSecondary);
    });
    m_clear = pill(m_editorView, QStringLiteral("editorClear"), QStringLiteral("clear_all"), QString(),
                   QColor::fromRgba(AppColors::error));
    connect(m_clear, &QToolButton::clicked, this, &NoteTranscriptPanel::confirmClearText);
    tools->addWidget(m_undo);
    tools->addWidget(m_redo);
    tools->addStretch(1);
    tools->addWidget(m_clear);
    ev->addLayout(tools);
    box->addWidget(m_editorView);
}

// The chips are thrown away and rebuilt on each call, so their colours and the active mark always
// follow the current theme and selection.
void NoteTranscriptPanel::refreshLangTabs(const MeetingNote &note)
{
    const EchoColors &c = colors();
    auto *row = m_langTabs->layout();
    clearLayout(row);
    const auto &langs = note.transcriptsByLang();
    m_langTabs->setVisible(!langs.isEmpty());
    if (langs.isEmpty())
        return;
    const QStringList codes = langs.keys();
    // With no language chosen in the view, the first code in the map's key order is shown as
    // active.
    const QString active = m_view.selectedLang.value_or(codes.first());
    for (const QString &code : codes) {
        // A code with a transcript but no variant is the recorded language: it gets a microphone
        // mark and is never removable.
        const bool source = !note.variantsByLang().contains(code);
        const bool isActive = code == active;
        auto *chip = new QWidget(m_langTabs);
        chip->setObjectName(QStringLiteral("langTab_") + code);
        chip->setProperty("active", isActive);
        chip->setFixedHeight(32);
        chip->setAttribute(Qt::WA_StyledBackground);
        // Each rule is scoped to the chip's own object name so it does not cascade onto the
        // buttons inside.
        chip->setStyleSheet(
            isActive
                ? QStringLiteral("#%1 { border-radius: 16px; background: qlineargradient(x1:0, y1:0, x2:1, "
                                 "y2:0, stop:0 %2, stop:1 %3); }")
                      .arg(chip->objectName(), AppColors::css(AppColors::primary), AppColors::css(AppColors::purple600))
                : QStringLiteral("#%1 { border-radius: 16px; background: %2; border: 1px solid %3; }")
                      .arg(chip->objectName(), c.surface.name(), c.border.name()));
        auto *h = new QHBoxLayout(chip);
        h->setContentsMargins(10, 0, 6, 0);
        h->setSpacing(4);
        const QColor fg = isActive ? QColor::fromRgba(AppColors::white) : c.textSecondary;
        if (source) {
            auto *mic = new QLabel(chip);
            mic->setObjectName(QStringLiteral("sourceMark"));
            mic->setPixmap(AppIcons::pixmap(QStringLiteral("mic"), fg, 12));
            h->addWidget(mic);
        }
        auto *select = new QToolButton(chip);
        select->setObjectName(QStringLiteral("select"));
        // The code "auto" shows as AUTO; others show their code upper-cased, e.g. "de" as DE.
        select->setText(code == QLatin1String("auto") ? QStringLiteral("AUTO") : code.toUpper());
        select->setToolTip(source ? AppTr::t(QStringLiteral("original")) + QStringLiteral(" (") + languageLabel(code)
                                   + QLatin1Char(')')
                                  : languageLabel(code));
        select->setCursor(Qt::PointingHandCursor);
        select->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; background: transparent; border: none; font-weight: %2; "
                           "letter-spacing: 0.5px; }")
                .arg(fg.name())
                .arg(isActive ? 600 : 500));
        connect(select, &QToolButton::clicked, this, [this, code] { Q_EMIT languageSelected(code); });
        h->addWidget(select);
        // A remove mark only appears when another language would remain and the chip is not the
        // source.
        if (codes.size() > 1 && !source) {
            auto *remove = new QToolButton(chip);
            remove->setObjectName(QStringLiteral("remove"));
            remove->setAutoRaise(true);
            remove->setIcon(AppIcons::icon(QStringLiteral("close"), fg, 12));
            remove->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
            remove->setCursor(Qt::PointingHandCursor);
            connect(remove, &QToolButton::clicked, this, [this, code] { Q_EMIT languageRemoved(code); });
            h->addWidget(remove);
        }
        row->addWidget(chip);
    }
    auto *translate = pill(m_langTabs, QStringLiteral("langTabTranslate"), QStringLiteral("add"),
                           AppTr::t(QStringLiteral("translate")), QColor::fromRgba(AppColors::secondary));
    translate->setFixedHeight(32);
    connect(translate, &QToolButton::clicked, this, &NoteTranscriptPanel::translateRequested);
    row->addWidget(translate);
    static_cast<QHBoxLayout *>(row)->addStretch(1);
}

// Either test is enough: 301 characters on one line, or seven short lines (six newlines plus one),
// both need the toggle.
bool NoteTranscriptPanel::needsShowMore(const QString &transcript)
{
    return transcript.size() > 300 || transcript.count(QLatin1Char('\n')) + 1 > 6;
}

// Wraps both ways: from 0 with delta -1 and 5 matches, (-1 % 5 + 5) % 5 gives 4; with no matches
// the index is returned unchanged.
int NoteTranscriptPanel::steppedMatch(int current, int delta, int count)
{
    if (count <= 0)
        return current;
    return ((current + delta) % count + count) % count;
}

// The view is stored first because the header and reading parts read it.
void NoteTranscriptPanel::refresh(const MeetingNote &note, const View &view)
{
    m_view = view;
    refreshLangTabs(note);
    refreshHeader();
    refreshReading();
}

// Only re-caps the height of whichever text view shows (40 % of the window for search, 60 % for
// the full text); nothing changes while editing.
void NoteTranscriptPanel::fitToWindow()
{
    if (m_searchOpen && !m_isEditing)
        m_highlighted->setMaxHeight(int(m_screen->window()->height() * 0.4));
    else if (m_transcriptExpanded && !m_isEditing)
        m_fullText->setMaxHeight(int(m_screen->window()->height() * 0.6));
}

void NoteTranscriptPanel::refreshHeader()
{
    const EchoColors &c = colors();
    const QColor accent = QColor::fromRgba(AppColors::secondary);
    m_transcriptLabel->setText(AppTr::t(QStringLiteral("fullTranscript")));
    restyle(m_transcriptLabel,
            QStringLiteral("color: %1; font-weight: 700; letter-spacing: 1px;").arg(c.textTertiary.name()));
    const QString toolStyle = QStringLiteral("QToolButton { color: %1; border: none; padding: 2px 6px; }");
    // While editing only cancel and save show; search, copy and edit come back when it ends.
    m_searchToggle->setVisible(!m_isEditing);
    m_searchToggle->setIcon(AppIcons::icon(m_searchOpen ? QStringLiteral("search_off") : QStringLiteral("search"),
                                           m_searchOpen ? accent : c.textTertiary, 18));
    m_searchToggle->setAccessibleName(AppTr::t(QStringLiteral("searchInTranscript")));
    m_copy->setVisible(!m_isEditing);
    m_copy->setText(AppTr::t(QStringLiteral("copy")));
    m_copy->setIcon(AppIcons::icon(QStringLiteral("copy"), c.textTertiary, 16));
    restyle(m_copy, toolStyle.arg(c.textTertiary.name()));
    m_edit->setVisible(!m_isEditing);
    m_edit->setText(AppTr::t(QStringLiteral("edit")));
    m_edit->setIcon(AppIcons::icon(QStringLiteral("edit"), c.textTertiary, 16));
    restyle(m_edit, toolStyle.arg(c.textTertiary.name()));
    m_cancelEdit->setVisible(m_isEditing);
    m_cancelEdit->setText(AppTr::t(QStringLiteral("cancel")));
    m_cancelEdit->setIcon(AppIcons::icon(QStringLiteral("close"), c.textSecondary, 16));
    restyle(m_cancelEdit, toolStyle.arg(c.textSecondary.name()));
    const bool saving = m_view.saving;
    m_save->setVisible(m_isEditing);
    // Save is disabled and shows a spinner while the view reports a save in flight, so a second
    // tap cannot start another.
    m_save->setEnabled(!saving);
    m_save->setText(AppTr::t(QStringLiteral("save")));
    IconSpinner::showBusy(m_save, saving, 16, QColor::fromRgba(AppColors::emerald400),
                          AppIcons::icon(QStringLiteral("check"), QColor::fromRgba(AppColors::emerald400), 16));
    restyle(m_save, toolStyle.arg(css(AppColors::emerald400)));
}

// The box shows one of three views: the editor, the search view or the transcript to read.
void NoteTranscriptPanel::refreshReading()
{
    const EchoColors &c = colors();
    const QColor accent = QColor::fromRgba(AppColors::secondary);
    const QString toolStyle = QStringLiteral("QToolButton { color: %1; border: none; padding: 2px 6px; }");
    // The box border takes a half-transparent primary colour while editing, to set the editor
    // apart.
    restyle(m_transcriptBox,
            QStringLiteral("#transcriptBox { background: %1; border: 1px solid %2; border-radius: 14px; }")
                .arg(c.surface.name(), m_isEditing ? css(AppColors::primary, 0.5) : c.border.name()));

    // Editing wins over search: with both flags set only the editor shows, and the search view
    // waits until editing ends.
    const bool reading = !m_isEditing && !m_searchOpen;
    m_editorView->setVisible(m_isEditing);
    m_searchView->setVisible(!m_isEditing && m_searchOpen);
    m_preview->setVisible(reading && !m_transcriptExpanded);
    m_fullText->setVisible(reading && m_transcriptExpanded);
    const bool more = reading && needsShowMore(m_view.activeTranscript);
    m_showMore->setVisible(more);
    if (reading) {
        if (m_transcriptExpanded) {
            QFont body = m_screen->font();
            body.setPixelSize(17);
            m_fullText->setBaseFormat(body, c.textSecondary);
            m_fullText->setMaxHeight(int(m_screen->window()->height() * 0.6));
            // An empty query, no matches and index -1 draw the text with no highlights.
            m_fullText->setContent(m_view.activeTranscript, QString(), {}, -1);
        } else {
            m_preview->setText(m_view.activeTranscript);
            m_preview->setColor(c.textSecondary);
        }
        m_showMore->setText(AppTr::t(m_transcriptExpanded ? QStringLiteral("showLess") : QStringLiteral("showMore")));
        m_showMore->setIcon(AppIcons::icon(
            m_transcriptExpanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), accent, 16));
        restyle(m_showMore, toolStyle.arg(accent.name()));
    }
    if (m_isEditing) {
        restyle(m_editor,
                QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }").arg(c.textSecondary.name()));
        // Half the window high, but never less than 120 px on a small window.
        m_editor->setMaximumHeight(std::max(120, m_screen->window()->height() / 2));
        m_undo->setText(AppTr::t(QStringLiteral("undo")));
        m_redo->setText(AppTr::t(QStringLiteral("redo")));
        m_clear->setText(AppTr::t(QStringLiteral("clearText")));
    }
    // Search widgets are only refreshed while they can be seen.
    if (!m_isEditing && m_searchOpen)
        refreshSearch();
}

QList<int> NoteTranscriptPanel::matches() const
{
    // The match list is cached in mutable members and recomputed only when the query or the
    // transcript differs from the last search, so repeated refreshes and steps do not rescan hours
    // of text.
    if (m_matchedQuery != m_searchQuery || m_matchedText != m_view.activeTranscript) {
        m_matched = findTranscriptMatches(m_view.activeTranscript, m_searchQuery);
        m_matchedText = m_view.activeTranscript;
        m_matchedQuery = m_searchQuery;
    }
    return m_matched;
}

void NoteTranscriptPanel::refreshSearch()
{
    const EchoColors &c = colors();
    const QList<int> found = matches();
    const int count = int(found.size());
    // Clamping keeps an index valid after the text or matches shrink: index 7 with 3 matches
    // becomes 2.
    const int current = count == 0 ? 0 : std::clamp(m_currentMatch, 0, count - 1);
    m_searchField->setPlaceholderText(AppTr::t(QStringLiteral("searchInTranscript")));
    restyle(m_searchField,
            QStringLiteral("QLineEdit { background: transparent; color: %1; }").arg(c.textPrimary.name()));
    const bool hasQuery = !m_searchQuery.trimmed().isEmpty();
    // The counter only shows once the query has a non-space character, so a blank field shows no
    // "no matches" text.
    m_counter->setVisible(hasQuery);
    if (count == 0) {
        m_counter->setText(AppTr::t(QStringLiteral("searchNoMatches")));
        restyle(m_counter, QStringLiteral("color: %1;").arg(css(AppColors::error)));
    } else {
        m_counter->setText(AppTr::t(QStringLiteral("searchMatchPosition"),
                                    {{QStringLiteral("index"), current + 1}, {QStringLiteral("count"), count}}));
        restyle(m_counter, QStringLiteral("color: %1;").arg(c.textTertiary.name()));
    }
    // Stepping is pointless with one match, so the arrows need at least two.
    m_prevMatch->setVisible(count > 1);
    m_nextMatch->setVisible(count > 1);
    m_prevMatch->setIcon(AppIcons::icon(QStringLiteral("arrow_up"), c.textSecondary, 16));
    m_prevMatch->setAccessibleName(AppTr::t(QStringLiteral("searchPrevMatch")));
    m_nextMatch->setIcon(AppIcons::icon(QStringLiteral("arrow_down"), c.textSecondary, 16));
    m_nextMatch->setAccessibleName(AppTr::t(QStringLiteral("searchNextMatch")));
    m_closeSearch->setIcon(AppIcons::icon(QStringLiteral("close"), c.textSecondary, 16));
    m_closeSearch->setAccessibleName(AppTr::t(QStringLiteral("close")));
    QFont body = m_screen->font();
    body.setPixelSize(17);
    m_highlighted->setBaseFormat(body, c.textSecondary);
    m_highlighted->setMaxHeight(int(m_screen->window()->height() * 0.4));
    m_highlighted->setContent(m_view.activeTranscript, m_searchQuery, found, current);
}

void NoteTranscriptPanel::toggleSearch()
{
    m_searchOpen = !m_searchOpen;
    if (m_searchOpen) {
        // Opening search also expands the transcript, so closing it returns to the full text
        // rather than the preview.
        m_transcriptExpanded = true;
    } else {
        // Closing forgets the query and position, so a reopened search starts empty.
        m_searchQuery.clear();
        m_currentMatch = 0;
        m_searchField->clear();
    }
    Q_EMIT changed();
    // Focus is moved only after changed has been emitted.
    if (m_searchOpen)
        m_searchField->setFocus();
}

void NoteTranscriptPanel::setSearchQuery(const QString &query)
{
    m_searchQuery = query;
    // A new query always starts at its first match.
    m_currentMatch = 0;
    // setText is skipped when the field already holds the query, so the user's cursor position is
    // kept.
    if (m_searchField->text() != query)
        m_searchField->setText(query);
    if (m_searchOpen && !m_isEditing)
        refreshSearch();
}

void NoteTranscriptPanel::stepMatch(int delta)
{
    // Nothing to step to when there are no matches; the index stays as it is.
    const int count = int(matches().size());
    if (count == 0)
        return;
    m_currentMatch = steppedMatch(m_currentMatch, delta, count);
    refreshSearch();
}

bool NoteTranscriptPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Both the override request and the key press are caught, because Escape first arrives as
    // ShortcutOverride.
    if ((watched == m_searchField || watched == m_editor)
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Taking the override keeps the page stack's Escape from firing.
        event->accept();
        // The override is only claimed; acting on it as well would run the close or finish twice
        // for one key.
        if (event->type() != QEvent::KeyPress)
            return true;
        if (watched == m_searchField && m_searchOpen)
            toggleSearch();
        else if (watched == m_editor && m_isEditing)
            finishEdit();
        return true;
    }
    // All other events and keys pass on unchanged.
    return QObject::eventFilter(watched, event);
}

bool NoteTranscriptPanel::hasUnsavedEdit() const
{
    // A note that has gone has nowhere to save to.
    return m_isEditing && m_editor->toPlainText() != m_editBase && m_calls.note();
}

void NoteTranscriptPanel::startEdit()
{
    // With no note there is nothing to edit, and the editor stays closed.
    const auto n = m_calls.note();
    if (!n)
        return;
    // The transcript at the start of the edit is both the undo base and what hasUnsavedEdit and
    // save compare against.
    m_editBase = n->transcript();
    // setPlainText starts a fresh undo history at the stored transcript, so Undo never reaches text of
    // an earlier, cancelled edit.
    m_editor->setPlainText(m_editBase);
    m_isEditing = true;
    Q_EMIT changed();
    m_editor->setFocus();
}

void NoteTranscriptPanel::cancelEdit()
{
    const auto n = m_calls.note();
    // The editor is reset to the stored text (empty when the note is gone), so a later edit never
    // opens on discarded text.
    m_editor->setPlainText(n ? n->transcript() : QString());
    m_isEditing = false;
    Q_EMIT changed();
}

void NoteTranscriptPanel::finishEdit()
{
    // self is a parameter, not a capture: parameters are copied into the coroutine frame, while
    // captures would belong to the lambda object that dies at the end of this statement.
    auto flow = [](QPointer<NoteTranscriptPanel> self) -> QCoro::Task<void> {
        // self is used without a check here because this runs synchronously, before the first
        // suspension.
        auto settling = self->settleBeforeLeaving();
        const bool done = co_await std::move(settling);
        // After a save, saveEdit has already ended editing, so the m_isEditing test stops a second
        // cancel; on stay or a failed save the editor stays open.
        if (self && done && self->m_isEditing)
            self->cancelEdit();
    };
    unawaited(flow(QPointer<NoteTranscriptPanel>(this)));
}

void NoteTranscriptPanel::saveTranscript()
{
    auto flow = [](QPointer<NoteTranscriptPanel> self) -> QCoro::Task<void> {
        // Save goes through saveEdit without the leave dialog; its result is not needed here.
        auto saving = self->saveEdit();
        co_await std::move(saving);
    };
    unawaited(flow(QPointer<NoteTranscriptPanel>(this)));
}

QCoro::Task<bool> NoteTranscriptPanel::saveEdit()
{
    QPointer<NoteTranscriptPanel> self(this);
    // The edited text is sent together with the base it was edited from.
    auto saving = m_calls.save(m_editor->toPlainText(), m_editBase);
    const bool done = co_await std::move(saving);
    // Nothing is touched once the panel is gone; on a failed save the editor keeps the user's
    // text.
    if (!self || !done)
        co_return false;
    // On success editing ends and the editor reloads the transcript from the note.
    cancelEdit();
    co_return true;
}

// Yields true when the caller may leave: nothing was unsaved, the edit was discarded, or the save
// succeeded.
QCoro::Task<bool> NoteTranscriptPanel::settleBeforeLeaving()
{
    if (!hasUnsavedEdit())
        co_return true;
    QPointer<NoteTranscriptPanel> self(this);
    const UnsavedEditChoice choice = co_await m_ui.askLeaveUnsavedEdit();
    // Stay, or a panel destroyed while the dialog was open, keeps the caller where it is.
    if (!self || choice == UnsavedEditChoice::stay)
        co_return false;
    if (choice == UnsavedEditChoice::discard) {
        cancelEdit();
        co_return true;
    }
    // Any other choice saves, and leaving depends on whether that save succeeded.
    auto saving = saveEdit();
    co_return co_await std::move(saving);
}

void NoteTranscriptPanel::confirmClearText()
{
    QPointer<NoteTranscriptPanel> self(this);
    // ui is passed as a pointer parameter for the same frame-lifetime reason; only self is checked
    // after the dialog.
    auto flow = [](QPointer<NoteTranscriptPanel> self, NoteDetailUi *ui) -> QCoro::Task<void> {
        const bool yes = co_await ui->confirmClearText();
        if (!self || !yes)
            co_return;
        // Select-all and remove is one undoable step; nothing is saved until Save.
        QTextCursor cursor = self->m_editor->textCursor();
        // The whole document is selected rather than calling clear, which would drop the undo
        // history.
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        self->m_editor->setTextCursor(cursor);
    };
    unawaited(flow(self, &m_ui));
}

void NoteTranscriptPanel::copyTranscript()
{
    // The copied text is the active language's transcript from the view, not the editor's unsaved
    // text.
    QGuiApplication::clipboard()->setText(m_view.activeTranscript);
    m_ui.showSnack(AppTr::t(QStringLiteral("copiedToClipboard")));
}

} // namespace norvel
