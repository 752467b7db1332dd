// The note reader on any JSON text: whatever it accepts must be written so that it reads again equal,
// and written again byte for byte the same.
#include "core/utils/json_value.h"
#include "data/models/meeting_note.h"
#include "data/models/note_json.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

using namespace norvel;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    JsonValue doc;
    try {
        doc = JsonValue::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const std::runtime_error &) {
        return 0;
    }
    MeetingNote note;
    try {
        note = MeetingNote::fromJson(doc);
    } catch (const NoteFormatException &) {
        return 0;
    }
    fuzz::checkNoteRoundTrip(note);
    // The diagnostic text and the search form run over every field too.
    (void)note.toString();
    (void)note.searchText();
    return 0;
}
