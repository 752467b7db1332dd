#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace norvel {

class BusySpinner;

// Lists the downloaded on-device models (the whisper model), the space they take, and deletes them after a
// confirmation. Measuring and deleting go through the shared whisper service (see Models), so its state
// and the download banner follow a deletion at once.
class DownloadedModelsSheet : public QWidget
{
    Q_OBJECT
public:
    static inline const QString whisperId = QStringLiteral("whisper");

    struct Models
    {
        // The bytes the model takes on disk.
        std::function<QCoro::Task<qint64>()> sizeBytes;
        // Deletes the model and tells the download banner; the bytes freed.
        std::function<QCoro::Task<qint64>()> deleteModel;
    };

    explicit DownloadedModelsSheet(Models models, QWidget *parent = nullptr);

    [[nodiscard]] static QCoro::Task<void> show(QWidget *context, Models models);
    // "0 MB" up to 0; whole kilobytes below 1 MiB; megabytes with one decimal from there.
    static QString formatBytes(qint64 bytes);

    qint64 sizeBytes() const { return m_size; }
    bool isLoaded() const { return m_loaded; }
    std::optional<QString> deletingId() const { return m_deletingId; }
    QString hintText() const;
    QString sizeText() const;
    QToolButton *deleteButton() const { return m_delete; }

    // Reads the model's size again.
    [[nodiscard]] QCoro::Task<void> reload();

private:
    void rebuild();
    [[nodiscard]] QCoro::Task<void> confirmAndDelete(QString id, QString label);

    Models m_models;
    qint64 m_size = 0;
    bool m_loaded = false;
    std::optional<QString> m_deletingId;

    QLabel *m_hint;
    QWidget *m_loading;
    QWidget *m_row;
    QLabel *m_sizeLabel;
    QToolButton *m_delete;
    BusySpinner *m_rowSpinner;
};

} // namespace norvel
