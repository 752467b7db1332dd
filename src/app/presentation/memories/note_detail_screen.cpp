#include "presentation/memories/note_detail_screen.h"

#include "config/ai_providers.h"
#include "config/app_locale_provider.h"
#include "config/note_detail_actions.h"
#include "config/note_providers.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/theme/category_colors.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "core/utils/formatters.h"
#include "core/utils/language_label.h"
#include "core/utils/relative_time.h"
#include "core/utils/responsive.h"
#include "core/utils/unawaited.h"
#include "presentation/memories/audio_player_bar.h"
#include "presentation/memories/clamped_text.h"
#include "presentation/memories/highlighted_transcript.h"
#include "presentation/memories/key_points_section.h"
#include "presentation/memories/note_detail_controller.h"
#include "presentation/memories/note_detail_sheets.h"
#include "presentation/memories/note_export_sheet.h"
#include "presentation/memories/tier_chip.h"
#include "presentation/shared/app_icons.h"
#include "presentation/shared/busy_spinner.h"
#include "presentation/shared/flow_layout.h"
#include "presentation/shared/local_llm_chip.h"
#include "presentation/shared/snack_bar.h"
#include "presentation/shared/transcription_mode_ui.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace norvel {

namespace {

constexpr QRgb kAccent = 0xFFF87171;
constexpr QRgb kAccentRed = 0xFFDC2626;
constexpr QRgb kError = 0xFFEF4444;
constexpr QRgb kAmber = 0xFFFBBF24;
constexpr QRgb kGreen = 0xFF34D399;

QString css(QRgb c, double alpha = 1.0)
{
    const QColor q = QColor::fromRgba(c);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(q.red())
        .arg(q.green())
        .arg(q.blue())
        .arg(int(std::round(alpha * 255)));
}

QLabel *plain(QWidget *parent, const QString &text = {})
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QToolButton *iconButton(QWidget *parent, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(20, 20));
    return b;
}

// Re-polishing a widget costs as much as its first styling, so unchanged sheets are not set again.
void restyle(QWidget *w, const QString &css)
{
    if (w->styleSheet() != css)
        w->setStyleSheet(css);
}

// Rebuilt rows may be cleared from inside one of their own buttons' signals, so they are detached at
// once and deleted later.
void discard(QWidget *w)
{
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            discard(w);
        else if (QLayout *l = item->layout())
            clearLayout(l);
        delete item;
    }
}

// A pill with an icon and a label; busy shows "..." in the accent red, dimmed mutes it and takes no taps.
class ActionButton : public QPushButton
{
public:
    ActionButton(const QString &objectName, QWidget *parent) : QPushButton(parent)
    {
        setObjectName(objectName);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(44);
        setIconSize(QSize(18, 18));
    }

    void apply(const QString &iconName, const QString &label, QRgb color, bool busy, bool dimmed)
    {
        m_busy = busy;
        m_dimmed = dimmed;
        setProperty("busy", busy);
        setProperty("dimmed", dimmed);
        setEnabled(!busy && !dimmed);
        const QColor muted = colors().textMuted;
        const QColor c = dimmed ? muted : QColor::fromRgba(color);
        IconSpinner::showBusy(this, busy, 18, QColor::fromRgba(kAccentRed), AppIcons::icon(iconName, c, 18));
        if (busy) {
            setText(label + QStringLiteral("..."));
            restyle(
                this,
                QStringLiteral("QPushButton { color: %1; font-weight: 700; border: 1px solid %2; border-radius: 12px; "
                               "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %3, stop:1 %4); }")
                    .arg(css(kAccentRed), css(kAccentRed, 0.5), css(kAccentRed, 0.12), css(0xFF9333EA, 0.12)));
            return;
        }
        setText(label);
        const QString fg
            = dimmed ? QStringLiteral("rgba(%1,%2,%3,128)").arg(c.red()).arg(c.green()).arg(c.blue()) : c.name();
        restyle(this,
                QStringLiteral("QPushButton { color: %1; font-weight: 700; border: 1px solid %2; border-radius: 12px; "
                               "background: %3; padding: 0 10px; }")
                    .arg(fg, css(c.rgba(), dimmed ? 0.12 : 0.25), css(c.rgba(), dimmed ? 0.05 : 0.10)));
    }

private:
    bool m_busy = false;
    bool m_dimmed = false;
};

QToolButton *pill(QWidget *parent, const QString &objectName, const QString &icon, const QString &text, QColor color)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIcon(AppIcons::icon(icon, color, 16));
    b->setIconSize(QSize(16, 16));
    b->setText(text);
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 12px; "
                                    "padding: 4px 10px; font-weight: 600; }")
                         .arg(color.name(), css(color.rgba(), 0.10)));
    return b;
}

} // namespace

// Hands the flows' questions to the screen's sheets, or to a test's answers.
class NoteDetailScreen::ForwardingPrompts : public NoteDetailPrompts
{
public:
    ForwardingPrompts(QWidget *screen, ProviderContainer &container) : sheets(screen, container) { }
    NoteDetailPrompts &target() { return override ? *override : sheets; }

    void snack(const QString &text) override { target().snack(text); }
    QCoro::Task<CloudAiSignInOutcome> signIn() override { return target().signIn(); }
    QCoro::Task<std::optional<bool>> askDeleteScope() override { return target().askDeleteScope(); }
    QCoro::Task<bool> confirmDeleteAudio() override { return target().confirmDeleteAudio(); }
    QCoro::Task<bool> confirmClearText() override { return target().confirmClearText(); }
    QCoro::Task<std::optional<QString>> pickTranslateLanguage() override { return target().pickTranslateLanguage(); }
    QCoro::Task<std::optional<TranslationScope>> pickTranslationScope(QString name) override
    {
        return target().pickTranslationScope(std::move(name));
    }

    NoteDetailSheets sheets;
    NoteDetailPrompts *override = nullptr;
};

NoteDetailScreen::NoteDetailScreen(ProviderContainer &container, const QString &noteId, QWidget *parent)
    : QWidget(parent),
      m_container(container),
      m_noteId(noteId),
      m_prompts(std::make_unique<ForwardingPrompts>(this, container))
{
    setObjectName(QStringLiteral("NoteDetailScreen"));
    setAttribute(Qt::WA_StyledBackground);
    m_controller = new NoteDetailController(container, noteId, *m_prompts, this);
    build();
    connect(m_controller, &NoteDetailController::stateChanged, this, &NoteDetailScreen::refresh);
    connect(m_controller, &NoteDetailController::closeRequested, this, &NoteDetailScreen::closeRequested);
    connect(&container.read(meetingNotesProvider), &NotifierBase::changed, this, &NoteDetailScreen::refresh);
    connect(&container.read(appLocaleProvider), &NotifierBase::changed, this, &NoteDetailScreen::refresh);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &NoteDetailScreen::refresh);
    refresh();
    unawaited(m_controller->loadAudioFileSize());
}

