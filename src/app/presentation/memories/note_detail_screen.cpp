/*
 * Builds and redraws the note detail screen. A stacked widget shows either a not-found page or a
 * scrolling column: title, meta chips, audio, analysis and summary cards, key points, tags,
 * transcript panel and action buttons. build creates every widget once. refresh then reads the
 * note afresh through NoteDetailController, then re-texts, restyles and shows or hides each part
 * whenever the controller's state, the note list, the language, the theme or the transcript panel
 * changes. Buttons start controller flows, and those flows' questions reach the sheets through
 * ForwardingUi, which setUi can redirect. Leaving goes through the transcript panel first, so an
 * unsaved edit is settled.
 */
#include "presentation/memories/note_detail_screen.h"

#include "config/note_detail_collaborators.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/theme/category_colors.h"
#include "core/theme/theme_controller.h"
#include "core/utils/clock.h"
#include "core/utils/formatters.h"
#include "core/utils/relative_time.h"
#include "core/utils/responsive.h"
#include "core/utils/unawaited.h"
#include "presentation/memories/audio_player_bar.h"
#include "presentation/memories/key_points_section.h"
#include "presentation/memories/note_audio_block.h"
#include "presentation/memories/note_detail_controller.h"
#include "presentation/memories/note_detail_sheets.h"
#include "presentation/memories/note_detail_widgets.h"
#include "presentation/memories/note_export_sheet.h"
#include "presentation/memories/note_transcript_panel.h"
#include "presentation/memories/tier_chip.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/busy_spinner.h"
#include "presentation/shared/kit/flow_layout.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/kit/thin_scroll_bar.h"
#include "presentation/shared/kit/wrapping_label.h"
#include "presentation/shared/pickers/cloud_ai_sign_in_sheet.h"
#include "presentation/shared/pickers/local_llm_chip.h"
#include "presentation/shared/pickers/local_llm_controller.h"
#include "presentation/shared/pickers/transcription_mode_ui.h"
#include "services/audio_player.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace norvel {

using namespace note_detail;

namespace {

// A pill with an icon and a label; busy shows "..." in the accent red, dimmed mutes it and takes no taps.
class ActionButton : public QPushButton
{
public:
    // Sets the parts of the look that never change; apply sets the rest on each refresh.
    ActionButton(const QString &objectName, QWidget *parent) : QPushButton(parent)
    {
        setObjectName(objectName);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(44);
        setIconSize(QSize(18, 18));
    }

    // Called on every refresh. Busy and dimmed both disable the button, and busy takes the look
    // over dimmed. Both are also set as dynamic properties.
    void apply(const QString &iconName, const QString &label, QRgb color, bool busy, bool dimmed)
    {
        m_busy = busy;
        m_dimmed = dimmed;
        setProperty("busy", busy);
        setProperty("dimmed", dimmed);
        setEnabled(!busy && !dimmed);
        const QColor muted = colors().textMuted;
        const QColor c = dimmed ? muted : QColor::fromRgba(color);
        // The spinner is drawn in the primary colour while busy. When idle, the icon takes the
        // muted colour if dimmed, else the given one.
        IconSpinner::showBusy(this, busy, 18, QColor::fromRgba(AppColors::primary), AppIcons::icon(iconName, c, 18));
        if (busy) {
            // Busy example: the label "Translate" shows as "Translate..." on a primary-tinted
            // gradient, and the return below skips the normal style.
            setText(label + QStringLiteral("..."));
            restyle(
                this,
                QStringLiteral("QPushButton { color: %1; font-weight: 700; border: 1px solid %2; border-radius: 12px; "
                               "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %3, stop:1 %4); }")
                    .arg(css(AppColors::primary), css(AppColors::primary, 0.5), css(AppColors::primary, 0.12),
                         css(AppColors::purple600, 0.12)));
            return;
        }
        setText(label);
        // Dimmed text keeps the muted colour's RGB at alpha 128 of 255, about half opacity;
        // otherwise the full colour name is used.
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

// The editor may close once the text is written or the stored text was kept.
QCoro::Task<bool> saveEditorText(QPointer<NoteDetailController> controller, QString text, QString base)
{
    // A controller already gone reports false, so the editor stays open.
    if (!controller)
        co_return false;
    auto saving = controller->saveTranscript(std::move(text), std::move(base));
    const NoteDetailController::SaveOutcome outcome = co_await std::move(saving);
    // saved and keptStored both let the editor close; only stillEditing keeps it open.
    co_return outcome != NoteDetailController::SaveOutcome::stillEditing;
}

} // namespace

// Hands the flows' questions to the screen's sheets, or to a test's answers.
class NoteDetailScreen::ForwardingUi : public NoteDetailUi
{
public:
    // The sign-in lambda reads screen->m_controller only when a sheet is shown, so the controller
    // need not exist yet while m_ui is built in the screen's initializer list.
    explicit ForwardingUi(NoteDetailScreen *screen)
        : sheets(screen,
                 [screen](QWidget *s) { return showCloudAiSignInSheet(s, screen->m_controller->authService(), false); })
    { }
    // A test's override, when set, takes every question; otherwise the real sheets answer.
    NoteDetailUi &target() { return override ? *override : sheets; }

