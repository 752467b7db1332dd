#pragma once

#include "data/models/meeting_note.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace norvel {

class DocumentStore;

// The sample note the empty library offers: config/demo_notes/languages/{code} from the cloud, or the
// built-in English sample when that document is missing, unreadable or wrongly typed.
class DemoNoteLoader
{
public:
    explicit DemoNoteLoader(std::function<DocumentStore &()> store);

    // code: the recording language's short code; empty (automatic detection) reads "en". Never fails.
    [[nodiscard]] QCoro::Task<MeetingNote> load(QString code);

    static MeetingNote builtInSample();
    // The note the document's fields make, the sample filling absent keys; throws on a wrongly typed field.
    static MeetingNote fromDocument(const QVariantMap &fields);

private:
    std::function<DocumentStore &()> m_store;
};

} // namespace norvel
