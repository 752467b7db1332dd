#pragma once

#include "core/utils/date_time.h"
#include "services/sync_state.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace norvel {

class BusySpinner;

// The state of cloud sync on the More tab and its "Sync Now" button.
class CloudSyncCard : public QWidget
{
    Q_OBJECT
public:
    explicit CloudSyncCard(QWidget *parent = nullptr);

    // message: what the latest sync left to say (why it failed, what it left out), shown under the status.
    void setState(SyncState state, std::optional<DateTime> lastSync, bool enabled,
                  std::optional<QString> message = std::nullopt);
    // "Just now", "5m ago", "23h ago", "1d ago", or "Never synced".
    static QString lastSyncLabel(const std::optional<DateTime> &lastSync, const DateTime &now);

    QPushButton *syncButton() const { return m_button; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *messageLabel() const { return m_message; }

Q_SIGNALS:
    void syncRequested();
    void toggleRequested();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_status;
    QLabel *m_message;
    QLabel *m_mark;
    QPushButton *m_button;
    BusySpinner *m_spinner;
    SyncState m_state = SyncState::idle;
    std::optional<DateTime> m_lastSync;
    std::optional<QString> m_messageText;
    bool m_enabled = false;
};

} // namespace norvel
