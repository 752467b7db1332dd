/*
 * Gets a WhisperBackend from a loadable module and hands it a logger that prefixes each line with
 * "[whisper] ".
 */
#include "services/whisper_backend.h"

#include "core/utils/loadable_module.h"
#include "core/utils/log.h"

namespace norvel {

namespace {
void whisperLogLine(const QString &line)
{
    logLine(QStringLiteral("[whisper] ") + line);
}
} // namespace

WhisperBackend *WhisperBackend::get(QString *error)
{
    QString why;
    auto entry = reinterpret_cast<NorvelWhisperBackendEntry>(
        LoadableModule::resolve(QString::fromLatin1(moduleName), entryName, &why));
    WhisperBackend *backend = entry ? entry(interfaceVersion, whisperLogLine) : nullptr;
    // A resolved entry that returns no backend for interfaceVersion is reported as a version
    // mismatch; otherwise the resolver's reason is passed on.
    if (!backend && entry)
        why = QStringLiteral("Module %1 was built for another version of the program")
                  .arg(QString::fromLatin1(moduleName));
    if (!backend && error)
        *error = why;
    return backend;
}

} // namespace norvel
