/*
 * Builds the library screen: a header that swaps places with a selection bar, a search row with a
 * starred-only switch, a tag bar, and a stack showing skeletons, an error, an empty state or the
 * note list. It reads all state from a MemoriesController it owns, and it is that controller's
 * LibraryUi, answering its dialogs, snacks and page pushes. Controller signals are split so that
 * chrome updates never touch the list. A republish of the visible notes first tries patchList,
 * which redraws only the changed cards while no note changes section or month; otherwise
 * refreshList rebuilds the list model.
 */
#include "presentation/memories/memories_screen.h"

#include "config/memories_collaborators.h"
#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/log.h"
#include "core/utils/responsive.h"
#include "core/utils/tag_bar_pills.h"
#include "core/utils/unawaited.h"
#include "data/models/note_card_text.h"
#include "presentation/memories/all_tags_sheet.h"
#include "presentation/memories/memories_controller.h"
#include "presentation/memories/note_detail_screen.h"
#include "presentation/memories/note_list_view.h"
#include "presentation/memories/sync_language_picker_sheet.h"
#include "presentation/memories/tag_bar.h"
#include "presentation/memories/trash_screen.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/busy_spinner.h"
#include "presentation/shared/kit/responsive_body.h"
#include "presentation/shared/kit/sheet_parts.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/shell/page_navigator.h"
#include "services/tutorial_keys.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace norvel {

namespace {

// Duration of Snack::standard; the floating kinds use 3000 or 2000 ms in showSnack.
constexpr int kStandardSnackMs = 4000;

// Three grey placeholder cards while the notes load.
class Skeletons : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Each placeholder is 78 px tall with an 8 px gap and 16 px side insets, so the rows start at
    // y = 0, 86 and 172; inside each, one wide bar and two thin bars are drawn in the border
    // color.
    void paintEvent(QPaintEvent *) override
    {
        const EchoColors &c = colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int w = width() - 32;
        int y = 0;
        for (int i = 0; i < 3; ++i) {
            QPainterPath card;
            card.addRoundedRect(QRectF(16, y, w, 78), 16, 16);
            p.fillPath(card, c.surface);
            p.setPen(QPen(c.border, 1));
            p.drawPath(card);
            p.setPen(Qt::NoPen);
            p.setBrush(c.border);
            p.drawRoundedRect(QRectF(32, y + 16, 200, 12), 4, 4);
            p.drawRoundedRect(QRectF(32, y + 36, w - 32, 8), 4, 4);
            p.drawRoundedRect(QRectF(32, y + 50, 150, 8), 4, 4);
            y += 78 + 8;
        }
    }
};

QToolButton *toolButton(const QString &objectName, QWidget *parent)
{
    // Shared setup for the icon-only buttons: 22 px icons, flat until hovered (autoRaise), and a
    // pointing cursor.
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    return b;
}

QLabel *plain(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    // Plain text, so strings set later are never interpreted as rich text.
    l->setTextFormat(Qt::PlainText);
    SheetParts::alignLeading(l);
    return l;
}

void setPixelSize(QWidget *w, int px, QFont::Weight weight = QFont::Normal)
{
    // Only the pixel size and weight change; the family and other attributes inherited by the
    // widget stay.
    QFont f = w->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    w->setFont(f);
}

} // namespace

