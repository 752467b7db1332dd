#include "presentation/memories/highlighted_transcript.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using namespace norvel;

using Run = HighlightedTranscript::Run;

class HighlightedTranscriptTest : public QObject
{
    Q_OBJECT
    // On screen with room for a dozen lines, as the search view of a long transcript.
    static void showLong(HighlightedTranscript &view)
    {
        view.resize(500, 300);
        view.setMaxHeight(300);
        view.setBaseFormat(QApplication::font(), Qt::black);
        view.show();
    }

private Q_SLOTS:
    void matches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("overlapping") << "aaaa"
                                     << "aa" << QList<int>{0, 1, 2};
        QTest::newRow("trimmed, any case") << "budget BUDGET"
                                           << " budget " << QList<int>{0, 7};
        QTest::newRow("blank query") << "text"
                                     << "   " << QList<int>{};
        QTest::newRow("empty text") << ""
                                    << "a" << QList<int>{};
        // Lower-casing "İ" makes two code units; comparing in place keeps offsets inside the text.
        QTest::newRow("dotted capital I") << QStringLiteral("İstanbul İstanbul") << "stanbul" << QList<int>{1, 10};
    }
    void matches()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QList<int>, expected);
        const auto found = findTranscriptMatches(text, query);
        QCOMPARE(found, expected);
        for (int at : found)
            QVERIFY(at + query.trimmed().size() <= text.size());
    }

    void runsSkipMatchesInsideTheLastRun()
    {
        const QList<int> m{0, 1, 2};
        QCOMPARE(HighlightedTranscript::runs(4, 2, m, 0), (QList<Run>{{0, 2, true}, {2, 4, false}}));
        // The current match was skipped: nothing shows the current style.
        QCOMPARE(HighlightedTranscript::runs(4, 2, m, 1), (QList<Run>{{0, 2, false}, {2, 4, false}}));
        QCOMPARE(HighlightedTranscript::runs(4, 2, m, 3), (QList<Run>{{0, 2, false}, {2, 4, false}}));
        // A run never reaches past the text.
        QCOMPARE(HighlightedTranscript::runs(3, 2, {2}, 0), (QList<Run>{{2, 3, true}}));
    }

    void viewKeepsTextPlainAndFormatsOnlyTheRuns()
    {
        HighlightedTranscript view;
        view.resize(400, 300);
        view.setBaseFormat(QApplication::font(), Qt::black);
        const QString text = QStringLiteral("<b>x</b> and x again");
        view.setContent(text, QStringLiteral("x"), findTranscriptMatches(text, QStringLiteral("x")), 1);
        QCOMPARE(view.view()->toPlainText(), text);
        QCOMPARE(view.shownRuns().size(), 2);
        QTextCursor c(view.view()->document());
        c.setPosition(text.lastIndexOf(QLatin1Char('x')) + 1);
        QCOMPARE(c.charFormat().foreground().color(), QColor(Qt::white));
        c.setPosition(text.indexOf(QLatin1Char('x')) + 1);
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::DemiBold));
        // Changing the query clears the old highlights.
        view.setContent(text, QStringLiteral("again"), findTranscriptMatches(text, QStringLiteral("again")), 0);
        c.setPosition(text.indexOf(QLatin1Char('x')) + 1);
        QVERIFY(c.charFormat().background().style() == Qt::NoBrush);
    }

    void shorterOrLongerQueryLeavesNoStaleHighlight()
    {
        HighlightedTranscript view;
        view.setBaseFormat(QApplication::font(), Qt::black);
        const QString text = QStringLiteral("again and agenda, again");
        const auto show = [&](const QString &q) { view.setContent(text, q, findTranscriptMatches(text, q), 0); };
        const auto marked = [&] {
            QString out;
            QTextCursor c(view.view()->document());
            for (int i = 1; i <= text.size(); ++i) {
                c.setPosition(i);
                out += c.charFormat().background().style() == Qt::NoBrush ? QLatin1Char('.') : QLatin1Char('#');
            }
            return out;
        };
        show(QStringLiteral("again"));
        QCOMPARE(marked(), QStringLiteral("#####.............#####"));
        // Typing back: each old run's tail goes plain while its head stays marked.
        show(QStringLiteral("ag"));
        QCOMPARE(marked(), QStringLiteral("##........##......##..."));
        // And forward again: a longer run covers the old one and reaches past it.
        show(QStringLiteral("agen"));
        QCOMPARE(marked(), QStringLiteral("..........####........."));
    }

    // Opening a long transcript lays out what is in sight at once and the rest later, and the view's
    // height follows the layout as it goes.
    void longTranscriptIsLaidOutAPieceAtATime()
    {
        HighlightedTranscript view;
        showLong(view);
        const QString text = QStringLiteral("we agreed on the budget for the next quarter\n").repeated(3000);
        view.setContent(text, QString(), {}, -1);
        const QTextDocument *doc = view.view()->document();
        QVERIFY(doc->firstBlock().layout()->lineCount() > 0);
        QCOMPARE(doc->lastBlock().layout()->lineCount(), 0);
        QCOMPARE(view.height(), 300);
        QTRY_VERIFY(doc->lastBlock().layout()->lineCount() > 0);
        QCOMPARE(view.height(), 300);
        QCOMPARE(view.view()->toPlainText(), text);
    }

    // A long transcript takes its highlights a slice at a time. Typing, deleting and stepping faster than
    // the slices come must still end with every match, and nothing else, in its right look; the current
    // match in sight at once.
    void longTranscriptCatchesUpWithEveryChange()
    {
        HighlightedTranscript view;
        showLong(view);
        QString text;
        for (int i = 0; i < 1500; ++i)
            text += QStringLiteral("[%1] we agreed on the budget, then bud and budgie\n")
                        .arg(i, 4, 10, QLatin1Char('0'));
        const auto looks = [&](int from, int to) {
            QString out;
            QTextCursor c(view.view()->document());
            for (int i = from + 1; i <= to; ++i) {
                c.setPosition(i);
                const QTextCharFormat f = c.charFormat();
                const bool marked = f.background().style() != Qt::NoBrush;
                out += !marked ? QLatin1Char('.') : f.fontWeight() == QFont::Bold ? QLatin1Char('@') : QLatin1Char('#');
            }
            return out;
        };
        const auto expected = [&](int from, int to) {
            QString out(to - from, QLatin1Char('.'));
            for (const Run &r : view.shownRuns())
                for (int i = std::max(r.start, from); i < std::min(r.end, to); ++i)
                    out[i - from] = r.current ? QLatin1Char('@') : QLatin1Char('#');
            return out;
        };
        const auto show
            = [&](const QString &q, int current) { view.setContent(text, q, findTranscriptMatches(text, q), current); };
        show(QStringLiteral("budg"), 0);
        QTRY_VERIFY(!view.formatPending());
        for (const QString &q :
             {QStringLiteral("b"), QStringLiteral("bu"), QStringLiteral("bud"), QStringLiteral("bu")})
            show(q, 0);
        // The first lines, where the current match is, read right before any slice has come.
        QVERIFY(view.formatPending());
        QCOMPARE(looks(0, 400), expected(0, 400));
        QTRY_VERIFY(!view.formatPending());
        QCOMPARE(looks(0, int(text.size())), expected(0, int(text.size())));

        // Stepping to the last match and back, then to a shorter query, each before the slices finish.
        const int count = int(findTranscriptMatches(text, QStringLiteral("budget")).size());
        show(QStringLiteral("budget"), count - 1);
        show(QStringLiteral("budget"), 0);
        show(QStringLiteral("budget"), count / 2);
        const int middle = view.shownRuns().at(count / 2).start;
        QCOMPARE(looks(middle - 300, middle + 300), expected(middle - 300, middle + 300));
        for (int current : {3, 40, 333, count / 2})
            show(current % 2 ? QStringLiteral("budge") : QStringLiteral("bud"), current);
        QTRY_VERIFY(!view.formatPending());
        QCOMPARE(looks(0, int(text.size())), expected(0, int(text.size())));

        // Scrolled to the middle, a new query changes the first lines too, out of sight and far from
        // the current match.
        QTRY_VERIFY(view.view()->verticalScrollBar()->value() > 1000);
        show(QStringLiteral("budgie"), count / 2);
        QTRY_VERIFY(!view.formatPending());
        QCOMPARE(looks(0, int(text.size())), expected(0, int(text.size())));
    }

    void scrollsOnlyWhenQueryOrIndexChanges()
    {
        HighlightedTranscript view;
        view.resize(300, 200);
        view.setMaxHeight(120);
        view.show();
        QString text;
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("line %1 word\n").arg(i);
        auto m = findTranscriptMatches(text, QStringLiteral("word"));
        view.setContent(text, QStringLiteral("word"), m, 0);
        QCoreApplication::processEvents();
        QCOMPARE(view.scrollRequests(), 0);
        view.setContent(text, QStringLiteral("word"), m, 150);
        QTRY_COMPARE(view.scrollRequests(), 1);
        QTRY_VERIFY(view.view()->verticalScrollBar()->value() > 100);
        // The current match ends up in sight.
        QTextCursor at(view.view()->document());
        at.setPosition(m[150]);
        QTRY_VERIFY(view.view()->viewport()->rect().contains(view.view()->cursorRect(at)));
        view.setContent(text, QStringLiteral("word"), m, 150);
        QCoreApplication::processEvents();
        QCOMPARE(view.scrollRequests(), 1);
    }
};

QTEST_MAIN(HighlightedTranscriptTest)
#include "highlighted_transcript_test.moc"
