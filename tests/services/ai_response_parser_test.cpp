/*
 * Tests the two steps that read an AI answer: safeJsonDecode turns raw text into JSON, repairing a
 * cut-off answer where it can, and parseAiResult maps that JSON onto an AiResult with defaults and
 * coercions. The answers table drives both steps with one row per case; a non-empty error column
 * means the pair must throw an AiException whose message starts with that text. Rows cover missing
 * and null fields, truncated answers, tags and points given as text, numbers or single objects,
 * and number limits. A last test checks that only a decode needing repair writes a log line.
 */
#include "log_capture.h"
#include "services/ai_exceptions.h"
#include "services/ai_response_parser.h"

#include <QJsonArray>
#include <QTest>

using namespace norvel;

namespace {

// Test answers are written with single quotes for readability.
QString j(const char *text)
{
    // Every single quote becomes a double quote, so a test answer written with this helper cannot
    // contain a literal apostrophe.
    return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}

// Flattens each point to type|text so a row can list the expected points as plain strings.
QStringList pointsOf(const AiResult &r)
{
    QStringList out;
    for (const auto &p : r.points)
        out << p.type + QLatin1Char('|') + p.text;
    return out;
}

} // namespace

class AiResponseParserTest : public QObject
{
    Q_OBJECT
private slots:
    // Answers as the service sends them, through decode (with repair) and parse.
    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("error"); // start of the failure text; empty when it succeeds
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<QStringList>("participants");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("category");

