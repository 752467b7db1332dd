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
