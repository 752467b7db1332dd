/*
 * Tests EntityHighlighter in two ways. For the phrase rows, describe turns each span from spans()
 * into a "phrase|colour" string, and the list is compared with the expected phrases in order. The
 * last test checks insert(): it must write the text into a QTextDocument unchanged and colour only
 * the detected phrases.
 */
#include "presentation/memories/entity_highlighter.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace norvel;

namespace {

// "text|color" for each highlighted phrase, in order.
QStringList describe(const QString &text)
{
    QStringList out;
    for (const auto &s : EntityHighlighter::spans(text)) {
        // Any colour other than the money or date colour reads as "amber", so a span with some new
        // colour would also show up as amber here.
        const char *name = s.color == EntityHighlighter::moneyColor ? "green"
            : s.color == EntityHighlighter::dateColor               ? "blue"
                                                                    : "amber";
        // Spans are half-open: the phrase runs from start up to, but not including, end, so mid
        // takes end - start characters.
        out << text.mid(s.start, s.end - s.start) + QLatin1Char('|') + QLatin1String(name);
    }
    return out;
}

} // namespace

class EntityHighlighterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void phrases_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("revenue") << "Revenue rose 12.5% to $4.2 million by next Friday"
                                 << QStringList{"12.5%|amber", "$4.2 million|green", "next Friday|blue"};
        QTest::newRow("version") << "Ship version 2.3.1 within 2-3 weeks to 1,200 active users"
                                 << QStringList{"version 2.3.1|amber", "within 2-3 weeks|blue",
                                                "1,200 active users|amber"};
        QTest::newRow("meeting") << "Meet on March 3rd, 2025 for 30 min"
                                 << QStringList{"on March 3rd, 2025|blue", "30 min|blue"};
        // The "mid-" prefix is left out, and only the month itself is marked as a date.
        QTest::newRow("mid-March") << "mid-March" << QStringList{"March|blue"};
        QTest::newRow("lower-case may") << "we may ship" << QStringList{"may|blue"};
        // A bare single number with no unit, currency or lead word gives no span at all.
        QTest::newRow("lone digit") << "item 5 of the list" << QStringList{};
        QTest::newRow("no entity") << "Agree on the plan" << QStringList{};
        // A no-break space belongs to ECMAScript's \s: the amount stays one phrase.
        QTest::newRow("no-break space") << QStringLiteral("$4.2\u00A0million")
                                        << QStringList{QStringLiteral("$4.2\u00A0million|green")};
        // Exactly ECMAScript's white space: the vertical tab and the line separator count, the next-line
        // control U+0085 does not.
        QTest::newRow("vertical tab") << QStringLiteral("$4.2\u000Bmillion")
                                      << QStringList{QStringLiteral("$4.2\u000Bmillion|green")};
        QTest::newRow("line separator") << QStringLiteral("March\u2028 3rd")
                                        << QStringList{QStringLiteral("March\u2028 3rd|blue")};
        // U+0085 breaks each phrase where it sits: the amount stops at "$4.2" and the date at "on
        // March", without the "3rd".
        QTest::newRow("next line is no space")
            << QStringLiteral("$4.2\u0085million on March\u00853rd")
            << QStringList{QStringLiteral("$4.2|green"), QStringLiteral("on March|blue")};
        // Word boundaries after the scale words and before the lead words.
        QTest::newRow("pay by friday") << "Pay $5 by Friday" << QStringList{"$5|green", "by Friday|blue"};
        QTest::newRow("books") << "$20 books" << QStringList{"$20|green"};
        // "by" at the end of "standby" is not a lead word, so only the weekday is marked.
        QTest::newRow("lead inside a word") << "standby Monday" << QStringList{"Monday|blue"};
        QTest::newRow("scale word kept") << "$3 k budget, $7B deal" << QStringList{"$3 k|green", "$7B|green"};
        QTest::newRow("currency word") << "costs 300 euros" << QStringList{"300 euros|green"};
        // "ms" gets the amber colour rather than the date colour, unlike "days", which counts as a
        // duration with its lead word "in".
        QTest::newRow("durations") << "in 3 days, 200 ms latency" << QStringList{"in 3 days|blue", "200 ms|amber"};
    }
    void phrases()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(text), expected);
    }

    void insertedRunsKeepTheTextAndColourThePhrases()
    {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        QTextCharFormat base;
        base.setForeground(Qt::black);
        const QString text = QStringLiteral("<b>x</b> pay $5 by Friday");
        EntityHighlighter::insert(cursor, text, base);
        // Markup in the input stays literal text and is never parsed into formatting.
        QCOMPARE(doc.toPlainText(), text);
        QTextCursor probe(&doc);
        // QTextCursor::charFormat reports the format of the character just before the position, so
        // +1 probes the '$' itself.
        probe.setPosition(text.indexOf(QLatin1Char('$')) + 1);
        QCOMPARE(probe.charFormat().foreground().color(), QColor::fromRgba(EntityHighlighter::moneyColor));
        QCOMPARE(probe.charFormat().fontWeight(), int(QFont::DemiBold));
        // Position 2 reads the "b" of the literal "<b>", which must keep the plain base colour.
        probe.setPosition(2);
        QCOMPARE(probe.charFormat().foreground().color(), QColor(Qt::black));
    }
};

QTEST_MAIN(EntityHighlighterTest)
#include "entity_highlighter_test.moc"
