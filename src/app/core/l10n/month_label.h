#pragma once

#include <QString>

namespace norvel {

// "March 2026" for the month key "2026-03", through the locale's "yMMMM" pattern in the given UI
// language, always in the Gregorian calendar (the key is Gregorian; Thai would otherwise print
// Buddhist years).
QString monthLabel(const QString &monthKey, const QString &language);

} // namespace norvel
