#include "config/notes_not_uploaded_notifier.h"

#include "core/utils/preference_keys.h"
#include "services/sync_payload_estimator.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace norvel {

NotesNotUploadedNotifier::NotesNotUploadedNotifier()
    : StoredSettingNotifier<QStringList>({}, PrefKeys::notesNotUploaded,
                                         Parser([](const QString &s) -> std::optional<QStringList> {
                                             QStringList ids;
                                             for (const QJsonValue &v : QJsonDocument::fromJson(s.toUtf8()).array()) {
                                                 if (v.isString())
                                                     ids.append(v.toString());
                                             }
                                             return ids;
                                         }))
{ }

QCoro::Task<void> NotesNotUploadedNotifier::update(QStringList ids)
{
    std::optional<QString> stored;
    if (!ids.isEmpty())
        stored = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
    return publishAndStore(std::move(ids), std::move(stored));
}

int NotesNotUploadedNotifier::countAtRisk(const QList<MeetingNote> &notes, const std::optional<DateTime> &lastSync,
                                          const QStringList &notUploaded)
{
    int count = 0;
    for (const MeetingNote &n : notes) {
        if (n.deletedAt())
            continue;
        const std::optional<DateTime> &changed = n.updatedDate() ? n.updatedDate() : n.createdDate();
        const bool uploaded = !n.localOnly() && !SyncPayloadEstimator::isEmptyNote(n) && lastSync && changed
            && changed->toEpochUs() <= lastSync->toEpochUs() && !notUploaded.contains(n.id().value_or(QString()));
        count += uploaded ? 0 : 1;
    }
    return count;
}

} // namespace norvel
