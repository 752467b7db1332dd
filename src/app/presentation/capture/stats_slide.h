#pragma once

#include "data/models/meeting_note.h"
#include "presentation/capture/carousel_card.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace norvel {

// The carousel's statistics card: notes and minutes recorded today, this week or this month.
class StatsSlide : public CarouselCard
{
    Q_OBJECT
public:
    enum class Range { day, week, month };

    // What the card needs of a note; dates are local wall-clock times.
    struct Entry
    {
        std::optional<QDateTime> createdDate;
        std::optional<QDateTime> recordedAt;
        std::optional<double> durationSeconds;
    };
    struct Figures
    {
        int count = 0;
        int minutes = 0;
    };

    explicit StatsSlide(bool isDark, QWidget *parent = nullptr);

    // What the card counts of each note.
    static QList<Entry> entriesOf(const QList<MeetingNote> &notes);
    static QDateTime rangeStart(Range range, const QDateTime &now);
    static Figures compute(const QList<Entry> &notes, Range range, const QDateTime &now);

    void setEntries(const QList<Entry> &entries);
    Range range() const { return m_range; }
    void setRange(Range range);
    QRect pillRect(Range range) const;
    Figures figures() const;
    QString title() const;

    void tap(const QPoint &pos) override;
    void activate() override;

Q_SIGNALS:
    void libraryRequested();

protected:
    Look look() const override;
    void paintEvent(QPaintEvent *) override;

private:
    QList<Entry> m_entries;
    Range m_range = Range::month;
};

} // namespace norvel