NoteDetailScreen::~NoteDetailScreen()
{
    // The controller's flows talk to the prompts; both go before the widgets.
    delete m_controller;
    m_controller = nullptr;
}

void NoteDetailScreen::setPrompts(NoteDetailPrompts *prompts)
{
    m_prompts->override = prompts;
}

void NoteDetailScreen::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    // Not found.
    m_notFound = new QWidget(m_pages);
    m_notFound->setObjectName(QStringLiteral("noteNotFound"));
    auto *nf = new QVBoxLayout(m_notFound);
    m_notFoundBack = iconButton(m_notFound, QStringLiteral("notFoundBack"));
    m_notFoundBack->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_notFoundBack, &QToolButton::clicked, this, &NoteDetailScreen::closeRequested);
    nf->addWidget(m_notFoundBack, 0, Qt::AlignLeft);
    nf->addStretch(1);
    m_notFoundText = plain(m_notFound);
    m_notFoundText->setAlignment(Qt::AlignCenter);
    nf->addWidget(m_notFoundText);
    nf->addStretch(1);
    m_pages->addWidget(m_notFound);

    m_page = new QWidget(m_pages);
    auto *pv = new QVBoxLayout(m_page);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(0);
    buildHeader(pv);

    m_scroll = new QScrollArea(m_page);
    m_scroll->setObjectName(QStringLiteral("noteDetailScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A flat bar: the default style's shaded one, as tall as the window, cost a good part of each frame.
    m_scroll->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128,128,128,110); border-radius: 4px; min-height: 32px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    auto *column = new QWidget;
    auto *cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 8, 0, 32);
    cv->setSpacing(14);

    m_title = plain(column);
    m_title->setObjectName(QStringLiteral("noteTitle"));
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cv->addWidget(m_title);

    m_meta = new QWidget(column);
    m_meta->setObjectName(QStringLiteral("metaChips"));
    new FlowLayout(m_meta, 10, 6);
    cv->addWidget(m_meta);

    m_banner = new QWidget(column);
    m_banner->setObjectName(QStringLiteral("untranslatedBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    auto *bh = new QHBoxLayout(m_banner);
    bh->setContentsMargins(12, 10, 12, 10);
    auto *bannerIcon = new QLabel(m_banner);
    bannerIcon->setPixmap(AppIcons::pixmap(QStringLiteral("info"), QColor::fromRgba(kAccent), 16));
    bh->addWidget(bannerIcon, 0, Qt::AlignTop);
    m_bannerText = plain(m_banner);
    m_bannerText->setWordWrap(true);
    bh->addWidget(m_bannerText, 1);
    cv->addWidget(m_banner);

    m_participants = new QWidget(column);
    m_participants->setObjectName(QStringLiteral("participants"));
    auto *ph = new QHBoxLayout(m_participants);
    ph->setContentsMargins(0, 0, 0, 0);
    auto *peopleIcon = new QLabel(m_participants);
    peopleIcon->setObjectName(QStringLiteral("peopleIcon"));
    ph->addWidget(peopleIcon, 0, Qt::AlignTop);
    m_participantsText = plain(m_participants);
    m_participantsText->setWordWrap(true);
    ph->addWidget(m_participantsText, 1);
    cv->addWidget(m_participants);

    // Audio block.
    m_audioBlock = new QWidget(column);
    m_audioBlock->setObjectName(QStringLiteral("audioBlock"));
    m_audioLayout = new QVBoxLayout(m_audioBlock);
    m_audioLayout->setContentsMargins(0, 0, 0, 0);
    m_audioLayout->setSpacing(8);
    auto *audioRow = new QWidget(m_audioBlock);
    auto *ar = new QHBoxLayout(audioRow);
    ar->setContentsMargins(0, 0, 0, 0);
    m_audioSize = plain(audioRow);
    m_audioSize->setObjectName(QStringLiteral("audioSize"));
    ar->addWidget(m_audioSize);
    ar->addStretch(1);
    m_deleteAudio
        = pill(audioRow, QStringLiteral("deleteAudio"), QStringLiteral("trash"), QString(), QColor::fromRgba(kError));
    connect(m_deleteAudio, &QToolButton::clicked, this, [this] { unawaited(m_controller->deleteAudioOnly()); });
    m_reTranscribe = pill(audioRow, QStringLiteral("reTranscribe"), QStringLiteral("refresh"), QString(),
                          QColor::fromRgba(kAmber));
    connect(m_reTranscribe, &QToolButton::clicked, this, [this] { unawaited(m_controller->reTranscribe()); });
    ar->addWidget(m_deleteAudio);
    ar->addWidget(m_reTranscribe);
    m_audioLayout->addWidget(audioRow);
    cv->addWidget(m_audioBlock);

    // Analysis card.
    m_analysisCard = new QWidget(column);
    m_analysisCard->setObjectName(QStringLiteral("unlockAiCard"));
    m_analysisCard->setAttribute(Qt::WA_StyledBackground);
    auto *acv = new QVBoxLayout(m_analysisCard);
    acv->setContentsMargins(16, 16, 16, 16);
    acv->setSpacing(8);
    auto *acTop = new QHBoxLayout;
    auto *acIcon = new QLabel(m_analysisCard);
    acIcon->setFixedSize(36, 36);
    acIcon->setAlignment(Qt::AlignCenter);
    acIcon->setPixmap(AppIcons::pixmap(QStringLiteral("sparkles"), Qt::white, 20));
    acIcon->setStyleSheet(QStringLiteral("background: #F97316; border-radius: 10px;"));
    m_analysisTitle = plain(m_analysisCard);
    m_analysisTitle->setWordWrap(true);
    acTop->addWidget(acIcon);
    acTop->addWidget(m_analysisTitle, 1);
    acv->addLayout(acTop);
    m_analysisBody = plain(m_analysisCard);
    m_analysisBody->setWordWrap(true);
    acv->addWidget(m_analysisBody);
    m_analysisButton = new QPushButton(m_analysisCard);
    m_analysisButton->setObjectName(QStringLiteral("unlockAiButton"));
    m_analysisButton->setCursor(Qt::PointingHandCursor);
    m_analysisButton->setIcon(AppIcons::icon(QStringLiteral("sparkles"), Qt::white, 16));
    m_analysisButton->setStyleSheet(QStringLiteral("QPushButton { background: #F97316; color: white; border: none; "
                                                   "border-radius: 10px; padding: 10px; font-weight: 700; }"));
    connect(m_analysisButton, &QPushButton::clicked, this, [this] { unawaited(m_controller->reAnalyze()); });
    acv->addWidget(m_analysisButton);
    cv->addWidget(m_analysisCard);

    m_tier = new TierChip(std::nullopt, column);
    m_tier->setObjectName(QStringLiteral("tierChip"));
    cv->addWidget(m_tier, 0, Qt::AlignLeft);

    m_summaryCard = new QWidget(column);
    m_summaryCard->setObjectName(QStringLiteral("summaryCard"));
    m_summaryCard->setAttribute(Qt::WA_StyledBackground);
    auto *sv = new QVBoxLayout(m_summaryCard);
    sv->setContentsMargins(16, 14, 16, 14);
    sv->setSpacing(6);
    m_summaryLabel = plain(m_summaryCard);
    m_summaryText = plain(m_summaryCard);
    m_summaryText->setObjectName(QStringLiteral("summaryText"));
    m_summaryText->setWordWrap(true);
    m_summaryText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sv->addWidget(m_summaryLabel);
    sv->addWidget(m_summaryText);
    cv->addWidget(m_summaryCard);

    m_keyPoints = new KeyPointsSection(m_container, column);
    connect(m_keyPoints, &KeyPointsSection::levelChosen, m_controller, &NoteDetailController::setDetailLevel);
    connect(m_keyPoints, &KeyPointsSection::lockSwitchedOn, m_controller, &NoteDetailController::lockDetailLevel);
    connect(m_keyPoints, &KeyPointsSection::groupToggled, m_controller, &NoteDetailController::toggleGroup);
    cv->addWidget(m_keyPoints);

    m_tags = new QWidget(column);
    m_tags->setObjectName(QStringLiteral("tags"));
    auto *tv = new QVBoxLayout(m_tags);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(8);
    cv->addWidget(m_tags);

    m_langTabs = new QWidget(column);
    m_langTabs->setObjectName(QStringLiteral("languageTabs"));
    auto *lt = new QHBoxLayout(m_langTabs);
    lt->setContentsMargins(0, 0, 0, 0);
    lt->setSpacing(6);
    cv->addWidget(m_langTabs);

    buildTranscriptPanel(cv);
    buildActions(cv);
    cv->addStretch(1);

    // The column is laid out by layouts end to end, so the scroll area follows its height for the width
    // it gets (wrapped texts, chips); side stretches centre it within the window class's content width.
    m_body = new QWidget;
    auto *bh2 = new QHBoxLayout(m_body);
    bh2->setContentsMargins(16, 0, 16, 0);
    bh2->addStretch(0);
    bh2->addWidget(column, 1);
    bh2->addStretch(0);
    m_column = column;
    m_scroll->setWidget(m_body);
    pv->addWidget(m_scroll, 1);
    m_pages->addWidget(m_page);
}

void NoteDetailScreen::buildHeader(QVBoxLayout *outer)
{
    auto *header = new QWidget(m_page);
    header->setObjectName(QStringLiteral("detailHeader"));
    auto *hv = new QVBoxLayout(header);
    hv->setContentsMargins(12, 8, 12, 4);
    hv->setSpacing(4);
    auto *row = new QHBoxLayout;
    m_back = iconButton(header, QStringLiteral("detailBack"));
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_back, &QToolButton::clicked, this, &NoteDetailScreen::closeRequested);
    row->addWidget(m_back);
    row->addStretch(1);
    m_share = iconButton(header, QStringLiteral("detailShare"));
    connect(m_share, &QToolButton::clicked, this, &NoteDetailScreen::showShare);
    m_star = iconButton(header, QStringLiteral("detailStar"));
    connect(m_star, &QToolButton::clicked, this, [this] { unawaited(m_controller->toggleStar()); });
    m_delete = iconButton(header, QStringLiteral("detailDelete"));
    connect(m_delete, &QToolButton::clicked, this, [this] { unawaited(m_controller->deleteNote()); });
    row->addWidget(m_share);
    row->addWidget(m_star);
    row->addWidget(m_delete);
    hv->addLayout(row);

    m_processingRow = new QWidget(header);
    m_processingRow->setObjectName(QStringLiteral("processingRow"));
    auto *prv = new QVBoxLayout(m_processingRow);
    prv->setContentsMargins(4, 0, 4, 4);
    prv->setSpacing(4);
    auto *pr = new QHBoxLayout;
    m_processingIcon = new QLabel(m_processingRow);
    m_processingText = plain(m_processingRow);
    m_processingText->setObjectName(QStringLiteral("processingStage"));
    m_processingText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_processingCancel = iconButton(m_processingRow, QStringLiteral("processingCancel"));
    m_processingCancel->setIconSize(QSize(16, 16));
    connect(m_processingCancel, &QToolButton::clicked, this, [this] { m_controller->cancelProcessing(); });
    pr->addWidget(m_processingIcon);
    pr->addWidget(m_processingText, 1);
    pr->addWidget(m_processingCancel);
    prv->addLayout(pr);
    m_progressBar = new QWidget(m_processingRow);
    m_progressBar->setObjectName(QStringLiteral("processingProgress"));
    m_progressBar->setFixedHeight(3);
    prv->addWidget(m_progressBar);
    hv->addWidget(m_processingRow);
    outer->addWidget(header);
}

