#pragma once

#include "config/note_providers.h"
#include "core/utils/notifier.h"

#include <QPointer>
#include <QTimer>

namespace norvel {

// A value derived from the live note list. It follows meetingNotesProvider across rebuilds: the local
// data wipe invalidates that provider, and the new list is watched as soon as it exists.
template<class S>
class NoteListFollower : public Notifier<S>
{
public:
    explicit NoteListFollower(ProviderContainer &container, S initial = S{})
        : Notifier<S>(std::move(initial)), m_container(container)
    { }

protected:
    // Call once from the subclass constructor, after its own inputs are set up.
    void follow()
    {
        MeetingNotesNotifier &notes = m_container.read(meetingNotesProvider);
        m_notes = &notes;
        QObject::connect(&notes, &NotifierBase::changed, this, [this] { recompute(); });
        QObject::connect(&notes, &QObject::destroyed, this, [this] {
            m_notes = nullptr;
            // Not from inside the container's invalidation: attach to the new list on the next turn.
            QTimer::singleShot(0, this, [this] { follow(); });
        });
        recompute();
    }

    // The list while it is there; nullptr while it loads or between rebuilds.
    const QList<MeetingNote> *notes() const { return m_notes ? m_notes->state().valueOrNull() : nullptr; }
    bool loading() const { return !m_notes || m_notes->state().isLoading(); }

    virtual void recompute() = 0;

    ProviderContainer &m_container;

private:
    QPointer<MeetingNotesNotifier> m_notes;
};

} // namespace norvel
