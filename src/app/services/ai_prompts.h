#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace norvel {

struct AiResult;

// The four prompts of the direct mode, built from the templates under :/prompts/.
class AiPrompts
{
public:
    // The display name that asks the service to detect the language itself.
    static inline const QString autoDetect = QStringLiteral("Auto-detect");

    static QString audioAnalysis(const QString &language, int detailLevel);
    static QString transcriptAnalysis(const QString &language, int detailLevel, const QStringList &knownTags,
                                      const QString &transcript);
    static QString analysisTranslation(const QString &language, const AiResult &source);
    static QString transcriptTranslation(const QString &language, const QString &transcript);

    // Replaces every {{name}} of the template in one pass: inserted values are never scanned again.
    // A placeholder without a value stays as it is.
    static QString fill(const QString &templ, const QHash<QString, QString> &values);

private:
    static QString resource(const QString &name);
};

} // namespace norvel