void NoteDetailScreen::buildTranscriptPanel(QVBoxLayout *column)
{
    QWidget *parent = column->parentWidget();
    auto *header = new QWidget(parent);
    auto *hh = new QHBoxLayout(header);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->setSpacing(4);
    m_transcriptLabel = plain(header);
    hh->addWidget(m_transcriptLabel, 1);
    m_searchToggle = iconButton(header, QStringLiteral("searchToggle"));
    connect(m_searchToggle, &QToolButton::clicked, this, &NoteDetailScreen::toggleSearch);
    m_copy = iconButton(header, QStringLiteral("copyTranscript"));
    m_copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_copy, &QToolButton::clicked, this, &NoteDetailScreen::copyTranscript);
    m_edit = iconButton(header, QStringLiteral("editTranscript"));
    m_edit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_edit, &QToolButton::clicked, this, &NoteDetailScreen::startEdit);
    m_cancelEdit = iconButton(header, QStringLiteral("cancelEdit"));
    m_cancelEdit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_cancelEdit, &QToolButton::clicked, this, &NoteDetailScreen::cancelEdit);
    m_save = iconButton(header, QStringLiteral("saveTranscript"));
    m_save->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_save, &QToolButton::clicked, this, &NoteDetailScreen::saveTranscript);
    for (auto *b : {m_searchToggle, m_copy, m_edit, m_cancelEdit, m_save})
        hh->addWidget(b);
    column->addWidget(header);

    m_transcriptBox = new QWidget(parent);
    m_transcriptBox->setObjectName(QStringLiteral("transcriptBox"));
    m_transcriptBox->setAttribute(Qt::WA_StyledBackground);
    auto *bv = new QVBoxLayout(m_transcriptBox);
    bv->setContentsMargins(14, 12, 14, 12);
    bv->setSpacing(8);

    QFont body = font();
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
    connect(m_showMore, &QToolButton::clicked, this, [this] {
        m_transcriptExpanded = !m_transcriptExpanded;
        refresh();
    });
    bv->addWidget(m_showMore, 0, Qt::AlignHCenter);

    // Search view.
    m_searchView = new QWidget(m_transcriptBox);
    auto *sv = new QVBoxLayout(m_searchView);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(8);
    auto *fieldRow = new QHBoxLayout;
    m_searchField = new QLineEdit(m_searchView);
    m_searchField->setObjectName(QStringLiteral("transcriptSearchField"));
    m_searchField->setFrame(false);
    connect(m_searchField, &QLineEdit::textEdited, this, &NoteDetailScreen::setSearchQuery);
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { stepMatch(+1); });
    m_counter = plain(m_searchView);
    m_counter->setObjectName(QStringLiteral("searchCounter"));
    m_prevMatch = iconButton(m_searchView, QStringLiteral("prevMatch"));
    connect(m_prevMatch, &QToolButton::clicked, this, [this] { stepMatch(-1); });
    m_nextMatch = iconButton(m_searchView, QStringLiteral("nextMatch"));
    connect(m_nextMatch, &QToolButton::clicked, this, [this] { stepMatch(+1); });
    m_closeSearch = iconButton(m_searchView, QStringLiteral("closeSearch"));
    connect(m_closeSearch, &QToolButton::clicked, this, &NoteDetailScreen::toggleSearch);
    fieldRow->addWidget(m_searchField, 1);
    fieldRow->addWidget(m_counter);
    fieldRow->addWidget(m_prevMatch);
    fieldRow->addWidget(m_nextMatch);
    fieldRow->addWidget(m_closeSearch);
    sv->addLayout(fieldRow);
    m_highlighted = new HighlightedTranscript(m_searchView);
    sv->addWidget(m_highlighted);
    bv->addWidget(m_searchView);

    // Editor.
    m_editorView = new QWidget(m_transcriptBox);
    auto *ev = new QVBoxLayout(m_editorView);
    ev->setContentsMargins(0, 0, 0, 0);
    ev->setSpacing(8);
    m_editor = new QPlainTextEdit(m_editorView);
    m_editor->setObjectName(QStringLiteral("transcriptEditor"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(body);
    m_editor->setMinimumHeight(QFontMetrics(body).lineSpacing() * 4 + 12);
    ev->addWidget(m_editor);
    auto *tools = new QHBoxLayout;
    m_undo
        = pill(m_editorView, QStringLiteral("editorUndo"), QStringLiteral("undo"), QString(), colors().textSecondary);
    connect(m_undo, &QToolButton::clicked, m_editor, &QPlainTextEdit::undo);
    m_redo
        = pill(m_editorView, QStringLiteral("editorRedo"), QStringLiteral("redo"), QString(), colors().textSecondary);
    connect(m_redo, &QToolButton::clicked, m_editor, &QPlainTextEdit::redo);
    m_clear = pill(m_editorView, QStringLiteral("editorClear"), QStringLiteral("clear_all"), QString(),
                   QColor::fromRgba(kError));
    connect(m_clear, &QToolButton::clicked, this, &NoteDetailScreen::confirmClearText);
    tools->addWidget(m_undo);
    tools->addWidget(m_redo);
    tools->addStretch(1);
    tools->addWidget(m_clear);
    ev->addLayout(tools);
    bv->addWidget(m_editorView);

    column->addWidget(m_transcriptBox);
}

void NoteDetailScreen::buildActions(QVBoxLayout *column)
{
    QWidget *parent = column->parentWidget();
    auto *chipRow = new QHBoxLayout;
    chipRow->addStretch(1);
    chipRow->addWidget(new LocalLLMChip(m_container, parent));
    column->addLayout(chipRow);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_reAnalyzeBtn = new ActionButton(QStringLiteral("reAnalyzeAction"), parent);
    connect(m_reAnalyzeBtn, &QPushButton::clicked, this, [this] { unawaited(m_controller->reAnalyze()); });
    m_translateBtn = new ActionButton(QStringLiteral("translateAction"), parent);
    connect(m_translateBtn, &QPushButton::clicked, this, [this] { unawaited(m_controller->showTranslateSheet()); });
    row->addWidget(m_reAnalyzeBtn, 1);
    row->addWidget(m_translateBtn, 1);
    column->addLayout(row);
    m_syncBtn = new ActionButton(QStringLiteral("syncAction"), parent);
    connect(m_syncBtn, &QPushButton::clicked, this, [this] { unawaited(m_controller->syncToCloud()); });
    column->addWidget(m_syncBtn);
}

// --- refresh -------------------------------------------------------------------------------------

void NoteDetailScreen::refresh()
{
    if (!m_controller)
        return;
    const EchoColors &c = colors();
    restyle(this, QStringLiteral("#NoteDetailScreen { background: %1; }").arg(c.background.name()));
    restyle(m_scroll->viewport(), QStringLiteral("background: %1;").arg(c.background.name()));
    const auto n = m_controller->note();
    if (!n) {
        m_notFoundText->setText(AppTr::t(QStringLiteral("noteNotFound")));
        restyle(m_notFoundText, QStringLiteral("color: %1;").arg(c.textSecondary.name()));
        m_notFoundBack->setText(AppTr::t(QStringLiteral("back")));
        m_notFoundBack->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), QColor::fromRgba(kAccent), 18));
        restyle(m_notFoundBack, QStringLiteral("QToolButton { color: %1; border: none; }").arg(css(kAccent)));
        m_pages->setCurrentWidget(m_notFound);
        // The player goes with the note.
        if (m_audioBar)
            discard(m_audioBar);
        m_audioBar = nullptr;
        return;
    }
    m_pages->setCurrentWidget(m_page);
    const MeetingNote &note = *n;
    const ShownNoteFields shown = m_controller->shown(note);

    refreshHeader(note);

    QFont titleFont = font();
    titleFont.setPixelSize(26);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setText(shown.title ? *shown.title : AppTr::t(QStringLiteral("untitledMeeting")));
    restyle(m_title, QStringLiteral("color: %1;").arg(c.textPrimary.name()));

    refreshMeta(note);

    m_banner->setVisible(shown.untranslatedVariant);
    m_bannerText->setText(AppTr::t(QStringLiteral("structuredFieldsInSourceLang")));
    restyle(m_bannerText, QStringLiteral("color: %1;").arg(c.textSecondary.name()));
    restyle(m_banner,
            QStringLiteral("#untranslatedBanner { background: %1; border: 1px solid %2; border-radius: 10px; }")
                .arg(css(kAccent, 0.08), css(kAccent, 0.25)));

    m_participants->setVisible(!shown.participants.isEmpty());
    m_participantsText->setText(shown.participants.join(QStringLiteral(", ")));
    restyle(m_participantsText, QStringLiteral("color: %1;").arg(c.textSecondary.name()));
    m_participants->findChild<QLabel *>(QStringLiteral("peopleIcon"))
        ->setPixmap(AppIcons::pixmap(QStringLiteral("people"), c.textTertiary, 16));

    refreshAudio(note);

    const bool summaryEmpty = shown.summary.value_or(QString()).isEmpty();
    m_analysisCard->setVisible(summaryEmpty && shown.points.isEmpty() && !note.transcript().isEmpty()
                               && !note.processing());
    const bool dark = ThemeController::instance().current().brightness == Brightness::dark;
    restyle(m_analysisCard,
            QStringLiteral("#unlockAiCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                .arg(dark ? QStringLiteral("#2A1A10") : QStringLiteral("#FFF4EC"), css(0xFFF97316, 0.35)));
    m_analysisTitle->setText(AppTr::t(QStringLiteral("unlockAiTitle")));
    // Transparent, or the labels fill their boxes with the light default palette the style sheet brings.
    restyle(m_analysisTitle,
            QStringLiteral("color: %1; background: transparent; font-weight: 700;").arg(c.textPrimary.name()));
    m_analysisBody->setText(AppTr::t(QStringLiteral("unlockAiBody")));
    restyle(m_analysisBody, QStringLiteral("color: %1; background: transparent;").arg(c.textSecondary.name()));
    m_analysisButton->setText(AppTr::t(QStringLiteral("unlockAiButton")));

    m_tier->setTier(note.aiTier());
    m_tier->setVisible(!m_tier->isEmpty());

    m_summaryCard->setVisible(!summaryEmpty);
    m_summaryLabel->setText(AppTr::t(QStringLiteral("summary")));
    restyle(m_summaryLabel,
            QStringLiteral("color: %1; background: transparent; font-weight: 700; letter-spacing: 1px;")
                .arg(c.textTertiary.name()));
    m_summaryText->setText(shown.summary.value_or(QString()));
    restyle(m_summaryText,
            QStringLiteral("color: %1; background: transparent; font-size: 16px;").arg(c.textPrimary.name()));
    restyle(m_summaryCard,
            QStringLiteral("#summaryCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                .arg(css(kAccent, 0.06), css(kAccent, 0.18)));

    m_keyPoints->setVisible(!shown.points.isEmpty());
    if (!shown.points.isEmpty())
        m_keyPoints->setContent(shown.points, m_controller->detailLevel(), note.generatedDetailLevel(),
                                m_controller->expandedGroups());

    refreshTags(note);
    refreshLangTabs(note);
    refreshTranscript(note);
    refreshActions(note);
}

void NoteDetailScreen::refreshHeader(const MeetingNote &note)
{
    const EchoColors &c = colors();
    const QColor accent = QColor::fromRgba(kAccent);
    m_back->setText(AppTr::t(QStringLiteral("back")));
    m_back->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), accent, 18));
    restyle(m_back, QStringLiteral("QToolButton { color: %1; border: none; font-weight: 600; }").arg(accent.name()));
    m_share->setIcon(AppIcons::icon(QStringLiteral("share"), c.textSecondary, 20));
    m_share->setToolTip(AppTr::t(QStringLiteral("exportShare")));
    m_star->setIcon(
        AppIcons::icon(QStringLiteral("star"), note.starred() ? QColor::fromRgba(kAmber) : c.textMuted, 20));
    m_star->setProperty("starred", note.starred());
    const bool deleting = m_controller->isDeleting();
    m_delete->setEnabled(!deleting);
    IconSpinner::showBusy(m_delete, deleting, 20, QColor::fromRgba(kError),
                          AppIcons::icon(QStringLiteral("trash"), QColor::fromRgba(kError), 20));

    const QString stage = note.processingStage().value_or(QString());
    IconSpinner *processingSpinner = IconSpinner::of(m_processingIcon, 14, QColor::fromRgba(kAccent));
    if (note.processing())
        processingSpinner->start();
    else
        processingSpinner->stop();
    if (note.processing()) {
        m_processingRow->show();
        m_processingText->setText(stage.isEmpty() ? AppTr::t(QStringLiteral("processingNote")) : stage);
        restyle(m_processingText, QStringLiteral("color: %1;").arg(c.textSecondary.name()));
        m_processingCancel->setVisible(note.id().has_value());
        m_processingCancel->setIcon(AppIcons::icon(QStringLiteral("cancel"), c.textTertiary, 16));
        const auto progress = note.processingProgress();
        m_progressBar->setVisible(progress.has_value());
        if (progress) {
            const double p = std::clamp(*progress, 0.0, 1.0);
            restyle(m_progressBar,
                    QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, "
                                   "stop:%2 %1, stop:%3 %4, stop:1 %4); border-radius: 1px;")
                        .arg(css(kAccentRed))
                        .arg(p)
                        .arg(std::min(1.0, p + 0.0001))
                        .arg(c.border.name()));
        }
    } else if (!stage.isEmpty()) {
        m_processingRow->show();
        m_processingIcon->setPixmap(AppIcons::pixmap(
            note.processingCancelled() ? QStringLiteral("cancel") : QStringLiteral("error"), c.textTertiary, 14));
        m_processingText->setText(stage);
        restyle(m_processingText, QStringLiteral("color: %1;").arg(c.textTertiary.name()));
        m_processingCancel->hide();
        m_progressBar->hide();
    } else {
        m_processingRow->hide();
    }
}

