#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>
#include <QTimer>
#include <QWidget>

#include <utility>

class QTextEdit;
class QPropertyAnimation;

namespace norvel {

// Start offsets of every occurrence of the trimmed query in the text, ignoring case, overlapping ones
// included. Compares in place, so every offset is a position in the text itself (lower-casing a copy can
// change its length).
QList<int> findTranscriptMatches(const QString &text, const QString &query);

// The transcript with its search matches highlighted, the current one standing out and scrolled into
// view when the query or the current match changes. Text from outside is only ever inserted as text.
class HighlightedTranscript : public QWidget
{
    Q_OBJECT
public:
    struct Run
    {
        int start = 0;
        int end = 0;
        bool current = false;
        bool operator==(const Run &) const = default;
    };
    // The highlighted runs: a match that begins inside the previous run is skipped; the current style
    // goes to the run whose index in `matches` is currentIndex.
    static QList<Run> runs(int textLength, int queryLength, const QList<int> &matches, int currentIndex);

    explicit HighlightedTranscript(QWidget *parent = nullptr);

    void setBaseFormat(const QFont &font, const QColor &color);
    // Distance between lines as a factor of the font's height, as ClampedText takes it, so the
    // transcript keeps its look when it moves from the preview into this view.
    void setLineHeight(double factor);
    // Pixels from one line to the next.
    int lineStep() const;
    // Rebuilds the highlights; the text is laid out again only when it changed. The text around the
    // current match and in sight changes at once, the rest in slices between frames.
    void setContent(const QString &text, const QString &query, const QList<int> &matches, int currentIndex);
    void setMaxHeight(int maxHeight);

    QString text() const { return m_text; }
    QList<Run> shownRuns() const { return m_runs; }
    // Whether highlights outside the first slice are still waiting to be drawn into the text (tests).
    bool formatPending() const { return !m_todo.isEmpty(); }
    // Scroll requests started (tests).
    int scrollRequests() const { return m_scrollRequests; }
    QTextEdit *view() const { return m_view; }

    QSize sizeHint() const override;

private:
    void scrollToCurrent();
    void applyRuns(const QList<Run> &runs);
    bool formatSlice(int from, int to);
    void formatNextSlices();
    void fitHeight();
    void applyBlockFormat();

    QTextEdit *m_view;
    QPointer<QPropertyAnimation> m_anim;
    QString m_text;
    QString m_query;
    QList<int> m_matches;
    int m_currentIndex = -1;
    QList<Run> m_runs;
    // The highlighted spans the document holds now: m_runs wherever a slice has reached.
    QList<Run> m_inText;
    // Stretches of text whose highlights may still differ from m_runs, the next first.
    QList<std::pair<int, int>> m_todo;
    QTimer m_sliceTimer;
    QTextCharFormat m_base;
    double m_lineHeight = 1.5;
    double m_docHeight = 0;
    int m_maxHeight = 400;
    int m_scrollRequests = 0;
    bool m_hasContent = false;
};

} // namespace norvel
