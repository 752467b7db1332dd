/*
 * Exposes a painted MeetingNoteCard to assistive technology as one button, whose children are the
 * controls the card paints. Each child is a CardControlAccessible made the first time it is asked
 * for and registered with QAccessible. The children hash maps a control index to its registered
 * id, so repeated child() calls return the same interface, and the destructor releases each one.
 * The name, description, selection state and press action read the card's note, selection fields
 * and tap callback directly through friendship.
 */
#include "presentation/memories/meeting_note_card_accessible.h"

#include "core/l10n/app_tr.h"
#include "presentation/memories/card_control_accessible.h"
#include "presentation/memories/card_layouter.h"

namespace norvel {

MeetingNoteCardAccessible::MeetingNoteCardAccessible(MeetingNoteCard *card)
    : QAccessibleWidget(card, QAccessible::Button)
{ }

MeetingNoteCardAccessible::~MeetingNoteCardAccessible()
{
    // Each id in the hash came from registerAccessibleInterface in child(), so each is released
    // together with this interface.
    for (QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface *MeetingNoteCardAccessible::factory(const QString &, QObject *object)
{
    if (auto *card = qobject_cast<MeetingNoteCard *>(object))
        return new MeetingNoteCardAccessible(card);
    return nullptr;
}

int MeetingNoteCardAccessible::childCount() const
{
    return int(card()->controls().size());
}

QAccessibleInterface *MeetingNoteCardAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // A missing index gives the default id 0 from value(), which is taken as none and falls
    // through to creating the child.
    if (const auto id = m_children.value(index))
        return QAccessible::accessibleInterface(id);
    auto *c = new CardControlAccessible(card(), index);
    m_children.insert(index, QAccessible::registerAccessibleInterface(c));
    return c;
}

int MeetingNoteCardAccessible::indexOfChild(const QAccessibleInterface *c) const
{
    for (auto it = m_children.cbegin(); it != m_children.cend(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == c)
            return it.key() < childCount() ? it.key() : -1;
    return -1;
}

QAccessibleInterface *MeetingNoteCardAccessible::childAt(int x, int y) const
{
    // childAt receives screen coordinates, while each control's rect is in the card's own
    // coordinates.
    const QPoint at = card()->mapFromGlobal(QPoint(x, y));
    const auto all = card()->controls();
    for (int i = 0; i < all.size(); ++i)
        if (all[i]->rect.contains(at))
            return child(i);
    return nullptr;
}

QString MeetingNoteCardAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return card()->m_note.title() ? *card()->m_note.title() : AppTr::t(QStringLiteral("untitledMeeting"));
    // The rest of what the card paints, so a screen reader reads the chip, badges and footer too.
    if (t == QAccessible::Description)
        return card()->shownTexts().join(QStringLiteral(", "));
    return QAccessibleWidget::text(t);
}

QAccessible::State MeetingNoteCardAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    if (card()->m_selectionMode) {
        st.selectable = true;
        st.selected = card()->m_selected;
    }
    return st;
}

void MeetingNoteCardAccessible::doAction(const QString &name)
{
    if (name == pressAction() && card()->onTap)
        card()->onTap();
}

} // namespace norvel