void NoteDetailScreen::refreshMeta(const MeetingNote &note)
{
    const EchoColors &c = colors();
    const ShownNoteFields shown = m_controller->shown(note);
    auto *flow = m_meta->layout();
    clearLayout(flow);
    auto chip = [&](const QString &name, const QString &icon, const QString &text, QColor color) {
        auto *w = new QWidget(m_meta);
        w->setObjectName(name);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        if (!icon.isEmpty()) {
            auto *i = new QLabel(w);
            i->setPixmap(AppIcons::pixmap(icon, color, 14));
            h->addWidget(i);
        }
        auto *l = plain(w, text);
        l->setObjectName(QStringLiteral("text"));
        l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        h->addWidget(l);
        flow->addWidget(w);
    };
    const CategoryColor cc = categoryColorFor(shown.category);
    auto *category = plain(m_meta, categoryLabelFor(shown.category));
    category->setObjectName(QStringLiteral("categoryChip"));
    category->setProperty("color", cc.foreground);
    category->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 10px; "
                       "padding: 2px 10px; font-weight: 600;")
            .arg(css(cc.foreground.rgba()), cc.background.name(QColor::HexArgb), css(cc.foreground.rgba(), 0.3)));
    flow->addWidget(category);

    const auto when = note.recordedAt() ? note.recordedAt() : note.createdDate();
    chip(QStringLiteral("timeChip"), QStringLiteral("schedule"),
         when ? relativeTimeSince(*when, Clock::nowUs()) : QString(), c.textTertiary);
    if (note.durationSeconds() && *note.durationSeconds() > 0)
        chip(QStringLiteral("durationChip"), QStringLiteral("timer"),
             formatBufferDuration(qint64(std::round(*note.durationSeconds()))), c.textTertiary);
    const QString mode = note.transcriptionMode().value_or(QString());
    static const QHash<QString, QString> modeIcons{{QStringLiteral("speechToText"), QStringLiteral("smartphone")},
                                                   {QStringLiteral("whisper"), QStringLiteral("chip")},
                                                   {QStringLiteral("gemini"), QStringLiteral("cloud")}};
    if (modeIcons.contains(mode))
        chip(QStringLiteral("modeChip"), modeIcons.value(mode), TranscriptionModeUi::labelFor(mode), c.textTertiary);
    if (!shown.points.isEmpty())
        chip(QStringLiteral("aiChip"), QStringLiteral("sparkle"), AppTr::t(QStringLiteral("aiExtracted")),
             QColor::fromRgba(kAccent));
}

