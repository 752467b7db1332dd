#pragma once

#include <QList>
#include <QString>

namespace norvel {

// One of the fixed recording languages: the id goes to live speech recognition, the code to the
// whisper model, the English display name to the AI service.
struct RecordingLanguage
{
    QString id;
    QString code; // empty for automatic detection
    QString displayName;

    bool operator==(const RecordingLanguage &) const = default;
};

// The 21 entries, automatic detection first.
const QList<RecordingLanguage> &recordingLanguages();

// Lookups over recordingLanguages(); nullptr when no entry matches exactly.
const RecordingLanguage *recordingLanguageById(const QString &id);
const RecordingLanguage *recordingLanguageByCode(const QString &code);
const RecordingLanguage *recordingLanguageByDisplayName(const QString &displayName);

} // namespace norvel
