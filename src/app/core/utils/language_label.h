#pragma once

#include <QString>

namespace norvel {

// The label of a language version: the English name of the recording language with that code, else
// the code in upper case.
QString languageLabel(const QString &code);
// The label of a note's own fields ("Original", translated).
QString originalLanguageLabel();

} // namespace norvel