void NoteDetailScreen::refreshAudio(const MeetingNote &note)
{
    const auto path = NoteDetailController::playableAudio(note);
    m_audioBlock->setVisible(path.has_value());
    if (!path) {
        if (m_audioBar)
            discard(m_audioBar);
        m_audioBar = nullptr;
        return;
    }
    // One player per path for the life of the block, so a note change does not restart playback.
    if (!m_audioBar || m_audioBar->path() != *path) {
        if (m_audioBar)
            discard(m_audioBar);
        m_audioBar = new AudioPlayerBar(m_container, *path, m_audioBlock);
        m_audioLayout->insertWidget(0, m_audioBar);
    }
    const EchoColors &c = colors();
    const auto size = m_controller->audioFileSize();
    m_audioSize->setVisible(size.has_value());
    m_audioSize->setText(size ? formatFileSize(*size) : QString());
    restyle(m_audioSize, QStringLiteral("color: %1;").arg(c.textTertiary.name()));
    m_deleteAudio->setText(AppTr::t(QStringLiteral("deleteAudio")));
    const bool busy = m_controller->isReTranscribing();
    m_reTranscribe->setText(AppTr::t(busy ? QStringLiteral("reTranscribing") : QStringLiteral("reTranscribe")));
    m_reTranscribe->setEnabled(!busy);
    m_reTranscribe->setProperty("busy", busy);
    IconSpinner::showBusy(m_reTranscribe, busy, 16, QColor::fromRgba(kAmber),
                          AppIcons::icon(QStringLiteral("refresh"), QColor::fromRgba(kAmber), 16));
}