MemoriesScreen::MemoriesScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent),
      m_container(container),
      m_controller(new MemoriesController(memoriesCollaborators(container), *this, this))
{
    setObjectName(QStringLiteral("MemoriesScreen"));
    // build() must run before the connections and the refresh below, which use the widgets it
    // creates.
    build();

    // The list is the costly part: it is redrawn only when the visible notes or the screen state change.
    const auto chrome = [this] { refreshChrome(); };
    // Only this signal passes mayPatch = true: a republish of the visible notes may be patched in
    // place, while changed() rebuilds the list because the selection or the open months differ.
    connect(m_controller, &MemoriesController::listChanged, this, [this] { refreshList(true); });
    connect(m_controller, &MemoriesController::chromeChanged, this, chrome);
    connect(m_controller, &MemoriesController::changed, this, [this] { refresh(); });
    // The live count only feeds the header count and the empty-state texts, so it refreshes the
    // chrome alone.
    connect(m_controller, &MemoriesController::liveCountChanged, this, chrome);
    connect(m_controller, &MemoriesController::languageChanged, this, [this] {
        retranslate();
        refresh();
        update(); // the cards keep their last drawing until they paint again
    });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] {
        applyTheme();
        // refresh() reapplies the colors that refreshChrome picks, such as the star switch style
        // and the icons.
        refresh();
    });
    retranslate();
    applyTheme();
    refresh();
    // Built at start-up behind another tab: styling its widgets and sizing its layout while the loop is
    // idle keeps that out of the frame that first shows it.
    QTimer::singleShot(NoteListView::warmUpDelayMs, this, [this] {
        // A screen already visible was polished and laid out when it was shown.
        if (isVisible())
            return;
        ensurePolished();
        layout()->activate();
    });
}

MemoriesScreen::~MemoriesScreen() = default;