    void showSnack(const QString &text) override { target().showSnack(text); }
    QCoro::Task<SignInOutcome> signIn() override { return target().signIn(); }
    QCoro::Task<std::optional<bool>> askDeleteScope() override { return target().askDeleteScope(); }
    QCoro::Task<bool> confirmDeleteAudio() override { return target().confirmDeleteAudio(); }
    QCoro::Task<bool> confirmClearText() override { return target().confirmClearText(); }
    QCoro::Task<std::optional<EditConflictChoice>> resolveEditConflict() override
    {
        return target().resolveEditConflict();
    }
    QCoro::Task<UnsavedEditChoice> askLeaveUnsavedEdit() override { return target().askLeaveUnsavedEdit(); }
    QCoro::Task<std::optional<QString>> pickTranslateLanguage() override { return target().pickTranslateLanguage(); }
    QCoro::Task<std::optional<TranslationScope>> pickTranslationScope(QString name) override
    {
        return target().pickTranslationScope(std::move(name));
    }

    NoteDetailSheets sheets;
    // Not owned. It is set through setUi and read on each call, so it can change between two
    // questions.
    NoteDetailUi *override = nullptr;
};

// m_ui is made before the controller, because the controller keeps a reference to *m_ui for its
// whole life.
NoteDetailScreen::NoteDetailScreen(ProviderContainer &container, const QString &noteId, QWidget *parent)
    : QWidget(parent), m_noteId(noteId), m_ui(std::make_unique<ForwardingUi>(this))
{
    setObjectName(QStringLiteral("NoteDetailScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // The controller is a Qt child of the screen, yet the destructor deletes it first and
    // explicitly.
    m_controller = new NoteDetailController(noteDetailCollaborators(container), noteId, *m_ui, this);
    // build runs before the connections and the first refresh, since refresh touches every widget
    // build creates.
    build();
    connect(m_controller, &NoteDetailController::stateChanged, this, &NoteDetailScreen::refresh);
    connect(m_controller, &NoteDetailController::closeRequested, this, &NoteDetailScreen::closeRequested);
    connect(m_controller, &NoteDetailController::notesChanged, this, &NoteDetailScreen::refresh);
    connect(m_controller, &NoteDetailController::languageChanged, this, &NoteDetailScreen::refresh);
    // Theme changes redraw too, because every theme colour is applied in refresh rather than once
    // in build.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &NoteDetailScreen::refresh);
    refresh();
    // The file size is read once here; the audio block shows it through the stateChanged the load
    // emits.
    unawaited(m_controller->loadAudioFileSize());
}

NoteDetailScreen::~NoteDetailScreen()
{
    // The controller's flows talk to the screen's questions; both go before the widgets.
    delete m_controller;
    // With the pointer nulled, refresh returns early if it is reached after this point.
    m_controller = nullptr;
}

void NoteDetailScreen::setUi(NoteDetailUi *ui)
{
    // Passing nullptr hands the questions back to the real sheets.
    m_ui->override = ui;
}

void NoteDetailScreen::requestLeave()
{
    // The slot form of leave, used by the Back button and by closeEvent.
    unawaited(leave());
}

QCoro::Task<void> NoteDetailScreen::leave()
{
    // m_leaving stops a second Back or Escape from asking the same question while the first is
    // still open.
    if (m_leaving)
        co_return;
    m_leaving = true;
    QPointer<NoteDetailScreen> self(this);
    // The transcript panel decides whether the screen may go, and asks about an unsaved edit when
    // there is one.
    auto settling = m_transcript->settleBeforeLeaving();
    const bool go = co_await std::move(settling);
    // If the screen was destroyed while the question was open, its members are gone and nothing
    // more is done.
    if (!self)
        co_return;
    // Reset on either answer, so a later Back asks again if the editor is still dirty.
    m_leaving = false;
    if (go)
        Q_EMIT closeRequested();
}

bool NoteDetailScreen::holdsUnsavedEdit() const
{
    // A leave question that is open also counts as unsaved, so a close during it is held back.
    return m_leaving || m_transcript->hasUnsavedEdit();
}

QCoro::Task<bool> NoteDetailScreen::settleBeforeQuit()
{
    // The question of a Back or Escape is already open: the user answers that one first.
    if (m_leaving)
        co_return false;
    m_leaving = true;
    QPointer<NoteDetailScreen> self(this);
    auto settling = m_transcript->settleBeforeLeaving();
    const bool go = co_await std::move(settling);
    // Unlike leave, this emits no closeRequested; the quitting caller acts on the returned answer.
    if (self)
        m_leaving = false;
    co_return go;
}

void NoteDetailScreen::closeEvent(QCloseEvent *e)
{
    // A close with an unsaved edit is refused and turned into the same leave question that the
    // Back button asks.
    if (holdsUnsavedEdit()) {
        e->ignore();
        requestLeave();
        return;
    }
    QWidget::closeEvent(e);
}

void NoteDetailScreen::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);
    // The not-found page goes into the stack first and the note page last; refresh picks between
    // them with setCurrentWidget.
    buildNotFound();

    m_page = new QWidget(m_pages);
    auto *pv = new QVBoxLayout(m_page);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(0);
    buildHeader(pv);

    // Made without a parent; adding it to m_body's layout below reparents it.
    auto *column = new QWidget;
    auto *cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 8, 0, 32);
    cv->setSpacing(14);
    buildNoteFields(cv);
    // The lambdas below capture this raw controller pointer; the controller is owned by the screen
    // and deleted in its destructor.
    NoteDetailController *ctl = m_controller;
    // The player gets an audio player factory, a speed getter and a speed cycler as callables
    // instead of the controller itself.
    m_audio = new NoteAudioBlock(AudioPlayerBar::Playback{[ctl] { return ctl->makeAudioPlayer(); },
                                                          [ctl] { return ctl->playbackSpeed(); },
                                                          [ctl] { return ctl->cyclePlaybackSpeed(); }},
                                 column);
    connect(m_audio, &NoteAudioBlock::deleteAudioRequested, this,
            [this] { unawaited(m_controller->deleteAudioOnly()); });
    connect(m_audio, &NoteAudioBlock::reTranscribeRequested, this, [this] { unawaited(m_controller->reTranscribe()); });
    // A speed or language change refreshes only the player bar, without a full screen refresh.
    connect(m_controller, &NoteDetailController::playbackSpeedChanged, m_audio, &NoteAudioBlock::refreshPlayer);
    connect(m_controller, &NoteDetailController::languageChanged, m_audio, &NoteAudioBlock::refreshPlayer);
    cv->addWidget(m_audio);
    buildAnalysisCard(cv);
    // Starts with no tier; refreshSummary sets it from the note.
    m_tier = new TierChip(std::nullopt, column);
    m_tier->setObjectName(QStringLiteral("tierChip"));
    cv->addWidget(m_tier, 0, Qt::AlignLeft);
    buildSummaryCard(cv);
    buildKeyPointsAndTags(cv);
    // The panel reads the note and saves through the controller by way of these two callables. A
    // save gives true when the editor may close.
    m_transcript = new NoteTranscriptPanel(NoteTranscriptPanel::Calls{[ctl] { return ctl->note(); },
                                                                      [ctl](QString text, QString base) {
                                                                          return saveEditorText(ctl, std::move(text),
                                                                                                std::move(base));
                                                                      }},
                                           *m_ui, this);
    connect(m_transcript, &NoteTranscriptPanel::changed, this, &NoteDetailScreen::refresh);
    // A language tap in the panel sets the controller's selection, which emits stateChanged and
    // redraws the screen with that variant.
    connect(m_transcript, &NoteTranscriptPanel::languageSelected, m_controller,
            [ctl](const QString &code) { ctl->selectLang(code); });
    // Removing a language and asking for a translation run as controller flows, which may open
    // sheets of their own.
    connect(m_transcript, &NoteTranscriptPanel::languageRemoved, this,
            [this](const QString &code) { unawaited(m_controller->removeLanguage(code)); });
    connect(m_transcript, &NoteTranscriptPanel::translateRequested, this,
            [this] { unawaited(m_controller->showTranslateSheet()); });
    // The panel adds its own widgets to the column here, between the tags and the action buttons.
    m_transcript->build(cv);
    buildActions(cv);
    cv->addStretch(1);