void NoteDetailScreen::refreshTags(const MeetingNote &note)
{
    const EchoColors &c = colors();
    const ShownNoteFields shown = m_controller->shown(note);
    auto *v = static_cast<QVBoxLayout *>(m_tags->layout());
    clearLayout(v);
    m_tags->setVisible(!shown.tags.isEmpty());
    if (shown.tags.isEmpty())
        return;
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(m_tags);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("tag"), c.textTertiary, 14));
    auto *label = plain(m_tags, AppTr::t(QStringLiteral("tags")));
    label->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700; letter-spacing: 1px;").arg(c.textTertiary.name()));
    head->addWidget(icon);
    head->addWidget(label);
    head->addStretch(1);
    v->addLayout(head);
    auto *chips = new QWidget(m_tags);
    auto *flow = new FlowLayout(chips, 6, 6);
    const bool removable = !shown.variantSelected;
    for (const QString &tag : shown.tags) {
        // Only the close mark removes the tag; the name is a label and takes no taps.
        auto *chip = new QWidget(chips);
        chip->setObjectName(QStringLiteral("tagChip"));
        chip->setProperty("tag", tag);
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(QStringLiteral("#tagChip { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                .arg(c.surface.name(), c.border.name()));
        auto *h = new QHBoxLayout(chip);
        h->setContentsMargins(10, 3, removable ? 4 : 10, 3);
        h->setSpacing(2);
        auto *text = plain(chip, tag);
        text->setObjectName(QStringLiteral("tagText"));
        text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.textSecondary.name()));
        h->addWidget(text);
        if (removable) {
            auto *x = new QToolButton(chip);
            x->setObjectName(QStringLiteral("removeTag"));
            x->setIcon(AppIcons::icon(QStringLiteral("close"), c.textTertiary, 12));
            x->setIconSize(QSize(12, 12));
            x->setAutoRaise(true);
            x->setCursor(Qt::PointingHandCursor);
            x->setAccessibleName(AppTr::t(QStringLiteral("remove")));
            x->setAccessibleDescription(tag);
            x->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"));
            connect(x, &QToolButton::clicked, this, [this, tag] { unawaited(m_controller->removeTag(tag)); });
            h->addWidget(x);
        }
        flow->addWidget(chip);
    }
    v->addWidget(chips);
}