void MemoriesScreen::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // No wider than the window class's content width, centred.
    m_column = new QWidget;
    outer->addWidget(new ResponsiveBody(m_column, this));
    auto *v = new QVBoxLayout(m_column);
    v->setContentsMargins(16, 12, 16, 0);
    v->setSpacing(0);

    // Header, or the selection bar in its place: one slot as tall as the taller, so the list below does
    // not move when a selection starts or ends.
    auto *headerSlot = new QWidget(m_column);
    m_headerStack = new QStackedLayout(headerSlot);
    m_header = new QWidget(headerSlot);
    {
        auto *h = new QHBoxLayout(m_header);
        h->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = plain(m_header, QStringLiteral("title"));
        setPixelSize(m_title, 28, QFont::Bold);
        m_count = plain(m_header, QStringLiteral("count"));
        setPixelSize(m_count, 14);
        texts->addWidget(m_title);
        texts->addWidget(m_count);
        h->addLayout(texts, 1);
        m_trash = toolButton(QStringLiteral("trashButton"), m_header);
        connect(m_trash, &QToolButton::clicked, this, [this] { openTrash(); });
        h->addWidget(m_trash, 0, Qt::AlignVCenter);
        // Sync: shown only while signed in; a spinner takes the icon's place while any sync runs.
        m_sync = new QPushButton(m_header);
        m_sync->setObjectName(QStringLiteral("syncButton"));
        m_sync->setCursor(Qt::PointingHandCursor);
        m_sync->setIconSize(QSize(16, 16));
        // The spinner is a child of the button, so it sits over the icon area; refreshChrome
        // centres it vertically once the button has its height.
        m_syncSpinner = new BusySpinner(m_sync, 14, QColor::fromRgba(AppColors::secondary));
        m_syncSpinner->move(12, 9);
        m_syncSpinner->hide();
        TutorialKeys::attach(TutorialKeys::syncButton, m_sync);
        connect(m_sync, &QPushButton::clicked, this, [this] { unawaited(m_controller->performSync()); });
        h->addWidget(m_sync, 0, Qt::AlignVCenter);
    }
    m_headerStack->addWidget(m_header);

    m_selectionBar = new QWidget(headerSlot);
    {
        auto *h = new QHBoxLayout(m_selectionBar);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        m_closeSelection = toolButton(QStringLiteral("closeSelection"), m_selectionBar);
        connect(m_closeSelection, &QToolButton::clicked, m_controller, &MemoriesController::exitSelection);
        m_selected = plain(m_selectionBar, QStringLiteral("selectedCount"));
        setPixelSize(m_selected, 17, QFont::DemiBold);
        m_selectAll = new QPushButton(m_selectionBar);
        m_selectAll->setObjectName(QStringLiteral("selectAll"));
        m_selectAll->setFlat(true);
        m_selectAll->setCursor(Qt::PointingHandCursor);
        m_selectAll->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; background: transparent; font-size: 15px; "
                           "font-weight: 600; padding: 4px 8px; }")
                .arg(AppColors::css(AppColors::secondary)));
        connect(m_selectAll, &QPushButton::clicked, m_controller, &MemoriesController::selectAll);
        m_batchTag = toolButton(QStringLiteral("batchTag"), m_selectionBar);
        // The batch coroutines are started unawaited; they report back through their dialogs and
        // snacks, and the controller ends the selection itself.
        connect(m_batchTag, &QToolButton::clicked, this, [this] { unawaited(m_controller->batchTag()); });
        m_batchExport = toolButton(QStringLiteral("batchExport"), m_selectionBar);
        connect(m_batchExport, &QToolButton::clicked, this, [this] { unawaited(m_controller->batchExport()); });
        m_batchDelete = toolButton(QStringLiteral("batchDelete"), m_selectionBar);
        connect(m_batchDelete, &QToolButton::clicked, this, [this] { unawaited(m_controller->batchDelete()); });
        h->addWidget(m_closeSelection);
        h->addWidget(m_selected, 1);
        h->addWidget(m_selectAll);
        h->addWidget(m_batchTag);
        h->addWidget(m_batchExport);
        h->addWidget(m_batchDelete);
    }
    m_headerStack->addWidget(m_selectionBar);
    v->addWidget(headerSlot);
    v->addSpacing(8 + 12);

    // Search row.
    m_searchRow = new QWidget(m_column);
    {
        auto *h = new QHBoxLayout(m_searchRow);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        m_search = new QLineEdit(m_searchRow);
        m_search->setObjectName(QStringLiteral("search"));
        m_search->setMinimumHeight(40);
        m_search->setClearButtonEnabled(true);
        TutorialKeys::attach(TutorialKeys::searchBar, m_search);
        // Every edit is handed over, and the controller waits for a pause in typing before the
        // search state changes.
        connect(m_search, &QLineEdit::textChanged, m_controller, &MemoriesController::onSearchChanged);
        m_star = toolButton(QStringLiteral("starFilter"), m_searchRow);
        m_star->setFixedSize(40, 40);
        connect(m_star, &QToolButton::clicked, m_controller, &MemoriesController::toggleStarredOnly);
        h->addWidget(m_search, 1);
        h->addWidget(m_star);
    }
    v->addWidget(m_searchRow);
    v->addSpacing(12);

    m_tagBar = new TagBar(m_column);
    // The tag bar only forwards presses: the controller changes the filter, and chromeChanged
    // brings the new pills back through refreshChrome.
    m_tagBar->onAll = [this] { m_controller->clearTagFilter(); };
    m_tagBar->onTag = [this](const QString &tag) { m_controller->toggleTagFilter(tag); };
    m_tagBar->onMore = [this] { showAllTagsSheet(); };
    v->addWidget(m_tagBar);
    v->addSpacing(8);

    m_body = new QStackedWidget(m_column);
    m_skeleton = new Skeletons(m_body);
    m_error = plain(m_body, QStringLiteral("error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::error)));
    m_empty = new QWidget(m_body);
    {
        auto *e = new QVBoxLayout(m_empty);
        e->addStretch(1);
        auto *iconLabel = new QLabel(m_empty);
        iconLabel->setObjectName(QStringLiteral("emptyIcon"));
        iconLabel->setAlignment(Qt::AlignCenter);
        e->addWidget(iconLabel);
        m_emptyTitle = plain(m_empty, QStringLiteral("emptyTitle"));
        m_emptyTitle->setAlignment(Qt::AlignCenter);
        m_emptyTitle->setWordWrap(true);
        setPixelSize(m_emptyTitle, 20, QFont::DemiBold);
        m_emptyHint = plain(m_empty, QStringLiteral("emptyHint"));
        m_emptyHint->setAlignment(Qt::AlignCenter);
        m_emptyHint->setWordWrap(true);
        m_demo = new QPushButton(m_empty);
        m_demo->setObjectName(QStringLiteral("demoButton"));
        m_demo->setCursor(Qt::PointingHandCursor);
        // Checked here as well as in generateDemo, so a second click while a demo is being made
        // starts no coroutine.
        connect(m_demo, &QPushButton::clicked, this, [this] {
            if (!m_controller->generatingDemo())
                unawaited(m_controller->generateDemo());
        });
        m_demoDesc = plain(m_empty, QStringLiteral("demoDesc"));
        m_demoDesc->setAlignment(Qt::AlignCenter);
        m_demoDesc->setWordWrap(true);
        e->addWidget(m_emptyTitle);
        e->addWidget(m_emptyHint);
        e->addSpacing(16);
        e->addWidget(m_demo, 0, Qt::AlignHCenter);
        e->addWidget(m_demoDesc);
        e->addStretch(2);
    }
    m_list = new NoteListView(m_body);
    m_list->setSideMargin(0); // the column already keeps the side margins
    // Card callbacks forward to the controller; whole notes are passed where the controller needs
    // their id check or their shown tags.
    m_list->onTap = [this](const MeetingNote &n) { m_controller->tapNote(n); };
    m_list->onLongPress = [this](const MeetingNote &n) { m_controller->longPressNote(n); };
    m_list->onStarToggle = [this](const QString &id) { m_controller->toggleStar(id); };
    m_list->onPinToggle = [this](const QString &id) { m_controller->togglePin(id); };
    m_list->onMonthTap = [this](const QString &key) { m_controller->toggleMonth(key); };
    m_list->onCancelProcessing = [this](const QString &id) { m_controller->cancelProcessing(id); };
    m_list->onRemoveTag = [this](const MeetingNote &n, const QString &tag) { m_controller->removeTag(n, tag); };
    // listState() and refreshList pick pages by pointer, so the order they are added in does not
    // matter.
    m_body->addWidget(m_skeleton);
    m_body->addWidget(m_error);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_list);
    v->addWidget(m_body, 1);
}

