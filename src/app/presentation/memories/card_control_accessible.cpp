/*
 * Exposes one painted control of a MeetingNoteCard to Qt accessibility, addressed only by its
 * position in the card's controls() list. Every query re-resolves that position through piece(),
 * so the interface follows whatever layout the card has now. It turns invalid once the card is
 * gone or the index runs past the card's controls.
 */
#include "presentation/memories/card_control_accessible.h"

#include "presentation/memories/card_layouter.h"

#include <QWindow>

namespace norvel {

CardControlAccessible::CardControlAccessible(MeetingNoteCard *card, int index) : m_card(card), m_index(index)
{ }

bool CardControlAccessible::isValid() const
{
    return piece() != nullptr;
}

QWindow *CardControlAccessible::window() const
{
    return m_card ? m_card->window()->windowHandle() : nullptr;
}

QAccessibleInterface *CardControlAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(m_card.data());
}

QString CardControlAccessible::text(QAccessible::Text t) const
{
    const MeetingNoteCard::Piece *p = piece();
    if (!p)
        return {};
    if (t == QAccessible::Name)
        return p->tip;
    if (t == QAccessible::Description && p->name == QLatin1String("removeTag")
        && p->index < m_card->m_note.tags().size())
        return m_card->m_note.tags().at(p->index);
    return {};
}

QRect CardControlAccessible::rect() const
{
    const MeetingNoteCard::Piece *p = piece();
    // The piece's rect is in card coordinates; only its top-left is mapped to the screen, and the
    // size stays as laid out.
    return p ? QRect(m_card->mapToGlobal(p->rect.topLeft()), p->rect.size()) : QRect();
}

QAccessible::State CardControlAccessible::state() const
{
    QAccessible::State st;
    const MeetingNoteCard::Piece *p = piece();
    if (!p) {
        st.invalid = true;
        return st;
    }
    st.focusable = true;
    // Focused only while the card holds focus and its keyboard-selected control is this index.
    st.focused = m_card->hasFocus() && m_card->m_keyControl == m_index;
    if (p->name == QLatin1String("pinToggle") || p->name == QLatin1String("starToggle")) {
        st.checkable = true;
        st.checked = p->name == QLatin1String("pinToggle") ? m_card->m_note.pinned() : m_card->m_note.starred();
    }
    return st;
}

void *CardControlAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
}

void CardControlAccessible::doAction(const QString &name)
{
    const MeetingNoteCard::Piece *p = piece();
    if (p && name == pressAction()) {
        const MeetingNoteCard::Piece control = *p; // trigger may lay the card out again
        // Passing the copy keeps trigger from reading a piece that a new layout has replaced.
        m_card->trigger(control);
    }
}

const MeetingNoteCard::Piece *CardControlAccessible::piece() const
{
    if (!m_card)
        return nullptr;
    const auto all = m_card->controls();
    // An index past the current controls, for instance after a re-layout with fewer of them,
    // yields null.
    return m_index < all.size() ? all[m_index] : nullptr;
}

} // namespace norvel
