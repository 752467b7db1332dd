#pragma once

#include "presentation/memories/audio_player_bar.h"

#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace norvel {

// The note's recording on the device: its player, the file size, and the Delete audio and Redo
// transcript chips. Shown only while the note has a playable recording.
class NoteAudioBlock : public QWidget
{
    Q_OBJECT
public:
    // What the block shows of the note.
    struct View
    {
        // The playable recording; none hides the block.
        std::optional<QString> audioPath;
        std::optional<qint64> fileSize;
        bool reTranscribing = false;
    };

    explicit NoteAudioBlock(AudioPlayerBar::Playback playback, QWidget *parent = nullptr);

    void refresh(const View &view);
    // The speed setting or the UI language changed.
    void refreshPlayer();
    // The player goes with the note.
    void dropPlayer();

Q_SIGNALS:
    void deleteAudioRequested();
    void reTranscribeRequested();

private:
    void build();

    AudioPlayerBar::Playback m_playback;
    QVBoxLayout *m_layout = nullptr;
    AudioPlayerBar *m_bar = nullptr;
    QLabel *m_size = nullptr;
    QToolButton *m_deleteAudio = nullptr;
    QToolButton *m_reTranscribe = nullptr;
};

} // namespace norvel
