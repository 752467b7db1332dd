#pragma once

#include "core/utils/whisper_download_status.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QProgressBar;

namespace norvel {

// Shown while idle in the on-device mode: the model download's state. Appearing while the model is
// missing asks for the download once; a failed download waits for Retry.
class WhisperDownloadBanner : public QWidget
{
    Q_OBJECT
public:
    explicit WhisperDownloadBanner(QWidget *parent = nullptr);

    void setStatus(const WhisperDownloadStatus &status);
    // Texts and colours again (UI language, theme).
    void refresh();
    static QString statusText(const WhisperDownloadStatus &status);
    QString text() const;
    QPushButton *retryButton() const { return m_retry; }
    bool showsCard() const;

Q_SIGNALS:
    // Retry, or the first showing without the model.
    void downloadRequested();

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    WhisperDownloadStatus m_state;
    bool m_firstFrameDone = false;
    QWidget *m_card;
    QLabel *m_icon;
    QLabel *m_status;
    QPushButton *m_retry;
    QProgressBar *m_progress;
    QLabel *m_error;
};

} // namespace norvel
