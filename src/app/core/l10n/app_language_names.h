#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace norvel {

// The 20 UI languages in table order, code -> name in its own language (shown as is in every UI language).
const QList<QPair<QString, QString>> &appLanguageNames();
// The native name of a UI language code, or an empty text.
QString appLanguageName(const QString &code);

} // namespace norvel