        // The fallback transcript handed to parseAiResult; rows expect it whenever the answer
        // carries no transcript.
        const QString fb = QStringLiteral("FALLBACK");
        // Tags are trimmed and empty ones dropped: ['a',' b ',''] gives a and b.
        QTest::newRow("complete") << j(
            "{'transcript':'Hi','title':'T','summary':'S','tags':['a',' b ',''],'category':'lecture', 'points':[{'type':'action','text':'Do it'}],'participants':['Speaker 1','Speaker 2']}")
                                  << ""
                                  << "T"
                                  << "S" << QStringList{"a", "b"} << QStringList{"action|Do it"}
                                  << QStringList{"Speaker 1", "Speaker 2"} << "Hi"
                                  << "lecture";
        // Missing fields take Untitled, No summary available, empty lists, the fallback transcript
        // and category other.
        QTest::newRow("empty object takes the defaults")
            << "{}"
            << ""
            << "Untitled"
            << "No summary available" << QStringList{} << QStringList{} << QStringList{} << fb << "other";
        QTest::newRow("nulls take the defaults")
            << j("{'title':null,'summary':null,'tags':null,'points':null,'category':null,'transcript':null}") << ""
            << "Untitled"
            << "No summary available" << QStringList{} << QStringList{} << QStringList{} << fb << "other";
        // Category and point type are not checked against a known list, and point text keeps its
        // surrounding spaces.
        QTest::newRow("unknown category and point type stay")
            << j("{'category':'party','points':[{'type':'idea','text':' spaced '}]}") << ""
            << "Untitled"
            << "No summary available" << QStringList{} << QStringList{"idea| spaced "} << QStringList{} << fb
            << "party";
        // The repair keeps the two complete points and drops the third, which was cut inside its
        // key.
        QTest::newRow("cut inside the third point") << j(
            "{'title':'Plan','summary':'We planned.','points':[{'type':'decision','text':'A'},{'type':'action','text':'B'},{'type':'discussion','te")
                                                    << ""
                                                    << "Plan"
                                                    << "We planned." << QStringList{}
                                                    << QStringList{"decision|A", "action|B"} << QStringList{} << fb
                                                    << "other";
        // A cut inside a string value is closed at the cut, so the summary keeps the partial text
        // We plan.
        QTest::newRow("cut inside a string value")
            << j("{'title':'Plan','summary':'We plan") << ""
            << "Plan"
            << "We plan" << QStringList{} << QStringList{} << QStringList{} << fb << "other";
        // The repair that succeeds here drops the unfinished last line, losing the tags line as a
        // whole, so tags end empty although x was complete.
        QTest::newRow("line-based repair drops the last line")
            << "{\"title\": \"Plan\",\n\"summary\": \"S\"\n,\"tags\": [\"x\", \"y"
            << ""
            << "Plan"
            << "S" << QStringList{} << QStringList{} << QStringList{} << fb << "other";
        // A valid JSON array needs no repair but is not an object, so parsing fails.
        QTest::newRow("array answer fails without repair")
            << j("[{'title':'T'}]") << "AI response is not a JSON object"
            << ""
            << "" << QStringList{} << QStringList{} << QStringList{} << ""
            << "";
        // An object followed by 250 characters and no line break: the row shows the repair does
        // not reach back that far and there is no line to drop, so the decode error reaches the
        // caller.
        QTest::newRow("marker too far back and no line break")
            << j("{'a':'x'}, ") + QString(250, QLatin1Char('z')) << "Could not parse AI response: "
            << ""
            << "" << QStringList{} << QStringList{} << QStringList{} << ""
            << "";
        // Tags are capped at seven, keeping the first ones in their order.
        QTest::newRow("nine tags keep the first seven")
            << j("{'tags':['1','2','3','4','5','6','7','8','9']}") << ""
            << "Untitled"
            << "No summary available" << QStringList{"1", "2", "3", "4", "5", "6", "7"} << QStringList{}
            << QStringList{} << fb << "other";
        // Tags given as text split at comma, semicolon and line break; each piece is trimmed and
        // the empty piece after the trailing comma is dropped.
        QTest::newRow("tags as one text split at comma, semicolon and line break")
            << j("{'tags':' alpha, beta;gamma\\n delta ,'}") << ""
            << "Untitled"
            << "No summary available" << QStringList{"alpha", "beta", "gamma", "delta"} << QStringList{}
            << QStringList{} << fb << "other";
        // A number for tags becomes one tag holding its written form.
        QTest::newRow("tags as a number")
            << j("{'tags':42}") << ""
            << "Untitled"
            << "No summary available" << QStringList{"42"} << QStringList{} << QStringList{} << fb << "other";
        // Points given as text split only at line breaks and semicolons, each piece becoming a
        // discussion point, so commas stay inside a point.
        QTest::newRow("points as one text split at line break and semicolon, not comma")
            << j("{'points':'First, really.\\nSecond; Third'}") << ""
            << "Untitled"
            << "No summary available" << QStringList{}
            << QStringList{"discussion|First, really.", "discussion|Second", "discussion|Third"} << QStringList{} << fb
            << "other";
        // A point object without type becomes discussion, one without text keeps an empty text,
        // and a bare string or number becomes a discussion point with its written form.
        QTest::newRow("point objects without type or text, and plain elements")
            << j("{'points':[{'text':'no type'},{'type':'action'},'plain',7]}") << ""
            << "Untitled"
            << "No summary available" << QStringList{}
            << QStringList{"discussion|no type", "action|", "discussion|plain", "discussion|7"} << QStringList{} << fb
            << "other";
        // A lone object is taken as a list of one point.
        QTest::newRow("a single point object") << j("{'points':{'type':'decision','text':'Only one'}}") << ""
                                               << "Untitled"
                                               << "No summary available" << QStringList{}
                                               << QStringList{"decision|Only one"} << QStringList{} << fb << "other";
        // Numbers too large for 64-bit integers are read as doubles and written in shortest form:
        // 1e19 as 1e+19, 12345678901234567890 as 12345678901234567000.
        QTest::newRow("numbers beyond 64-bit integers are written out")
            << j("{'tags':[1e19],'points':[-1e19],'participants':[12345678901234567890]}") << ""
            << "Untitled"
            << "No summary available" << QStringList{"1e+19"} << QStringList{"discussion|-1e+19"}
            << QStringList{"12345678901234567000"} << fb << "other";
        // 1e400 overflows a double, so decoding fails with an illegal-number error rather than
        // producing infinity.
        QTest::newRow("number beyond the largest double fails")
            << j("{'tags':[1e400]}") << "Could not parse AI response: illegal number"
            << ""
            << "" << QStringList{} << QStringList{} << QStringList{} << ""
            << "";
        // A title of the wrong kind is an error, whereas a null title takes the default.
        QTest::newRow("title that is not text fails") << j("{'title':5}") << "AI response field \"title\" is not text"
                                                      << ""
                                                      << "" << QStringList{} << QStringList{} << QStringList{} << ""
                                                      << "";
    }

    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, error);
        // Both steps run inside one try, so a row's expected error may come from decoding or from
        // parsing.
        try {
            // The third argument becomes the result's tier, checked below.
            const AiResult r = AiResponseParser::parseAiResult(AiResponseParser::safeJsonDecode(answer),
                                                               QStringLiteral("FALLBACK"), QStringLiteral("byo"));
            QVERIFY2(error.isEmpty(), "expected a failure");
            QTEST(r.title, "title");
            QTEST(r.summary, "summary");
            QTEST(r.tags, "tags");
            QTEST(pointsOf(r), "points");
            QTEST(r.participants, "participants");
            QTEST(r.transcript, "transcript");
            QTEST(r.category, "category");
            QCOMPARE(r.tier, std::optional<QString>(QStringLiteral("byo")));
        } catch (const AiException &e) {
            // Reaching the catch with an empty error column means an unexpected failure; its
            // message is printed.
            QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(error), qPrintable(e.message()));
        }
    }

    void repairIsLogged()
    {
        test::LogCapture cap;
        // A cut answer needs repair and logs; the well-formed one decoded next must log nothing.
        AiResponseParser::safeJsonDecode(j("{'title':'x"));
        QVERIFY(cap.contains(QStringLiteral("[AiService] JSON parse failed, attempting repair: ")));
        // Clearing between the two decodes lets the second check see only its own lines.
        cap.clear();
        AiResponseParser::safeJsonDecode(j("{'title':'x'}"));
        QVERIFY(cap.lines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(AiResponseParserTest)
#include "ai_response_parser_test.moc"
