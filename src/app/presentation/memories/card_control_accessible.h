/*
 * Declares the accessible view of one card control: a leaf Button with no QObject or children. Its
 * parent is the card's own interface, and its single action, press, hands the control to the card.
 */
#pragma once

#include "presentation/memories/meeting_note_card.h"

#include <QAccessibleInterface>
#include <QPointer>

namespace norvel {

// One control the card paints, as assistive technology sees it: a button that presses like a click;
// the pin and star are toggle buttons.
class CardControlAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CardControlAccessible(MeetingNoteCard *card, int index);

    bool isValid() const override;
    // No QObject stands behind a painted control; the card is reached through m_card instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override { }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::State state() const override;

    void *interface_cast(QAccessible::InterfaceType type) override;
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &name) override;

private:
    const MeetingNoteCard::Piece *piece() const;

    QPointer<MeetingNoteCard> m_card;
    // A position, not a pointer, so each query looks the control up in the card's present layout.
    int m_index;
};

} // namespace norvel