// Names the page shown; any page other than the three fixed ones counts as the list.
QString MemoriesScreen::listState() const
{
    QWidget *w = m_body->currentWidget();
    return w == m_skeleton ? QStringLiteral("loading")
        : w == m_error     ? QStringLiteral("error")
        : w == m_empty     ? QStringLiteral("empty")
                           : QStringLiteral("list");
}

void MemoriesScreen::retranslate()
{
    m_title->setText(AppTr::t(QStringLiteral("meetingNotes")));
    m_trash->setAccessibleName(AppTr::t(QStringLiteral("trash")));
    m_trash->setToolTip(AppTr::t(QStringLiteral("trash")));
    m_sync->setText(AppTr::t(QStringLiteral("sync")));
    m_closeSelection->setAccessibleName(AppTr::t(QStringLiteral("cancel")));
    m_selectAll->setText(AppTr::t(QStringLiteral("selectAll")));
    m_batchTag->setAccessibleName(AppTr::t(QStringLiteral("batchTagTitle")));
    m_batchExport->setAccessibleName(AppTr::t(QStringLiteral("export")));
    m_batchDelete->setAccessibleName(AppTr::t(QStringLiteral("delete")));
    m_search->setPlaceholderText(AppTr::t(QStringLiteral("searchNotes")));
    m_emptyHint->setText(AppTr::t(QStringLiteral("recordToStart")));
    m_demoDesc->setText(AppTr::t(QStringLiteral("tryDemoDesc")));
    m_tagBar->retranslate();
    // The empty-state title and icon depend on the language, and refreshEmptyState sets them after
    // the other texts.
    refreshEmptyState();
}

