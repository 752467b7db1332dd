/*
 * Loads the media module's entry point and asks it for codecs built for this interface version,
 * with the reason when none come.
 */
#include "services/media_codecs.h"

#include "core/utils/loadable_module.h"

namespace norvel {

MediaCodecs *MediaCodecs::get(QString *error)
{
    QString why;
    auto entry = reinterpret_cast<NorvelMediaCodecsEntry>(
        LoadableModule::resolve(QString::fromLatin1(moduleName), entryName, &why));
    MediaCodecs *codecs = entry ? entry(interfaceVersion) : nullptr;
    // An entry that resolves but answers nullptr has declined the version, so the loader's reason
    // is replaced.
    if (!codecs && entry)
        why = QStringLiteral("Module %1 was built for another version of the program")
                  .arg(QString::fromLatin1(moduleName));
    if (!codecs && error)
        *error = why;
    return codecs;
}

} // namespace norvel
