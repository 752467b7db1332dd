// A note document as the document store sends it, on any JSON text read as the store reads it: the
// typed values are decoded and the note read from them. What the value codec decodes encodes to a
// fixed point (decoding the encoded form and encoding again gives the same text); a note it accepts is
// written so that it reads again equal, and the document's own times read back as written.
#include "core/utils/json_text.h"
#include "data/models/meeting_note.h"
#include "fuzz_support.h"
#include "services/document_value_codec.h"
#include "services/note_cloud_document.h"

#include <QJsonDocument>
#include <QJsonObject>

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
    const QJsonDocument doc
        = JsonText::parse(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    const QJsonObject document = doc.object();
    const QVariantMap fields = DocumentValueCodec::decodeFields(document.value(QStringLiteral("fields")).toObject());

    const QByteArray encoded = JsonText::compact(QJsonDocument(DocumentValueCodec::encodeFields(fields)));
    const QVariantMap decodedAgain = DocumentValueCodec::decodeFields(JsonText::parse(encoded).object());
    const QByteArray encodedAgain = JsonText::compact(QJsonDocument(DocumentValueCodec::encodeFields(decodedAgain)));
    if (encodedAgain != encoded)
        fuzz::fault("the decoded values encode differently the second time", encoded + "\n" + encodedAgain);

    for (const char *key : {"createTime", "updateTime"}) {
        const std::optional<DocTimestamp> t = DocTimestamp::parse(document.value(QLatin1String(key)).toString());
        if (t && DocTimestamp::parse(t->toString()) != t)
            fuzz::fault("a document time reads back as another", t->toString().toUtf8());
    }

    // A date without a zone is placed by the store's write time: the document's own, or a fixed one.
    const DocTimestamp written = DocTimestamp::parse(document.value(QStringLiteral("updateTime")).toString())
                                     .value_or(DocTimestamp::fromEpochUs(1'700'000'000'000'000));
    MeetingNote note;
    try {
        note = NoteCloudDocument::read(QStringLiteral("n1"), fields, written);
    } catch (const std::exception &) {
        return 0; // dropped, as the fetch drops it
    }
    fuzz::checkNoteRoundTrip(note);
    return 0;
}