    // The column is laid out by layouts end to end, so the scroll area follows its height for the width
    // it gets (wrapped texts, chips); side stretches centre it within the window class's content width.
    m_body = new QWidget;
    auto *bh2 = new QHBoxLayout(m_body);
    bh2->setContentsMargins(16, 0, 16, 0);
    // Zero stretch on both sides, with the column at 1, lets the column take the width up to its
    // maximum; past that the sides share the rest.
    bh2->addStretch(0);
    bh2->addWidget(column, 1);
    bh2->addStretch(0);
    m_column = column;
    // Parented to m_page, with m_body as the widget it scrolls.
    m_scroll = buildScrollArea();
    m_scroll->setWidget(m_body);
    pv->addWidget(m_scroll, 1);
    m_pages->addWidget(m_page);
}

void NoteDetailScreen::buildNotFound()
{
    m_notFound = new QWidget(m_pages);
    m_notFound->setObjectName(QStringLiteral("noteNotFound"));
    auto *nf = new QVBoxLayout(m_notFound);
    m_notFoundBack = iconButton(m_notFound, QStringLiteral("notFoundBack"));
    m_notFoundBack->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The not-found Back closes at once: this page has no editor to settle.
    connect(m_notFoundBack, &QToolButton::clicked, this, &NoteDetailScreen::closeRequested);
    nf->addWidget(m_notFoundBack, 0, Qt::AlignLeft);
    nf->addStretch(1);
    m_notFoundText = plain(m_notFound);
    m_notFoundText->setAlignment(Qt::AlignCenter);
    nf->addWidget(m_notFoundText);
    nf->addStretch(1);
    m_pages->addWidget(m_notFound);
}

QScrollArea *NoteDetailScreen::buildScrollArea()
{
    auto *scroll = new QScrollArea(m_page);
    scroll->setObjectName(QStringLiteral("noteDetailScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable makes the body follow the viewport width, and with horizontal scrolling off,
    // content wraps instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::install(scroll, 8);
    return scroll;
}

// Title, meta chips, the untranslated-variant banner and the participants.
void NoteDetailScreen::buildNoteFields(QVBoxLayout *column)
{
    // Each widget is parented to the column widget that this layout is set on.
    QWidget *parent = column->parentWidget();
    // A title without blanks wraps inside its word rather than run off the page.
    m_title = new WrappingLabel(parent);
    m_title->setObjectName(QStringLiteral("noteTitle"));
    column->addWidget(m_title);

    m_meta = new QWidget(parent);
    m_meta->setObjectName(QStringLiteral("metaChips"));
    // Owned by m_meta; refreshMeta gets it back through layout() and refills it on each refresh.
    new FlowLayout(m_meta, 10, 6);
    column->addWidget(m_meta);

    m_banner = new QWidget(parent);
    m_banner->setObjectName(QStringLiteral("untranslatedBanner"));
    // WA_StyledBackground lets the style sheet set in refreshNoteFields paint the banner's
    // background and border.
    m_banner->setAttribute(Qt::WA_StyledBackground);
    auto *bh = new QHBoxLayout(m_banner);
    bh->setContentsMargins(12, 10, 12, 10);
    auto *bannerIcon = new QLabel(m_banner);
    bannerIcon->setPixmap(AppIcons::pixmap(QStringLiteral("info"), QColor::fromRgba(AppColors::secondary), 16));
    bh->addWidget(bannerIcon, 0, Qt::AlignTop);
    m_bannerText = plain(m_banner);
    m_bannerText->setWordWrap(true);
    bh->addWidget(m_bannerText, 1);
    column->addWidget(m_banner);

    m_participants = new QWidget(parent);
    m_participants->setObjectName(QStringLiteral("participants"));
    auto *ph = new QHBoxLayout(m_participants);
    ph->setContentsMargins(0, 0, 0, 0);
    auto *peopleIcon = new QLabel(m_participants);
    // Named so that refreshNoteFields can find this label and set its pixmap in the current theme
    // colour.
    peopleIcon->setObjectName(QStringLiteral("peopleIcon"));
    ph->addWidget(peopleIcon, 0, Qt::AlignTop);
    m_participantsText = plain(m_participants);
    m_participantsText->setWordWrap(true);
    ph->addWidget(m_participantsText, 1);
    column->addWidget(m_participants);
}

void NoteDetailScreen::buildAnalysisCard(QVBoxLayout *column)
{
    m_analysisCard = new QWidget(column->parentWidget());
    m_analysisCard->setObjectName(QStringLiteral("unlockAiCard"));
    m_analysisCard->setAttribute(Qt::WA_StyledBackground);
    auto *acv = new QVBoxLayout(m_analysisCard);
    acv->setContentsMargins(16, 16, 16, 16);
    // The icon and button colours do not depend on the theme and are set once here; the card
    // itself is restyled in refreshSummary.
    acv->setSpacing(8);
    auto *acTop = new QHBoxLayout;
    auto *acIcon = new QLabel(m_analysisCard);
    acIcon->setFixedSize(36, 36);
    acIcon->setAlignment(Qt::AlignCenter);
    acIcon->setPixmap(AppIcons::pixmap(QStringLiteral("sparkles"), QColor::fromRgba(AppColors::white), 20));
    acIcon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(AppColors::css(AppColors::orange500)));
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
    m_analysisButton->setIcon(AppIcons::icon(QStringLiteral("sparkles"), QColor::fromRgba(AppColors::white), 16));
    m_analysisButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                                   "border-radius: 10px; padding: 10px; font-weight: 700; }")
                                        .arg(AppColors::css(AppColors::orange500), AppColors::css(AppColors::white)));
    // The card's button starts the same flow as the Re-analyze action button.
    connect(m_analysisButton, &QPushButton::clicked, this, [this] { unawaited(m_controller->reAnalyze()); });
    acv->addWidget(m_analysisButton);
    column->addWidget(m_analysisCard);
}

