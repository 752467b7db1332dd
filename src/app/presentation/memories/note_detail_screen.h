#pragma once

#include <QWidget>

namespace norvel {

class ProviderContainer;

// One note on its own page. For now a title and Back; the full screen replaces this.
class NoteDetailScreen : public QWidget
{
    Q_OBJECT
public:
    NoteDetailScreen(ProviderContainer &container, const QString &noteId, QWidget *parent = nullptr);

    QString noteId() const { return m_noteId; }

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_noteId;
};

} // namespace norvel
