/*
 * Builds the direct-mode prompt texts by loading templates from Qt resources and substituting
 * their {{name}} placeholders. Each builder picks a language instruction and, where the template
 * uses one, a points instruction chosen by detail level, then fills the main template with these
 * and the request's own text. The language instruction is the auto variant when language equals
 * autoDetect exactly; otherwise it is the named variant filled with the language. fill performs
 * every substitution in one left-to-right scan.
 */
#include "services/ai_prompts.h"

#include "services/ai_result.h"

#include <QFile>

namespace norvel {

namespace {

// Levels other than 0 and 2 read as the standard level.
QString levelSuffix(int detailLevel)
{
    switch (detailLevel) {
    case 0:
        return QStringLiteral("essential");
    case 2:
        return QStringLiteral("full");
    default:
        return QStringLiteral("standard");
    }
}

} // namespace

QString AiPrompts::resource(const QString &name)
{
    QFile f(QStringLiteral(":/prompts/") + name + QStringLiteral(".txt"));
    // A missing template aborts the process through qFatal instead of yielding an empty prompt.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing prompt resource %s", qPrintable(name));
    return QString::fromUtf8(f.readAll());
}

QString AiPrompts::fill(const QString &templ, const QHash<QString, QString> &values)
{
    QString out;
    out.reserve(templ.size());
    qsizetype pos = 0;
    while (pos < templ.size()) {
        const qsizetype open = templ.indexOf(QLatin1String("{{"), pos);
        if (open < 0)
            break;
        const qsizetype close = templ.indexOf(QLatin1String("}}"), open + 2);
        // An unclosed "{{" ends the scan, and the final append copies the rest, braces included,
        // unchanged.
        if (close < 0)
            break;
        const QString name = templ.mid(open + 2, close - open - 2);
        const auto it = values.constFind(name);
        // For an unknown name, the text up to and including the opening braces is copied and
        // scanning resumes right after them. For example, with "{{a{{b}}" and only b known, the
        // result is "{{a" followed by b's value.
        if (it == values.constEnd()) {
            out += QStringView(templ).mid(pos, open + 2 - pos);
            pos = open + 2;
            continue;
        }
        out += QStringView(templ).mid(pos, open - pos);
        out += *it;
        pos = close + 2;
    }
    out += QStringView(templ).mid(pos);
    return out;
}

QString AiPrompts::audioAnalysis(const QString &language, int detailLevel)
{
    // Any language other than the exact autoDetect string, including an empty one, is inserted as
    // a named language.
    const QString languageInstruction = language == autoDetect
        ? resource(QStringLiteral("audio_language_auto"))
        : fill(resource(QStringLiteral("audio_language_named")), {{QStringLiteral("language"), language}});
    return fill(
        resource(QStringLiteral("audio_analysis")),
        {{QStringLiteral("language_instruction"), languageInstruction},
         {QStringLiteral("points_instruction"), resource(QStringLiteral("audio_points_") + levelSuffix(detailLevel))}});
}

QString AiPrompts::transcriptAnalysis(const QString &language, int detailLevel, const QStringList &knownTags,
                                      const QString &transcript)
{
    const QString languageInstruction = language == autoDetect
        ? resource(QStringLiteral("transcript_language_auto"))
        : fill(resource(QStringLiteral("transcript_language_named")), {{QStringLiteral("language"), language}});
    QString vocabulary;
    // With no known tags, {{vocabulary}} is filled with an empty string and disappears. Otherwise
    // a newline, the vocabulary resource and one "- tag" line per tag follow. For example, tags A
    // and B give "\n<resource>\n- A\n- B\n".
    if (!knownTags.isEmpty()) {
        vocabulary = QStringLiteral("\n") + resource(QStringLiteral("transcript_vocabulary"));
        for (const QString &tag : knownTags)
            vocabulary += QStringLiteral("\n- ") + tag;
        vocabulary += QLatin1Char('\n');
    }
    return fill(resource(QStringLiteral("transcript_analysis")),
                {{QStringLiteral("language_instruction"), languageInstruction},
                 {QStringLiteral("vocabulary"), vocabulary},
                 {QStringLiteral("points_instruction"),
                  resource(QStringLiteral("transcript_points_") + levelSuffix(detailLevel))},
                 {QStringLiteral("transcript"), transcript}});
}

QString AiPrompts::analysisTranslation(const QString &language, const AiResult &source)
{
    QStringList points;
    // Points are flattened as "type: text" and joined with "; ", and tags are joined with ", ".
    // The source transcript and participants are not part of this prompt.
    for (const AiResult::Point &p : source.points)
        points << p.type + QStringLiteral(": ") + p.text;
    return fill(resource(QStringLiteral("analysis_translation")),
                {{QStringLiteral("language"), language},
                 {QStringLiteral("title"), source.title},
                 {QStringLiteral("summary"), source.summary},
                 {QStringLiteral("tags"), source.tags.join(QStringLiteral(", "))},
                 {QStringLiteral("category"), source.category},
                 {QStringLiteral("points"), points.join(QStringLiteral("; "))}});
}

QString AiPrompts::transcriptTranslation(const QString &language, const QString &transcript)
{
    return fill(resource(QStringLiteral("transcript_translation")),
                {{QStringLiteral("language"), language}, {QStringLiteral("transcript"), transcript}});
}

} // namespace norvel