void MemoriesScreen::refreshEmptyState(bool force)
{
    // With notes in the library an empty list means the search or a filter matches none of them: the
    // first-run texts and the demo would be wrong there.
    const bool noMatch = m_controller->liveCount() > 0;
    // Without force nothing is redone while the choice stays the same; refreshChrome calls this on
    // each chrome change, so the icon pixmap is not rebuilt every time.
    if (!force && m_emptyNoMatch == noMatch)
        return;
    m_emptyNoMatch = noMatch;
    // Example: with 5 live notes and a search that matches none, the title reads noMatchingNotes
    // and the hint, the demo button and its description hide; with 0 live notes the first-run
    // texts show.
    m_emptyTitle->setText(AppTr::t(noMatch ? QStringLiteral("noMatchingNotes") : QStringLiteral("noNotesYet")));
    m_emptyHint->setVisible(!noMatch);
    m_demo->setVisible(!noMatch);
    m_demoDesc->setVisible(!noMatch);
    // The icon label is found by its object name because build() keeps no member for it; the
    // pixmap is drawn at the screen's device pixel ratio.
    m_empty->findChild<QLabel *>(QStringLiteral("emptyIcon"))
        ->setPixmap(AppIcons::pixmap(noMatch ? QStringLiteral("search") : QStringLiteral("description"),
                                     colors().textMuted, 56, devicePixelRatioF()));
}

void MemoriesScreen::applyTheme()
{
    const EchoColors &c = colors();
    // The labels take their text color from the palette's WindowText role.
    const auto color = [](QWidget *w, const QColor &col) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::WindowText, col);
        w->setPalette(pal);
    };
    color(m_title, c.textPrimary);
    color(m_count, c.textSecondary);
    color(m_selected, c.textPrimary);
    color(m_emptyTitle, c.textPrimary);
    color(m_emptyHint, c.textSecondary);
    color(m_demoDesc, c.textTertiary);
    m_trash->setIcon(AppIcons::icon(QStringLiteral("trash"), c.textSecondary, 22));
    m_closeSelection->setIcon(AppIcons::icon(QStringLiteral("close"), c.textPrimary, 22));
    m_batchTag->setIcon(AppIcons::icon(QStringLiteral("tag"), c.textPrimary, 22));
    m_batchExport->setIcon(AppIcons::icon(QStringLiteral("share"), c.textPrimary, 22));
    m_batchDelete->setIcon(AppIcons::icon(QStringLiteral("trash"), QColor::fromRgba(AppColors::error), 22));
    // The empty-state icon is tinted with a theme color, so it is redrawn here.
    refreshEmptyState();
    // The leading search action is added once and only re-iconed later; adding it on every theme
    // change would stack several icons in the field.
    if (m_searchIcon)
        m_searchIcon->setIcon(AppIcons::icon(QStringLiteral("search"), c.textMuted, 18));
    else
        m_searchIcon = m_search->addAction(AppIcons::icon(QStringLiteral("search"), c.textMuted, 18),
                                           QLineEdit::LeadingPosition);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 12px; "
                                           "padding: 0 8px; color: %3; font-size: 15px; }")
                                .arg(c.surface.name(), c.border.name(), c.textPrimary.name()));
    m_sync->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px "
                                         "solid %3; border-radius: 16px; padding: 6px 12px; "
                                         "font-size: 14px; font-weight: 600; }")
                              .arg(AppColors::cssRgba(AppColors::secondary, 0.14), AppColors::css(AppColors::secondary),
                                   AppColors::cssRgba(AppColors::secondary, 0.4)));
    m_demo->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px "
                                         "solid %3; border-radius: 18px; padding: 8px 18px; "
                                         "font-size: 15px; font-weight: 600; }")
                              .arg(AppColors::cssRgba(AppColors::secondary, 0.14), AppColors::css(AppColors::secondary),
                                   AppColors::cssRgba(AppColors::secondary, 0.4)));
    update();
}

void MemoriesScreen::refresh()
{
    // Chrome first, then the list.
    refreshChrome();
    refreshList();
}

