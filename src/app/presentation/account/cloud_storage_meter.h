#pragma once

#include "services/sync_language_selection.h"

#include <QWidget>

class QLabel;

namespace norvel {

// How large an upload of the live notes with the chosen sync languages would be, against the 20 MB cap.
class CloudStorageMeter : public QWidget
{
    Q_OBJECT
public:
    explicit CloudStorageMeter(QWidget *parent = nullptr);

    void setBytes(qint64 bytes);
    qint64 bytes() const { return m_bytes; }
    SyncLanguageSelection::SizeLevel level() const { return SyncLanguageSelection::levelFor(m_bytes); }
    QLabel *sizeLabel() const { return m_size; }
    QLabel *hintLabel() const { return m_hint; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qint64 m_bytes = -1;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_size;
    QLabel *m_hint;
    QWidget *m_bar;
};

} // namespace norvel
