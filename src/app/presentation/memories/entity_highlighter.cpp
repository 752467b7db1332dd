#include "presentation/memories/entity_highlighter.h"

#include <QRegularExpression>
#include <QTextCharFormat>
#include <QTextCursor>

#include <algorithm>
#include <array>

namespace norvel {

namespace {

struct EntityPattern
{
    QRegularExpression re;
    QRgb color;
};

// The patterns are written with ECMAScript's white-space class in mind; PCRE's \s without Unicode
// properties knows only ASCII blanks, so the class is spelled out (a no-break space inside
// "$4.2 million" must not split the amount). Every member is named by its code: PCRE's \v is any
// vertical space, U+0085 included, which ECMAScript does not count. \d and \b stay ASCII.
QString withEcmaSpaces(QString source)
{
    static const QString space = QStringLiteral("[\\x{0009}-\\x{000D}\\x{0020}\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}"
                                                "\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
    return source.replace(QStringLiteral("\\s"), space);
}

const std::array<EntityPattern, 3> &patterns()
{
    static const std::array<EntityPattern, 3> all = [] {
        const auto opts = QRegularExpression::CaseInsensitiveOption;
        auto make = [&](const char *src, QRgb color) {
            QRegularExpression re(withEcmaSpaces(QString::fromUtf8(src)), opts);
            re.optimize();
            return EntityPattern{std::move(re), color};
        };
        // \b after the scale words and before the lead words: "Pay $5 by Friday" is "$5" and "by Friday",
        // not "$5 b" and "Friday".
        return std::array<EntityPattern, 3>{
            make("[\\$€£¥₹][\\d,]+(?:\\.\\d+)?(?:\\s*(?:million|billion|k|M|B)\\b)?"
                 "|[\\d,]+(?:\\.\\d+)?\\s*(?:dollars|euros|yen|USD|EUR|JPY|GBP)",
                 EntityHighlighter::moneyColor),
            make(
                "(?:\\b(?:by |before |after |until |since |on |this |next |last ))?"
                "\\b(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday|January|February|March|April|May|June|"
                "July|August|September|October|November|December)\\b(?:\\s+\\d{1,2}(?:st|nd|rd|th)?)?(?:\\s*,?\\s*\\d{4})?"
                "|\\b\\d{1,2}(?:st|nd|rd|th)\\s+(?:of\\s+)?(?:January|February|March|April|May|June|July|August|"
                "September|October|November|December)\\b"
                "|\\b(?:end of|beginning of|start of|mid-?)\\s+(?:January|February|March|April|May|June|July|August|"
                "September|October|November|December|Q[1-4]|week|month|year|sprint)\\b"
                "|\\b\\d+\\s*(?:hours?|hrs?|minutes?|mins?|seconds?|secs?|days?|weeks?|months?|years?)\\b"
                "|(?:\\b(?:by |within |in ))\\d+(?:-\\d+)?\\s*(?:hours?|hrs?|minutes?|mins?|days?|weeks?|months?)\\b",
                EntityHighlighter::dateColor),
            make("\\b\\d+(?:\\.\\d+)?%|\\bv(?:ersion)?\\s*\\d+(?:\\.\\d+)+\\b"
                 "|\\b\\d+(?:,\\d{3})*\\s+(?:active\\s+)?(?:users?|subscriptions?|crashes?|requests?|items?|records?|"
                 "people|employees|customers|sessions?|transactions?)\\b"
                 "|\\b\\d+(?:\\.\\d+)?\\s*(?:ms|milliseconds?|MB|GB|TB|KB|px|fps|rpm|bps|Mbps|Gbps)\\b",
                 EntityHighlighter::metricColor),
        };
    }();
    return all;
}

} // namespace

QList<EntityHighlighter::Span> EntityHighlighter::spans(const QString &text)
{
    QList<Span> found;
    for (const EntityPattern &p : patterns()) {
        auto it = p.re.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.capturedLength() < 2)
                continue;
            found.append({int(m.capturedStart()), int(m.capturedEnd()), p.color});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Span &a, const Span &b) {
        return a.start != b.start ? a.start < b.start : (a.end - a.start) > (b.end - b.start);
    });
    QList<Span> kept;
    int cursor = 0;
    for (const Span &s : found) {
        if (s.start < cursor)
            continue;
        kept.append(s);
        cursor = s.end;
    }
    return kept;
}

void EntityHighlighter::insert(QTextCursor &cursor, const QString &text, const QTextCharFormat &base)
{
    int pos = 0;
    for (const Span &s : spans(text)) {
        if (s.start > pos)
            cursor.insertText(text.mid(pos, s.start - pos), base);
        QTextCharFormat f = base;
        f.setForeground(QColor::fromRgba(s.color));
        f.setFontWeight(QFont::DemiBold);
        cursor.insertText(text.mid(s.start, s.end - s.start), f);
        pos = s.end;
    }
    if (pos < text.size())
        cursor.insertText(text.mid(pos), base);
}

} // namespace norvel