void MemoriesScreen::refreshChrome()
{
    const EchoColors &c = colors();
    MemoriesController &ctl = *m_controller;

    // Header or selection bar.
    m_headerStack->setCurrentWidget(ctl.selectionMode() ? m_selectionBar : m_header);
    m_count->setText(NoteCardText::sessionsRecorded(ctl.liveCount()));
    refreshEmptyState(false);
    m_selected->setText(AppTr::t(QStringLiteral("selectedCount"),
                                 {{QStringLiteral("count"), QString::number(ctl.selectedIds().size())}}));

    // Star switch: amber while on.
    const bool starred = ctl.starredOnly();
    const QColor amber = QColor::fromRgba(AppColors::amber400);
    m_star->setIcon(AppIcons::icon(starred ? QStringLiteral("star") : QStringLiteral("star_outline"),
                                   starred ? amber : c.textSecondary, 20));
    m_star->setProperty("on", starred);
    QColor tint = amber;
    tint.setAlphaF(0.15f);
    const QString starStyle
        = QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 12px; }")
              .arg(starred ? tint.name(QColor::HexArgb) : c.surface.name(), starred ? amber.name() : c.border.name());
    if (m_star->styleSheet() != starStyle) // a new style sheet repolishes; the list republishes often
        m_star->setStyleSheet(starStyle);

    // Tag bar.
    const QList<TagPill> pills = tagBarPills(ctl.allTags(), ctl.tagFilter());
    m_tagBar->setPills(pills);
    m_tagBar->setVisible(!pills.isEmpty());

    // Sync button.
    const bool syncing = ctl.syncing();
    // Hidden when signed out, and disabled while any sync runs so no second sync can start from
    // it.
    m_sync->setVisible(ctl.signedIn());
    m_sync->setEnabled(!syncing);
    if (syncing) {
        QPixmap blank(16, 16); // keeps the text in place under the spinner
        blank.fill(Qt::transparent);
        m_sync->setIcon(QIcon(blank));
        // Centred vertically: a 32 px tall button gives (32 - 14) / 2 = 9, and a button not yet
        // sized gives a negative value, clamped to 0.
        m_syncSpinner->move(13, std::max(0, (m_sync->height() - 14) / 2));
    } else {
        m_sync->setIcon(AppIcons::icon(QStringLiteral("sync"), QColor::fromRgba(AppColors::secondary), 16));
    }
    m_syncSpinner->setVisible(syncing);

    // Demo button.
    if (ctl.generatingDemo()) {
        m_demo->setText(AppTr::t(QStringLiteral("generatingDemo")));
        m_demo->setIcon(QIcon());
    } else {
        m_demo->setText(AppTr::t(QStringLiteral("tryDemo")));
        m_demo->setIcon(AppIcons::icon(QStringLiteral("sparkle"), QColor::fromRgba(AppColors::secondary), 16));
    }
}

void MemoriesScreen::refreshList(bool mayPatch)
{
    MemoriesController &ctl = *m_controller;
    const NoteListState &state = ctl.listState();
    // Only a republish of a loaded list may be patched; loading, an error or a failed patch falls
    // through to the full path below.
    if (mayPatch && state.hasValue() && patchList(state.value()))
        return;
    // Every full path forgets the build snapshot, so patching resumes only after the list has been
    // rebuilt and shown.
    m_built.reset();
    if (state.isLoading()) {
        m_body->setCurrentWidget(m_skeleton);
    } else if (state.hasError()) {
        // The error text is appended directly to the localized prefix.
        m_error->setText(AppTr::t(QStringLiteral("errorOccurred")) + state.errorText());
        m_body->setCurrentWidget(m_error);
    } else if (state.value().isEmpty()) {
        m_body->setCurrentWidget(m_empty);
    } else {
        NoteListView::Model model;
        model.notes = state.value();
        model.list = ctl.items();
        model.expanded = ctl.expandedMonths();
        model.selectionMode = ctl.selectionMode();
        model.selected = ctl.selectedIds();
        model.language = AppTr::currentLanguage();
        m_list->setModel(std::move(model));
        m_body->setCurrentWidget(m_list);
        // Records what the list was built from (the notes, whether a search was on and the current
        // month) for patchList to compare against.
        m_built = Built{state.value(), ctl.searching(), LibraryGrouping::monthKey(DateTime::nowLocal())};
    }
}

