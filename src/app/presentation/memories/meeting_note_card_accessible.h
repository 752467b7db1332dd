#pragma once

#include "presentation/memories/meeting_note_card.h"

#include <QAccessibleWidget>
#include <QHash>

namespace norvel {

// The painted card as one button named by its title, with one child per control it paints.
class MeetingNoteCardAccessible : public QAccessibleWidget
{
public:
    explicit MeetingNoteCardAccessible(MeetingNoteCard *card);
    ~MeetingNoteCardAccessible() override;

    // For QAccessible::installFactory: the interface of a card, none for any other object.
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    MeetingNoteCard *card() const { return static_cast<MeetingNoteCard *>(widget()); }

    // The spinner child widget is decoration: only the painted controls are children.
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *c) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override;

private:
    mutable QHash<int, QAccessible::Id> m_children;
};

} // namespace norvel
