#pragma once

#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace norvel {

class AudioPlayerBar;
class MeetingNote;
class NoteDetailController;

// The note's recording on the device: its player, the file size, and the Delete audio and Redo
// transcript chips. Shown only while the note has a playable recording.
class NoteAudioBlock : public QWidget
{
    Q_OBJECT
public:
    NoteAudioBlock(NoteDetailController &controller, QWidget *parent = nullptr);

    void refresh(const MeetingNote &note);
    // The player goes with the note.
    void dropPlayer();

private:
    void build();

    NoteDetailController &m_controller;
    QVBoxLayout *m_layout = nullptr;
    AudioPlayerBar *m_bar = nullptr;
    QLabel *m_size = nullptr;
    QToolButton *m_deleteAudio = nullptr;
    QToolButton *m_reTranscribe = nullptr;
};

} // namespace norvel
