#pragma once

#include "presentation/memories/trash_ui.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace norvel {

class ProviderContainer;
class TrashController;
class TrashNoteCard;

// The trash page: every trashed note, newest deletion first, with Restore, Delete permanently and
// Empty trash. Pushed over the tabs by the library's bin button.
class TrashScreen : public QWidget, public TrashUi
{
    Q_OBJECT
public:
    explicit TrashScreen(ProviderContainer &container, QWidget *parent = nullptr);

    TrashController &controller() const { return *m_controller; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *emptyTrashButton() const { return m_emptyTrash; }
    QList<TrashNoteCard *> cards() const;
    bool showsEmptyState() const;

    // TrashUi
    [[nodiscard]] QCoro::Task<bool> confirmDestructive(QString title, QString line) override;
    void showSnack(const QString &text) override;

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refresh();
    void balanceSides();

    TrashController *m_controller;
    QPushButton *m_back;
    QLabel *m_title;
    QPushButton *m_emptyTrash;
    QWidget *m_emptySpacer;
    QStackedWidget *m_body;
    QWidget *m_listBox;
    QVBoxLayout *m_listLayout;
    QWidget *m_empty;
};

} // namespace norvel
