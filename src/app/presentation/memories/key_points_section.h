#pragma once

#include "core/theme/app_theme.h"
#include "data/models/meeting_point.h"

#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace norvel {

// The key points of the note detail screen: header with the lock checkbox and the detail-level toggle,
// the per-group counts, and the groups with their entity-highlighted points.
class KeyPointsSection : public QWidget
{
    Q_OBJECT
public:
    explicit KeyPointsSection(QWidget *parent = nullptr);

    // Whether the chosen level is kept as the default (the lock checkbox).
    void setLocked(bool locked);

    void setContent(const QList<MeetingPoint> &points, int detailLevel, int generatedLevel,
                    const QSet<QString> &expandedGroups);

    QToolButton *levelButton(int level) const { return m_levels[level]; }
    QToolButton *lockBox() const { return m_lock; }
    QWidget *summaryBar() const { return m_summary; }
    QWidget *groupsBox() const { return m_groups; }

Q_SIGNALS:
    void levelChosen(int level);
    // The lock checkbox was pressed: on is the state it asks for.
    void lockSwitched(bool on);
    void groupToggled(const QString &type);

private:
    void refreshChrome();

    // What the groups were last built from.
    struct Shown
    {
        QList<MeetingPoint> points;
        int level = 0;
        int generatedLevel = 0;
        QSet<QString> expanded;
        Brightness brightness = Brightness::light;
        QString language;
        bool operator==(const Shown &) const = default;
    };
    std::optional<Shown> m_shown;

    bool m_locked = false;
    QLabel *m_title;
    QToolButton *m_lock;
    QToolButton *m_levels[3];
    QWidget *m_summary;
    QWidget *m_groups;
    QVBoxLayout *m_groupsLayout;
    int m_level = 1;
};

} // namespace norvel
