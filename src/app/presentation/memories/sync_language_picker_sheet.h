#pragma once

#include "data/models/meeting_note.h"
#include "services/sync_language_selection.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace norvel {

// Before a sync from the Notes tab: which language versions go up, with the upload's estimated size
// against the cloud cap. "Sync" stores the choice as the sync-language setting and closes with it.
// stored: the setting as it is; save: stores a choice.
class SyncLanguagePickerSheet : public QWidget
{
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<void>(QStringList languages)>;

    SyncLanguagePickerSheet(QList<MeetingNote> notes, const QStringList &stored, Save save, QWidget *parent = nullptr);

    // The chosen codes, or none when the sheet was cancelled or dismissed.
    [[nodiscard]] static QCoro::Task<std::optional<QStringList>> show(QWidget *context, QList<MeetingNote> notes,
                                                                      QStringList stored, Save save);

    const SyncLanguageSelection &selection() const { return m_selection; }
    QList<QPushButton *> chips() const { return m_chips; }
    QPushButton *chip(const QString &code) const;
    QLabel *sizeLabel() const { return m_size; }
    QPushButton *syncButton() const { return m_sync; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void rebuild();
    [[nodiscard]] QCoro::Task<void> confirm();

    Save m_save;
    SyncLanguageSelection m_selection;
    QWidget *m_chipBox;
    QList<QPushButton *> m_chips;
    QLabel *m_sizeIcon;
    QLabel *m_size;
    QPushButton *m_cancel;
    QPushButton *m_sync;
    bool m_confirming = false;
};

} // namespace norvel