void NoteDetailScreen::buildSummaryCard(QVBoxLayout *column)
{
    m_summaryCard = new QWidget(column->parentWidget());
    m_summaryCard->setObjectName(QStringLiteral("summaryCard"));
    m_summaryCard->setAttribute(Qt::WA_StyledBackground);
    auto *sv = new QVBoxLayout(m_summaryCard);
    sv->setContentsMargins(16, 14, 16, 14);
    sv->setSpacing(6);
    m_summaryLabel = plain(m_summaryCard);
    m_summaryText = plain(m_summaryCard);
    m_summaryText->setObjectName(QStringLiteral("summaryText"));
    m_summaryText->setWordWrap(true);
    // The summary text can be selected with the mouse for copying.
    m_summaryText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sv->addWidget(m_summaryLabel);
    sv->addWidget(m_summaryText);
    column->addWidget(m_summaryCard);
}

void NoteDetailScreen::buildKeyPointsAndTags(QVBoxLayout *column)
{
    QWidget *parent = column->parentWidget();
    m_keyPoints = new KeyPointsSection(parent);
    // Set here and again on each detailLevelLockedChanged, never in refresh.
    m_keyPoints->setLocked(m_controller->detailLevelLocked());
    connect(m_controller, &NoteDetailController::detailLevelLockedChanged, m_keyPoints,
            [this] { m_keyPoints->setLocked(m_controller->detailLevelLocked()); });
    // Level and group choices go to the controller, which emits stateChanged, and that redraws the
    // screen.
    connect(m_keyPoints, &KeyPointsSection::levelChosen, m_controller, &NoteDetailController::setDetailLevel);
    connect(m_keyPoints, &KeyPointsSection::lockSwitched, m_controller, &NoteDetailController::setDetailLevelLocked);
    connect(m_keyPoints, &KeyPointsSection::groupToggled, m_controller, &NoteDetailController::toggleGroup);
    column->addWidget(m_keyPoints);

    m_tags = new QWidget(parent);
    m_tags->setObjectName(QStringLiteral("tags"));
    auto *tv = new QVBoxLayout(m_tags);
    tv->setContentsMargins(0, 0, 0, 0);
    // The tags container starts empty; refreshTags clears and refills it.
    tv->setSpacing(8);
    column->addWidget(m_tags);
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
    // Back goes through requestLeave, so an unsaved transcript edit is settled before the screen
    // closes.
    connect(m_back, &QToolButton::clicked, this, &NoteDetailScreen::requestLeave);
    row->addWidget(m_back);
    row->addStretch(1);
    m_share = iconButton(header, QStringLiteral("detailShare"));
    connect(m_share, &QToolButton::clicked, this, &NoteDetailScreen::showShare);
    m_star = iconButton(header, QStringLiteral("detailStar"));
    // Star and delete start controller flows; the header redraws when the note list or the
    // controller's state changes.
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
    m_processingIcon->setObjectName(QStringLiteral("processingIcon"));
    m_processingText = plain(m_processingRow);
    m_processingText->setObjectName(QStringLiteral("processingStage"));
    // An Ignored horizontal size policy lets the row cut a long stage text instead of letting the
    // text widen the header.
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
    // A three-pixel strip; refreshHeader paints the progress into it as a gradient.
    m_progressBar->setFixedHeight(3);
    prv->addWidget(m_progressBar);
    hv->addWidget(m_processingRow);
    outer->addWidget(header);
}

