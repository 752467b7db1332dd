#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace norvel {

class NoticeCard;
class NotificationsController;
class ProviderContainer;

// The full history of admin notices, newest first, active, archived or dismissed here alike. Follows the
// live history; a page pushed over the tabs, left with Back or Escape.
class NotificationsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit NotificationsScreen(ProviderContainer &container, QWidget *parent = nullptr);

    // Pushes a new notifications screen on the page stack context sits in (settings row, quick action,
    // carousel card). False, logged, when context is on no page stack.
    static bool push(QWidget *context, ProviderContainer &container);

    enum class View { loading, error, empty, list };
    View view() const;
    QList<NoticeCard *> cards() const;
    QLabel *errorLabel() const { return m_error; }
    QPushButton *backButton() const { return m_back; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refresh();

    NotificationsController *m_controller;
    QPushButton *m_back;
    QLabel *m_title;
    QLabel *m_emptyText;
    QStackedWidget *m_body;
    QWidget *m_loading;
    QLabel *m_error;
    QWidget *m_empty;
    QWidget *m_listBox;
    QVBoxLayout *m_listLayout;
};

} // namespace norvel
