/*
 * Shows a note's recording as a vertical stack: once a playable path arrives, an AudioPlayerBar is
 * inserted on top, above a row holding the file-size label and two chips laid out by a FlowLayout.
 * build runs once from the constructor and creates the row. refresh then creates, swaps or drops
 * the player by path, and re-texts and restyles the row from a View. The chips only emit
 * deleteAudioRequested and reTranscribeRequested; the owner runs the work and reports its busy
 * state back through the next refresh.
 */
#include "presentation/memories/note_audio_block.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/formatters.h"
#include "presentation/memories/note_detail_widgets.h"
#include "presentation/shared/kit/app_icons.h"
#include "presentation/shared/kit/busy_spinner.h"
#include "presentation/shared/kit/flow_layout.h"
#include "services/audio_player.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace norvel {

using namespace note_detail;

NoteAudioBlock::NoteAudioBlock(AudioPlayerBar::Playback playback, QWidget *parent)
    : QWidget(parent), m_playback(std::move(playback))
{
    setObjectName(QStringLiteral("audioBlock"));
    // build has to run here, before any refresh, because refresh writes to m_layout, m_size and
    // both chips without checking them.
    build();
}

void NoteAudioBlock::build()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    auto *audioRow = new QWidget(this);
    auto *ar = new QHBoxLayout(audioRow);
    ar->setContentsMargins(0, 0, 0, 0);
    m_size = plain(audioRow);
    m_size->setObjectName(QStringLiteral("audioSize"));
    ar->addWidget(m_size);
    ar->addStretch(1);
    m_deleteAudio = pill(audioRow, QStringLiteral("deleteAudio"), QStringLiteral("trash"), QString(),
                         QColor::fromRgba(AppColors::error));
    connect(m_deleteAudio, &QToolButton::clicked, this, &NoteAudioBlock::deleteAudioRequested);
    m_reTranscribe = pill(audioRow, QStringLiteral("reTranscribe"), QStringLiteral("refresh"), QString(),
                          QColor::fromRgba(AppColors::amber400));
    connect(m_reTranscribe, &QToolButton::clicked, this, &NoteAudioBlock::reTranscribeRequested);
    // The two chips go onto two lines where a narrow window has no room for both beside the size.
    auto *chips = new QWidget(audioRow);
    auto *flow = new FlowLayout(chips, 8, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // pill made both chips as children of audioRow; reparenting them under chips before adding
    // them hands their placement to the flow layout.
    m_deleteAudio->setParent(chips);
    m_reTranscribe->setParent(chips);
    flow->addWidget(m_deleteAudio);
    flow->addWidget(m_reTranscribe);
    ar->addWidget(chips);
    m_layout->addWidget(audioRow);
}

void NoteAudioBlock::dropPlayer()
{
    if (m_bar)
        discard(m_bar);
    // Cleared whether or not a bar existed, so refresh builds a new player for the next path and
    // refreshPlayer does nothing until then.
    m_bar = nullptr;
}

void NoteAudioBlock::refreshPlayer()
{
    if (m_bar)
        m_bar->refresh();
}

void NoteAudioBlock::refresh(const View &view)
{
    const std::optional<QString> &path = view.audioPath;
    setVisible(path.has_value());
    if (!path) {
        dropPlayer();
        return;
    }
    // One player per path for the life of the block, so a note change does not restart playback.
    if (!m_bar || m_bar->path() != *path) {
        dropPlayer();
        m_bar = new AudioPlayerBar(m_playback, *path, this);
        // Index 0 puts the player above the size-and-chips row added in build.
        m_layout->insertWidget(0, m_bar);
    }
    const EchoColors &c = colors();
    const std::optional<qint64> &size = view.fileSize;
    m_size->setVisible(size.has_value());
    m_size->setText(size ? formatFileSize(*size) : QString());
    restyle(m_size, QStringLiteral("color: %1;").arg(c.textTertiary.name()));
    m_deleteAudio->setText(AppTr::t(QStringLiteral("deleteAudio")));
    const bool busy = view.reTranscribing;
    m_reTranscribe->setText(AppTr::t(busy ? QStringLiteral("reTranscribing") : QStringLiteral("reTranscribe")));
    // While busy the chip is disabled, so a second run cannot be asked for; the same flag is also
    // set as a dynamic property.
    m_reTranscribe->setEnabled(!busy);
    m_reTranscribe->setProperty("busy", busy);
    IconSpinner::showBusy(m_reTranscribe, busy, 16, QColor::fromRgba(AppColors::amber400),
                          AppIcons::icon(QStringLiteral("refresh"), QColor::fromRgba(AppColors::amber400), 16));
}

} // namespace norvel