void NoteDetailScreen::refreshLangTabs(const MeetingNote &note)
{
    const EchoColors &c = colors();
    auto *row = m_langTabs->layout();
    clearLayout(row);
    const auto &langs = note.transcriptsByLang();
    m_langTabs->setVisible(!langs.isEmpty());
    if (langs.isEmpty())
        return;
    const QStringList codes = langs.keys();
    const QString active = m_controller->selectedLang().value_or(codes.first());
    for (const QString &code : codes) {
        const bool source = !note.variantsByLang().contains(code);
        const bool isActive = code == active;
        auto *chip = new QWidget(m_langTabs);
        chip->setObjectName(QStringLiteral("langTab_") + code);
        chip->setProperty("active", isActive);
        chip->setFixedHeight(32);
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(
            isActive ? QStringLiteral("#%1 { border-radius: 16px; background: qlineargradient(x1:0, y1:0, x2:1, "
                                      "y2:0, stop:0 #DC2626, stop:1 #9333EA); }")
                           .arg(chip->objectName())
                     : QStringLiteral("#%1 { border-radius: 16px; background: %2; border: 1px solid %3; }")
                           .arg(chip->objectName(), c.surface.name(), c.border.name()));
        auto *h = new QHBoxLayout(chip);
        h->setContentsMargins(10, 0, 6, 0);
        h->setSpacing(4);
        const QColor fg = isActive ? QColor(Qt::white) : c.textSecondary;
        if (source) {
            auto *mic = new QLabel(chip);
            mic->setObjectName(QStringLiteral("sourceMark"));
            mic->setPixmap(AppIcons::pixmap(QStringLiteral("mic"), fg, 12));
            h->addWidget(mic);
        }
        auto *select = new QToolButton(chip);
        select->setObjectName(QStringLiteral("select"));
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
        connect(select, &QToolButton::clicked, this, [this, code] { m_controller->selectLang(code); });
        h->addWidget(select);
        if (codes.size() > 1 && !source) {
            auto *remove = new QToolButton(chip);
            remove->setObjectName(QStringLiteral("remove"));
            remove->setAutoRaise(true);
            remove->setIcon(AppIcons::icon(QStringLiteral("close"), fg, 12));
            remove->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
            remove->setCursor(Qt::PointingHandCursor);
            connect(remove, &QToolButton::clicked, this,
                    [this, code] { unawaited(m_controller->removeLanguage(code)); });
            h->addWidget(remove);
        }
        row->addWidget(chip);
    }
    auto *translate = pill(m_langTabs, QStringLiteral("langTabTranslate"), QStringLiteral("add"),
                           AppTr::t(QStringLiteral("translate")), QColor::fromRgba(kAccent));
    translate->setFixedHeight(32);
    connect(translate, &QToolButton::clicked, this, [this] { unawaited(m_controller->showTranslateSheet()); });
    row->addWidget(translate);
    static_cast<QHBoxLayout *>(row)->addStretch(1);
}

bool NoteDetailScreen::needsShowMore(const QString &transcript)
{
    return transcript.size() > 300 || transcript.count(QLatin1Char('\n')) + 1 > 6;
}

int NoteDetailScreen::steppedMatch(int current, int delta, int count)
{
    if (count <= 0)
        return current;
    return ((current + delta) % count + count) % count;
}