bool MemoriesScreen::patchList(const QList<MeetingNote> &notes)
{
    // A patch needs a built list that is showing, and the same search on or off as at the build,
    // since the grouping depends on the search.
    if (!m_built || m_body->currentWidget() != m_list || m_built->searching != m_controller->searching())
        return false;
    const DateTime now = DateTime::nowLocal();
    // A new month since the build changes which group is current, so the list is rebuilt instead.
    if (m_built->currentMonth != LibraryGrouping::monthKey(now))
        return false;
    // A nullopt result rules out patching; otherwise the positions it returns are checked below,
    // with 8 passed as its limit.
    const auto changed = LibraryGrouping::changedPositions(m_built->notes, notes, 8);
    if (!changed)
        return false;
    // Each changed note must stay in its section and month group; the counts then stand as they are.
    for (int i : *changed) {
        const MeetingNote &before = m_built->notes.at(i);
        const MeetingNote &after = notes.at(i);
        // Example: starring a note keeps the patch, but pinning it moves it to another section,
        // and a note whose month key changes moves to another group, so either case forces a
        // rebuild.
        if (before.pinned() != after.pinned()
            || LibraryGrouping::monthKeyOf(before, now) != LibraryGrouping::monthKeyOf(after, now))
            return false;
    }
    // The snapshot is updated even when no position changed, so the next comparison starts from
    // these notes.
    m_built->notes = notes;
    if (!changed->isEmpty())
        m_list->patchNotes(notes, *changed);
    return true;
}

void MemoriesScreen::applyMargins()
{
    // The side padding follows the window's size when there is a window, else the screen's own
    // size; the top and bottom margins stay 12 and 0.
    const int margin = int(Responsive::horizontalPadding(window() ? QSizeF(window()->size()) : QSizeF(size())));
    if (auto *v = qobject_cast<QVBoxLayout *>(m_column->layout()))
        v->setContentsMargins(margin, 12, margin, 0);
}

void MemoriesScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    applyMargins();
}

void MemoriesScreen::paintEvent(QPaintEvent *)
{
    // The screen fills its background itself with the theme color.
    QPainter(this).fillRect(rect(), colors().background);
}

void MemoriesScreen::mousePressEvent(QMouseEvent *e)
{
    // A tap outside the controls takes the focus from the search field.
    m_search->clearFocus();
    QWidget::mousePressEvent(e);
}

void MemoriesScreen::showAllTagsSheet()
{
    const QStringList tags = m_controller->allTags();
    const auto filter = m_controller->tagFilter();
    const QMap<QString, int> counts = m_controller->tagCounts();
    auto *sheet = new AllTagsSheet(tags, filter, counts, this);
    // Choosing a tag toggles the filter directly; a removal goes to the controller, which asks for
    // confirmation and then closes the sheet through closeTagSheet.
    connect(sheet, &AllTagsSheet::tagChosen, m_controller, &MemoriesController::toggleTagFilter);
    connect(sheet, &AllTagsSheet::removeEverywhereRequested, this,
            [this](const QString &tag, int count) { unawaited(m_controller->removeTagEverywhere(tag, count)); });
    // The sheet runs in an unawaited coroutine that holds only a QPointer to the screen, as the
    // screen may go away while the sheet is open.
    auto run = [](QPointer<MemoriesScreen> self, QWidget *content) -> QCoro::Task<void> {
        BottomSheetOptions options;
        options.scrollControlled = true;
        auto showing = BottomSheet::show(self, content, options);
        co_await std::move(showing);
    };
    unawaited(run(QPointer<MemoriesScreen>(this), sheet));
    // Kept so that closeTagSheet can close this sheet once a tag removal is confirmed.
    m_tagSheet = BottomSheet::of(sheet);
}

void MemoriesScreen::closeTagSheet()
{
    if (m_tagSheet)
        m_tagSheet->close();
}

