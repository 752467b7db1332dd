#pragma once

#include "presentation/memories/note_detail_ui.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace norvel {

// The scope choice of a translation: transcript only or the entire note, confirmed by a tick.
class TranslationScopeDialog : public QWidget
{
    Q_OBJECT
public:
    explicit TranslationScopeDialog(QWidget *parent = nullptr);

    TranslationScope scope() const;
    QRadioButton *transcriptOption() const { return m_transcript; }
    QRadioButton *fullNoteOption() const { return m_full; }
    QCheckBox *acknowledge() const { return m_ack; }
    // Enabled only while the tick is set.
    void bindTranslateButton(QPushButton *button);

private:
    QRadioButton *m_transcript;
    QRadioButton *m_full;
    QCheckBox *m_ack;
};

} // namespace norvel