void NoteDetailScreen::refreshTranscript(const MeetingNote &note)
{
    const EchoColors &c = colors();
    const QColor accent = QColor::fromRgba(kAccent);
    m_activeTranscript = m_controller->activeTranscript(note);

    m_transcriptLabel->setText(AppTr::t(QStringLiteral("fullTranscript")));
    restyle(m_transcriptLabel,
            QStringLiteral("color: %1; font-weight: 700; letter-spacing: 1px;").arg(c.textTertiary.name()));
    const QString toolStyle = QStringLiteral("QToolButton { color: %1; border: none; padding: 2px 6px; }");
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
    const bool saving = m_controller->isSaving();
    m_save->setVisible(m_isEditing);
    m_save->setEnabled(!saving);
    m_save->setText(AppTr::t(QStringLiteral("save")));
    IconSpinner::showBusy(m_save, saving, 16, QColor::fromRgba(kGreen),
                          AppIcons::icon(QStringLiteral("check"), QColor::fromRgba(kGreen), 16));
    restyle(m_save, toolStyle.arg(css(kGreen)));

    restyle(m_transcriptBox,
            QStringLiteral("#transcriptBox { background: %1; border: 1px solid %2; border-radius: 14px; }")
                .arg(c.surface.name(), m_isEditing ? css(kAccentRed, 0.5) : c.border.name()));

    const bool reading = !m_isEditing && !m_searchOpen;
    m_editorView->setVisible(m_isEditing);
    m_searchView->setVisible(!m_isEditing && m_searchOpen);
    m_preview->setVisible(reading && !m_transcriptExpanded);
    m_fullText->setVisible(reading && m_transcriptExpanded);
    const bool more = reading && needsShowMore(m_activeTranscript);
    m_showMore->setVisible(more);
    if (reading) {
        if (m_transcriptExpanded) {
            QFont body = font();
            body.setPixelSize(17);
            m_fullText->setBaseFormat(body, c.textSecondary);
            m_fullText->setMaxHeight(int(window()->height() * 0.6));
            m_fullText->setContent(m_activeTranscript, QString(), {}, -1);
        } else {
            m_preview->setText(m_activeTranscript);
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
        m_editor->setMaximumHeight(std::max(120, window()->height() / 2));
        m_undo->setText(AppTr::t(QStringLiteral("undo")));
        m_redo->setText(AppTr::t(QStringLiteral("redo")));
        m_clear->setText(AppTr::t(QStringLiteral("clearText")));
    }
    if (!m_isEditing && m_searchOpen)
        refreshSearch();
}

QList<int> NoteDetailScreen::matches() const
{
    if (m_matchedQuery != m_searchQuery || m_matchedText != m_activeTranscript) {
        m_matched = findTranscriptMatches(m_activeTranscript, m_searchQuery);
        m_matchedText = m_activeTranscript;
        m_matchedQuery = m_searchQuery;
    }
    return m_matched;
}

void NoteDetailScreen::refreshSearch()
{
    const EchoColors &c = colors();
    const QList<int> found = matches();
    const int count = int(found.size());
    const int current = count == 0 ? 0 : std::clamp(m_currentMatch, 0, count - 1);
    m_searchField->setPlaceholderText(AppTr::t(QStringLiteral("searchInTranscript")));
    restyle(m_searchField,
            QStringLiteral("QLineEdit { background: transparent; color: %1; }").arg(c.textPrimary.name()));
    const bool hasQuery = !m_searchQuery.trimmed().isEmpty();
    m_counter->setVisible(hasQuery);
    if (count == 0) {
        m_counter->setText(AppTr::t(QStringLiteral("searchNoMatches")));
        restyle(m_counter, QStringLiteral("color: %1;").arg(css(kError)));
    } else {
        m_counter->setText(AppTr::t(QStringLiteral("searchMatchPosition"),
                                    {{QStringLiteral("index"), current + 1}, {QStringLiteral("count"), count}}));
        restyle(m_counter, QStringLiteral("color: %1;").arg(c.textTertiary.name()));
    }
    m_prevMatch->setVisible(count > 1);
    m_nextMatch->setVisible(count > 1);
    m_prevMatch->setIcon(AppIcons::icon(QStringLiteral("arrow_up"), c.textSecondary, 16));
    m_prevMatch->setAccessibleName(AppTr::t(QStringLiteral("searchPrevMatch")));
    m_nextMatch->setIcon(AppIcons::icon(QStringLiteral("arrow_down"), c.textSecondary, 16));
    m_nextMatch->setAccessibleName(AppTr::t(QStringLiteral("searchNextMatch")));
    m_closeSearch->setIcon(AppIcons::icon(QStringLiteral("close"), c.textSecondary, 16));
    m_closeSearch->setAccessibleName(AppTr::t(QStringLiteral("close")));
    QFont body = font();
    body.setPixelSize(17);
    m_highlighted->setBaseFormat(body, c.textSecondary);
    m_highlighted->setMaxHeight(int(window()->height() * 0.4));
    m_highlighted->setContent(m_activeTranscript, m_searchQuery, found, current);
}

void NoteDetailScreen::refreshActions(const MeetingNote &note)
{
    const bool configured = m_controller->aiConfigured();
    const bool analyzing = NoteDetailController::reAnalyzeBusy(note);
    const bool translating = NoteDetailController::translateBusy(note);
    static_cast<ActionButton *>(m_reAnalyzeBtn)
        ->apply(QStringLiteral("sparkle"),
                AppTr::t(configured ? QStringLiteral("reAnalyze") : QStringLiteral("reAnalyzeNoKey")),
                configured ? kAmber : colors().textMuted.rgba(), analyzing, translating);
    static_cast<ActionButton *>(m_translateBtn)
        ->apply(QStringLiteral("translate"), AppTr::t(QStringLiteral("translate")), kAccent, translating, analyzing);
    static_cast<ActionButton *>(m_syncBtn)->apply(QStringLiteral("upload"), AppTr::t(QStringLiteral("syncToCloud")),
                                                  kAccent, false, false);
}

// --- transcript panel ----------------------------------------------------------------------------

void NoteDetailScreen::toggleSearch()
{
    m_searchOpen = !m_searchOpen;
    if (m_searchOpen) {
        m_transcriptExpanded = true;
    } else {
        m_searchQuery.clear();
        m_currentMatch = 0;
        m_searchField->clear();
    }
    refresh();
    if (m_searchOpen)
        m_searchField->setFocus();
}

void NoteDetailScreen::setSearchQuery(const QString &query)
{
    m_searchQuery = query;
    m_currentMatch = 0;
    if (m_searchField->text() != query)
        m_searchField->setText(query);
    if (m_searchOpen && !m_isEditing)
        refreshSearch();
}

void NoteDetailScreen::stepMatch(int delta)
{
    const int count = int(matches().size());
    if (count == 0)
        return;
    m_currentMatch = steppedMatch(m_currentMatch, delta, count);
    refreshSearch();
}

void NoteDetailScreen::startEdit()
{
    const auto n = m_controller->note();
    if (!n)
        return;
    // setPlainText starts a fresh undo history at the stored transcript, so Undo never reaches text of
    // an earlier, cancelled edit.
    m_editor->setPlainText(n->transcript());
    m_isEditing = true;
    refresh();
    m_editor->setFocus();
}

void NoteDetailScreen::cancelEdit()
{
    const auto n = m_controller->note();
    m_editor->setPlainText(n ? n->transcript() : QString());
    m_isEditing = false;
    refresh();
}

void NoteDetailScreen::saveTranscript()
{
    if (m_controller->isSaving())
        return;
    QPointer<NoteDetailScreen> self(this);
    auto flow
        = [](QPointer<NoteDetailScreen> self, NoteDetailController *controller, QString text) -> QCoro::Task<void> {
        co_await controller->saveTranscript(text);
        if (!self)
            co_return;
        self->m_isEditing = false;
        self->refresh();
    };
    unawaited(flow(self, m_controller, m_editor->toPlainText()));
}

void NoteDetailScreen::confirmClearText()
{
    QPointer<NoteDetailScreen> self(this);
    auto flow = [](QPointer<NoteDetailScreen> self, NoteDetailPrompts *prompts) -> QCoro::Task<void> {
        const bool yes = co_await prompts->confirmClearText();
        if (!self || !yes)
            co_return;
        // Select-all and remove is one undoable step; nothing is saved until Save.
        QTextCursor cursor = self->m_editor->textCursor();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        self->m_editor->setTextCursor(cursor);
    };
    unawaited(flow(self, m_prompts.get()));
}

void NoteDetailScreen::copyTranscript()
{
    QGuiApplication::clipboard()->setText(m_activeTranscript);
    m_prompts->snack(AppTr::t(QStringLiteral("copiedToClipboard")));
}

void NoteDetailScreen::showShare()
{
    const auto n = m_controller->note();
    if (!n)
        return;
    unawaited(NoteExportSheet::showExportFlow(this, m_container, *n));
}

void NoteDetailScreen::mousePressEvent(QMouseEvent *e)
{
    // A tap that no control takes closes the keyboard.
    if (QWidget *f = focusWidget())
        f->clearFocus();
    QWidget::mousePressEvent(e);
}

void NoteDetailScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const QSizeF win = window()->size();
    const int pad = int(Responsive::horizontalPadding(win));
    m_body->layout()->setContentsMargins(pad, 0, pad, 0);
    const double maxW = Responsive::contentMaxWidth(win);
    m_column->setMaximumWidth(std::isfinite(maxW) ? int(maxW) : QWIDGETSIZE_MAX);
    if (m_searchOpen && !m_isEditing)
        m_highlighted->setMaxHeight(int(window()->height() * 0.4));
    else if (m_transcriptExpanded && !m_isEditing)
        m_fullText->setMaxHeight(int(window()->height() * 0.6));
}

} // namespace norvel