void NoteDetailScreen::buildActions(QVBoxLayout *column)
{
    QWidget *parent = column->parentWidget();
    auto *chipRow = new QHBoxLayout;
    chipRow->addStretch(1);
    auto *llmChip = new LocalLLMChip(parent);
    // LocalLLMController wires the chip to the collaborators the controller exposes.
    LocalLLMController::attach(llmChip, m_controller->localLLM());
    chipRow->addWidget(llmChip);
    column->addLayout(chipRow);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_reAnalyzeBtn = new ActionButton(QStringLiteral("reAnalyzeAction"), parent);
    // Both action buttons start their flows on click; apply in refreshActions decides whether they
    // can be clicked.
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
    // No controller means the screen is being destroyed.
    if (!m_controller)
        return;
    const EchoColors &c = colors();
    // Background colours are restyled each time, so a theme change takes effect.
    restyle(this, QStringLiteral("#NoteDetailScreen { background: %1; }").arg(c.background.name()));
    restyle(m_scroll->viewport(), QStringLiteral("background: %1;").arg(c.background.name()));
    const auto n = m_controller->note();
    // A deleted or missing note switches to the not-found page.
    if (!n) {
        m_notFoundText->setText(AppTr::t(QStringLiteral("noteNotFound")));
        restyle(m_notFoundText, QStringLiteral("color: %1;").arg(c.textSecondary.name()));
        m_notFoundBack->setText(AppTr::t(QStringLiteral("back")));
        m_notFoundBack->setIcon(
            AppIcons::icon(QStringLiteral("arrow_back"), QColor::fromRgba(AppColors::secondary), 18));
        restyle(m_notFoundBack,
                QStringLiteral("QToolButton { color: %1; border: none; }").arg(css(AppColors::secondary)));
        m_pages->setCurrentWidget(m_notFound);
        // Dropping the player here means no player is kept for a note that is gone.
        m_audio->dropPlayer();
        return;
    }
    m_pages->setCurrentWidget(m_page);
    const MeetingNote &note = *n;
    // Built once per refresh for the selected language variant and passed to the parts that need
    // it.
    const ShownNoteFields shown = m_controller->shown(note);

    refreshHeader(note);
    refreshNoteFields(note, shown);
    // The View is filled in field order: the playable path, the cached file size, and whether a
    // re-transcription is running.
    m_audio->refresh(
        {NoteDetailController::playableAudio(note), m_controller->audioFileSize(), m_controller->isReTranscribing()});
    refreshSummary(note, shown);
    // Key points are set only when there are some; otherwise the section is hidden and keeps its
    // old content.
    m_keyPoints->setVisible(!shown.points.isEmpty());
    if (!shown.points.isEmpty())
        m_keyPoints->setContent(shown.points, m_controller->detailLevel(), note.generatedDetailLevel(),
                                m_controller->expandedGroups());

    refreshTags(note);
    // The panel gets the selected language, the text activeTranscript picked, and whether a save
    // is running.
    m_transcript->refresh(
        note, {m_controller->selectedLang(), m_controller->activeTranscript(note), m_controller->isSaving()});
    refreshActions(note);
}

