/*
 * Checks prompt building against golden text files: each data row renders a prompt through
 * AiPrompts and compares it verbatim with a stored file, so any change of wording shows as a
 * failed row. The rows also pin how out-of-range detail levels fold into the standard level, how a
 * tag list or its absence changes the text, and that placeholders typed inside user text are not
 * expanded. Two direct tests check the single blank line left when there are no tags and that fill
 * substitutes in one pass.
 */
#include "services/ai_prompts.h"
#include "services/ai_result.h"

#include <QFile>
#include <QTest>

using namespace norvel;

namespace {

// Reads a golden file from the source tree; a missing file aborts the whole run with qFatal
// instead of failing a single row.
QString golden(const QString &name)
{
    QFile f(QStringLiteral(NORVEL_SOURCE_DIR "/tests/services/golden/prompts/") + name + QStringLiteral(".txt"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(name));
    return QString::fromUtf8(f.readAll());
}

// Holds {{language}}, {{transcript}}, %1 and a percent sign so the goldens prove user text is
// inserted as typed, neither substituted again nor formatted.
const QString kTranscript = QStringLiteral(
    "[00:00]\nSpeaker 1: We ship on {{language}} day, 100% sure.\nSpeaker 2: %1 and {{transcript}} stay as typed.");

// Builds a result to translate; its transcript is a marker text the prompt is not meant to
// include, and the golden comparison fixes exactly what is included.
AiResult analysis(const QString &title, const QString &summary, const QStringList &tags, const QString &category,
                  const QList<AiResult::Point> &points)
{
    AiResult r;
    r.transcript = QStringLiteral("never part of the prompt");
    r.title = title;
    r.summary = summary;
    r.tags = tags;
    r.category = category;
    r.points = points;
    r.participants = {QStringLiteral("Speaker 1")};
    return r;
}

} // namespace

class AiPromptsTest : public QObject
{
    Q_OBJECT
private slots:
    void matchesGolden_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("goldenName");

        QTest::newRow("audio auto standard")
            << AiPrompts::audioAnalysis(QStringLiteral("Auto-detect"), 1) << "audio_auto_standard";
        // Levels 7 and -1 share the standard golden with level 1, so any level outside 0..2 is
        // treated as standard; 0 is essential and 2 full.
        QTest::newRow("audio level 7 reads as standard")
            << AiPrompts::audioAnalysis(QStringLiteral("Auto-detect"), 7) << "audio_auto_standard";
        QTest::newRow("audio negative level reads as standard")
            << AiPrompts::audioAnalysis(QStringLiteral("Auto-detect"), -1) << "audio_auto_standard";
        QTest::newRow("audio japanese essential")
            << AiPrompts::audioAnalysis(QStringLiteral("Japanese"), 0) << "audio_japanese_essential";
        QTest::newRow("audio english full")
            << AiPrompts::audioAnalysis(QStringLiteral("English"), 2) << "audio_english_full";

        QTest::newRow("transcript auto, no tags")
            << AiPrompts::transcriptAnalysis(QStringLiteral("Auto-detect"), 1, {}, kTranscript)
            << "transcript_auto_standard_no_tags";
        QTest::newRow("transcript level 5 reads as standard")
            << AiPrompts::transcriptAnalysis(QStringLiteral("Auto-detect"), 5, {}, kTranscript)
            << "transcript_auto_standard_no_tags";
        // With tags the prompt gains a known-tags section; comparing with the no-tags rows shows
        // what that section adds.
        QTest::newRow("transcript german essential with tags") << AiPrompts::transcriptAnalysis(
            QStringLiteral("German"), 0, {QStringLiteral("q3-budget"), QStringLiteral("hiring")}, kTranscript)
                                                               << "transcript_german_essential_tags";
        QTest::newRow("transcript french full, one tag") << AiPrompts::transcriptAnalysis(
            QStringLiteral("French"), 2, {QStringLiteral("roadmap")}, QStringLiteral("Bonjour."))
                                                         << "transcript_french_full_one_tag";

        QTest::newRow("analysis translation") << AiPrompts::analysisTranslation(
            QStringLiteral("Spanish"),
            analysis(QStringLiteral("Weekly sync"), QStringLiteral("We agreed on {{language}}."),
                     {QStringLiteral("sprint"), QStringLiteral("planning")}, QStringLiteral("standup"),
                     {{QStringLiteral("decision"), QStringLiteral("Ship Friday")},
                      {QStringLiteral("action"), QStringLiteral("Ana writes notes")}}))
                                              << "analysis_translation_full";
        QTest::newRow("analysis translation without tags and points") << AiPrompts::analysisTranslation(
            QStringLiteral("Korean"),
            analysis(QStringLiteral("T"), QStringLiteral("S"), {}, QStringLiteral("other"), {}))
                                                                      << "analysis_translation_empty";

        // Auto-detect passes through here as a literal language name rather than being turned into
        // a detection instruction.
        QTest::newRow("transcript translation keeps Auto-detect as a name")
            << AiPrompts::transcriptTranslation(QStringLiteral("Auto-detect"), kTranscript)
            << "transcript_translation_auto";
    }

    void matchesGolden()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, goldenName);
        // Exact comparison, whitespace and line breaks included, so trailing spaces or a changed
        // line ending fail the row.
        QCOMPARE(prompt, golden(goldenName));
    }

    void noTagsLeavesOneEmptyLine()
    {
        const QString p = AiPrompts::transcriptAnalysis(QStringLiteral("English"), 1, {}, QStringLiteral("x"));
        // Without tags the tag section collapses to exactly one empty line between the
        // instructions and the task sentence, neither two nor none.
        QVERIFY(p.contains(QStringLiteral("in any output field.\n\nAnalyze this transcript and produce a JSON "
                                          "response with these fields:")));
    }

    void fillIsOnePass()
    {
        // Substitution is one pass over the template: x becomes the literal {{y}}, which is not
        // expanded again, y becomes Y, and z, having no value, stays as written.
        QCOMPARE(AiPrompts::fill(
                     QStringLiteral("a {{x}} b {{y}} {{z}}"),
                     {{QStringLiteral("x"), QStringLiteral("{{y}}")}, {QStringLiteral("y"), QStringLiteral("Y")}}),
                 QStringLiteral("a {{y}} b Y {{z}}"));
    }
};

QTEST_GUILESS_MAIN(AiPromptsTest)
#include "ai_prompts_test.moc"