QCoro::Task<std::optional<QString>> MemoriesScreen::askTag()
{
    // Guarded pointers to the dialog and the field, as either may be destroyed while run() is
    // awaited.
    QPointer<ThemedDialog> d = new ThemedDialog(this);
    d->setTitle(AppTr::t(QStringLiteral("batchTagTitle")));
    auto *field = new QLineEdit(d);
    field->setObjectName(QStringLiteral("tagField"));
    field->setPlaceholderText(AppTr::t(QStringLiteral("batchTagHint")));
    d->setBodyWidget(field);
    d->addAction(AppTr::t(QStringLiteral("cancel")), QVariant());
    QPushButton *add
        = d->addAction(AppTr::t(QStringLiteral("add")), QStringLiteral("add"), QColor::fromRgba(AppColors::secondary));
    // Pressing Enter in the field acts as the Add button.
    connect(field, &QLineEdit::returnPressed, add, &QPushButton::click);
    QPointer<QLineEdit> f(field);
    field->setFocus();
    auto run = d->run();
    const auto r = co_await std::move(run);
    std::optional<QString> text;
    // Text is returned only for the "add" result with the field still alive; Cancel (a null
    // QVariant) or closing the dialog gives nullopt.
    if (r && r->toString() == QLatin1String("add") && f)
        text = f->text();
    // The dialog is deleted only if it still exists, and through deleteLater.
    if (d)
        d->deleteLater();
    co_return text;
}

QCoro::Task<std::optional<bool>> MemoriesScreen::confirmBatchDelete(int count)
{
    ConfirmSpec confirm{
        AppTr::t(QStringLiteral("batchDeleteTitle")),
        AppTr::t(QStringLiteral("batchDeleteBody"), {{QStringLiteral("count"), QString::number(count)}}),
        AppTr::t(QStringLiteral("cancel")), AppTr::t(QStringLiteral("delete")), true};
    auto asking = showConfirmDialog(this, std::move(confirm));
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<bool>> MemoriesScreen::confirmRemoveTag(QString tag, int count)
{
    ConfirmSpec confirm{AppTr::t(QStringLiteral("removeTagEverywhere")),
                        AppTr::t(QStringLiteral("removeTagEverywhereConfirm"),
                                 {{QStringLiteral("tag"), tag}, {QStringLiteral("count"), QString::number(count)}}),
                        AppTr::t(QStringLiteral("cancel")), AppTr::t(QStringLiteral("remove")), true};
    auto asking = showConfirmDialog(this, std::move(confirm));
    co_return co_await std::move(asking);
}

void MemoriesScreen::showSnack(const QString &text, Snack kind)
{
    // Example: Snack::standard shows for 4000 ms, floating3s for 3000, and every other kind for
    // 2000.
    const int ms = kind == Snack::standard ? kStandardSnackMs : kind == Snack::floating3s ? 3000 : 2000;
    SnackBar::show(this, text, ms);
}

void MemoriesScreen::pushPage(QWidget *page)
{
    PageNavigator *nav = PageNavigator::of(this);
    // Without a navigator nothing would own the page, so it is deleted and the failed open is
    // logged.
    if (!nav) {
        logLine(QStringLiteral("[Memories] no page stack to open a page on"));
        page->deleteLater();
        return;
    }
    nav->push(page);
}

QCoro::Task<std::optional<QStringList>> MemoriesScreen::pickSyncLanguages(QList<MeetingNote> notes)
{
    // The sheet is given the stored languages and the saver, which stores a new choice itself.
    return SyncLanguagePickerSheet::show(this, std::move(notes), m_controller->syncLanguages(),
                                         m_controller->syncLanguagesSaver());
}

void MemoriesScreen::openNote(const QString &id)
{
    auto *page = new NoteDetailScreen(m_container, id);
    // The connection uses the page as its context, so it goes away with the page; the navigator is
    // looked up from the page when it asks to close.
    connect(page, &NoteDetailScreen::closeRequested, page, [page] {
        if (PageNavigator *nav = PageNavigator::of(page))
            nav->pop(page);
    });
    pushPage(page);
}

void MemoriesScreen::openTrash()
{
    // The trash page is pushed like a note page and shares the same container.
    pushPage(new TrashScreen(m_container));
}

} // namespace norvel