// Title, meta chips, the untranslated-variant banner and the participants.
void NoteDetailScreen::refreshNoteFields(const MeetingNote &note, const ShownNoteFields &shown)
{
    const EchoColors &c = colors();
    QFont titleFont = font();
    // The title font is rebuilt from the widget's own font on each refresh, at 26 pixels bold.
    titleFont.setPixelSize(26);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // A note without a title shows the translated untitledMeeting text.
    m_title->setText(shown.title ? *shown.title : AppTr::t(QStringLiteral("untitledMeeting")));
    restyle(m_title, QStringLiteral("color: %1;").arg(c.textPrimary.name()));

    refreshMeta(note);

    // The banner shows when ShownNoteFields flags the chosen variant as untranslatedVariant.
    m_banner->setVisible(shown.untranslatedVariant);
    m_bannerText->setText(AppTr::t(QStringLiteral("structuredFieldsInSourceLang")));
    restyle(m_bannerText, QStringLiteral("color: %1;").arg(c.textSecondary.name()));
    restyle(m_banner,
            QStringLiteral("#untranslatedBanner { background: %1; border: 1px solid %2; border-radius: 10px; }")
                .arg(css(AppColors::secondary, 0.08), css(AppColors::secondary, 0.25)));

    m_participants->setVisible(!shown.participants.isEmpty());
    m_participantsText->setText(shown.participants.join(QStringLiteral(", ")));
    restyle(m_participantsText, QStringLiteral("color: %1;").arg(c.textSecondary.name()));
    // Looked up by the object name set in buildNoteFields, where the label was created for the
    // screen's whole life.
    m_participants->findChild<QLabel *>(QStringLiteral("peopleIcon"))
        ->setPixmap(AppIcons::pixmap(QStringLiteral("people"), c.textTertiary, 16));
}

// The analysis card, the tier chip and the summary card.
void NoteDetailScreen::refreshSummary(const MeetingNote &note, const ShownNoteFields &shown)
{
    const EchoColors &c = colors();
    const bool summaryEmpty = shown.summary.value_or(QString()).isEmpty();
    // The unlock card shows only for a note with a transcript, no summary, no key points and no
    // processing running; if any one of these fails, it stays hidden.
    m_analysisCard->setVisible(summaryEmpty && shown.points.isEmpty() && !note.transcript().isEmpty()
                               && !note.processing());
    // The card's fill depends on the theme's brightness, so it is picked on each refresh.
    const bool dark = ThemeController::instance().current().brightness == Brightness::dark;
    restyle(m_analysisCard,
            QStringLiteral("#unlockAiCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                .arg(AppColors::css(dark ? AppColors::orangeNight : AppColors::orangeTint),
                     css(AppColors::orange500, 0.35)));
    m_analysisTitle->setText(AppTr::t(QStringLiteral("unlockAiTitle")));
    // Transparent, or the labels fill their boxes with the light default palette the style sheet brings.
    restyle(m_analysisTitle,
            QStringLiteral("color: %1; background: transparent; font-weight: 700;").arg(c.textPrimary.name()));
    m_analysisBody->setText(AppTr::t(QStringLiteral("unlockAiBody")));
    restyle(m_analysisBody, QStringLiteral("color: %1; background: transparent;").arg(c.textSecondary.name()));
    m_analysisButton->setText(AppTr::t(QStringLiteral("unlockAiButton")));

    m_tier->setTier(note.aiTier());
    // Hidden whenever setTier leaves the chip empty.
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
                .arg(css(AppColors::secondary, 0.06), css(AppColors::secondary, 0.18)));
}

