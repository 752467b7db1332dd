#include "config/notes_not_uploaded_notifier.h"

#include "core/utils/preference_keys.h"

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

} // namespace norvel