void NoteDetailScreen::refreshHeader(const MeetingNote &note)
{
    const EchoColors &c = colors();
    const QColor accent = QColor::fromRgba(AppColors::secondary);
    // The header is re-texted on each refresh, so a language change shows at once.
    m_back->setText(AppTr::t(QStringLiteral("back")));
    m_back->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), accent, 18));
    restyle(m_back, QStringLiteral("QToolButton { color: %1; border: none; font-weight: 600; }").arg(accent.name()));
    m_share->setIcon(AppIcons::icon(QStringLiteral("share"), c.textSecondary, 20));
    m_share->setToolTip(AppTr::t(QStringLiteral("exportShare")));
    // Outlined when not starred, as on the card: a filled grey star reads as starred.
    m_star->setIcon(note.starred() ? AppIcons::icon(QStringLiteral("star"), QColor::fromRgba(AppColors::amber400), 20)
                                   : AppIcons::icon(QStringLiteral("star_outline"), c.textMuted, 20));
    m_star->setProperty("starred", note.starred());
    const bool deleting = m_controller->isDeleting();
    // Disabled while a delete runs, so a second delete tap is not taken.
    m_delete->setEnabled(!deleting);
    IconSpinner::showBusy(m_delete, deleting, 20, QColor::fromRgba(AppColors::error),
                          AppIcons::icon(QStringLiteral("trash"), QColor::fromRgba(AppColors::error), 20));

    const QString stage = note.processingStage().value_or(QString());
    // IconSpinner::of is called on every refresh for the same label; the spinner runs only while
    // the note is processing.
    IconSpinner *processingSpinner = IconSpinner::of(m_processingIcon, 14, QColor::fromRgba(AppColors::secondary));
    if (note.processing())
        processingSpinner->start();
    else
        processingSpinner->stop();
    if (note.processing()) {
        m_processingRow->show();
        // An empty stage falls back to the translated processingNote text.
        m_processingText->setText(stage.isEmpty() ? AppTr::t(QStringLiteral("processingNote")) : stage);
        restyle(m_processingText, QStringLiteral("color: %1;").arg(c.textSecondary.name()));
        // Cancel is offered only for a note that has an id.
        m_processingCancel->setVisible(note.id().has_value());
        m_processingCancel->setIcon(AppIcons::icon(QStringLiteral("cancel"), c.textTertiary, 16));
        const auto progress = note.processingProgress();
        m_progressBar->setVisible(progress.has_value());
        if (progress) {
            // Progress is pinned to 0..1. For p = 0.4 the stops give primary from 0 to 0.4 and the
            // border colour from 0.4001 to 1, a hard edge at 40%.
            const double p = std::clamp(*progress, 0.0, 1.0);
            restyle(m_progressBar,
                    QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, "
                                   "stop:%2 %1, stop:%3 %4, stop:1 %4); border-radius: 1px;")
                        .arg(css(AppColors::primary))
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
    // Meta chips are rebuilt from scratch on each refresh; clearLayout empties the flow first.
    clearLayout(flow);
    // Builds one chip: an optional icon and a text label in the same colour, added to the flow.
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
    // The category chip's foreground colour is also kept as a dynamic property.
    category->setProperty("color", cc.foreground);
    category->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 10px; "
                       "padding: 2px 10px; font-weight: 600;")
            .arg(css(cc.foreground.rgba()), cc.background.name(QColor::HexArgb), css(cc.foreground.rgba(), 0.3)));
    flow->addWidget(category);

    // The time chip uses the recording time, else the creation date; with neither, the chip shows
    // empty text.
    const auto when = note.recordedAt() ? note.recordedAt() : note.createdDate();
    chip(QStringLiteral("timeChip"), QStringLiteral("schedule"),
         when ? relativeTimeSince(*when, Clock::nowUs()) : QString(), c.textTertiary);
    // A duration of zero or less, or none at all, leaves out the duration chip.
    if (note.durationSeconds() && *note.durationSeconds() > 0)
        chip(QStringLiteral("durationChip"), QStringLiteral("timer"),
             formatBufferDuration(wholeSeconds(*note.durationSeconds())), c.textTertiary);
    const QString mode = note.transcriptionMode().value_or(QString());
    // Static, so the table is built once; a mode not in it, empty included, gets no chip.
    static const QHash<QString, QString> modeIcons{{QStringLiteral("speechToText"), QStringLiteral("smartphone")},
                                                   {QStringLiteral("whisper"), QStringLiteral("chip")},
                                                   {QStringLiteral("gemini"), QStringLiteral("cloud")}};
    if (modeIcons.contains(mode))
        chip(QStringLiteral("modeChip"), modeIcons.value(mode), TranscriptionModeUi::labelFor(mode), c.textTertiary);
    // The AI chip marks notes whose shown fields have key points.
    if (!shown.points.isEmpty())
        chip(QStringLiteral("aiChip"), QStringLiteral("sparkle"), AppTr::t(QStringLiteral("aiExtracted")),
             QColor::fromRgba(AppColors::secondary));
}

void NoteDetailScreen::refreshTags(const MeetingNote &note)
{
    const EchoColors &c = colors();
    const ShownNoteFields shown = m_controller->shown(note);
    // The static_cast relies on buildKeyPointsAndTags having given m_tags a QVBoxLayout.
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
    // Tags of a selected language variant are read-only: no close mark, and a right margin of 10
    // instead of 4 to keep the chip even.
    const bool removable = !shown.variantSelected;
    for (const QString &tag : shown.tags) {
        // Only the close mark removes the tag; the name is a label and takes no taps.
        auto *chip = new QWidget(chips);
        chip->setObjectName(QStringLiteral("tagChip"));
        chip->setProperty("tag", tag);
        chip->setAttribute(Qt::WA_StyledBackground);
        // Each chip gets its own style sheet keyed on its object name, in the current theme's
        // surface and border colours.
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
            // tag is captured by value because the loop variable does not outlive this iteration.
            connect(x, &QToolButton::clicked, this, [this, tag] { unawaited(m_controller->removeTag(tag)); });
            h->addWidget(x);
        }
        flow->addWidget(chip);
    }
    v->addWidget(chips);
}

void NoteDetailScreen::refreshActions(const MeetingNote &note)
{
    // Re-analyze and Translate dim each other: while a note is analyzing, Re-analyze shows busy
    // and Translate is dimmed, and the other way round.
    const bool configured = m_controller->aiConfigured();
    const bool analyzing = NoteDetailController::reAnalyzeBusy(note);
    const bool translating = NoteDetailController::translateBusy(note);
    static_cast<ActionButton *>(m_reAnalyzeBtn)
        ->apply(QStringLiteral("sparkle"),
                AppTr::t(configured ? QStringLiteral("reAnalyze") : QStringLiteral("reAnalyzeNoKey")),
                configured ? AppColors::amber400 : colors().textMuted.rgba(), analyzing, translating);
    static_cast<ActionButton *>(m_translateBtn)
        ->apply(QStringLiteral("translate"), AppTr::t(QStringLiteral("translate")), AppColors::secondary, translating,
                analyzing);
    // Sync is never busy or dimmed; syncToCloud reports its own state by snack.
    static_cast<ActionButton *>(m_syncBtn)->apply(QStringLiteral("upload"), AppTr::t(QStringLiteral("syncToCloud")),
                                                  AppColors::secondary, false, false);
}

void NoteDetailScreen::showShare()
{
    const auto n = m_controller->note();
    // A missing note makes Share do nothing.
    if (!n)
        return;
    unawaited(NoteExportSheet::showExportFlow(this, m_controller->shareService(), *n));
}

// A press that reaches the screen itself clears focus, so an open editor loses the keyboard before
// the event goes on.
void NoteDetailScreen::mousePressEvent(QMouseEvent *e)
{
    // A tap that no control takes closes the keyboard.
    if (QWidget *f = focusWidget())
        f->clearFocus();
    QWidget::mousePressEvent(e);
}

void NoteDetailScreen::resizeEvent(QResizeEvent *e)
{
    // The base handler runs first; the column and the panel are then sized for the new window
    // size.
    QWidget::resizeEvent(e);
    const QSizeF win = window()->size();
    // Padding and maximum width come from the window's size, not this widget's, so they follow the
    // window class.
    const int pad = int(Responsive::horizontalPadding(win));
    m_body->layout()->setContentsMargins(pad, 0, pad, 0);
    const double maxW = Responsive::contentMaxWidth(win);
    // An infinite maximum from Responsive means no limit and maps to QWIDGETSIZE_MAX.
    m_column->setMaximumWidth(std::isfinite(maxW) ? int(maxW) : QWIDGETSIZE_MAX);
    // The transcript panel refits after the column's new maximum width is set.
    m_transcript->fitToWindow();
}

} // namespace norvel
