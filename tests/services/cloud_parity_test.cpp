// The fake cloud keeps to what the real document store emulator does with the same requests: which
// documents it refuses and with which words, and what it gives back of the ones it keeps. The fake
// stays for injected faults, so where it drifts from the store the tests built on it lie.
#include "cloud_emulators.h"
#include "fake_cloud.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace norvel::test;

namespace {

// A string value whose UTF-8 size is `bytes`, since every character is the one-byte `fill`.
QJsonObject text(qsizetype bytes, char fill = 'a')
{
    return {{"stringValue", QString(bytes, QLatin1Char(fill))}};
}

// Wraps a one-character string in `depth` nested maps, each holding one field "k"; nestedMaps(0)
// is the bare string, and nestedMaps(2) is a map in a map around it.
QJsonObject nestedMaps(int depth)
{
    QJsonObject v = text(1);
    for (int i = 0; i < depth; ++i)
        v = {{"mapValue", QJsonObject{{"fields", QJsonObject{{"k", v}}}}}};
    return v;
}

// Wraps the given values in one array value; an empty list gives an empty array.
QJsonObject array(const QJsonArray &values)
{
    return {{"arrayValue", QJsonObject{{"values", values}}}};
}

} // namespace

class CloudParityTest : public QObject
{
    Q_OBJECT

private slots:
    void sameAnswerFromBoth_data();
    void sameAnswerFromBoth();
};

// Each row names a document id, its fields, and the status that both stores must give.
void CloudParityTest::sameAnswerFromBoth_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QJsonObject>("fields");
    QTest::addColumn<int>("status"); // what both answer

    // "users/u1/notes/n1" counts 34 bytes, the document 32, each one-letter name 2, a string its bytes and 1.
    const qsizetype roomForTwoStrings = 1048576 - 34 - 32 - 2 * 2 - 2;
    QTest::newRow("document at its size limit")
        << "n1" << QJsonObject{{"a", text(600000)}, {"b", text(roomForTwoStrings - 600000)}} << 200;
    // b one byte longer brings the total to 1048577.
    QTest::newRow("document one byte over")
        << "n1" << QJsonObject{{"a", text(600000)}, {"b", text(roomForTwoStrings - 600000 + 1)}} << 400;
    // Same fields as the row at the limit, but the id is seven bytes longer, which pushes the path
    // and the total over.
    QTest::newRow("longer document name takes room")
        << "n1-longer" << QJsonObject{{"a", text(600000)}, {"b", text(roomForTwoStrings - 600000)}} << 400;
    // 1048487 bytes pass and 1048488 bytes are refused, so the string rows below all use 1048488.
    QTest::newRow("string at the field limit") << "n1" << QJsonObject{{"t", text(1048487)}} << 200;
    QTest::newRow("string one byte over") << "n1" << QJsonObject{{"t", text(1048488)}} << 400;
    QTest::newRow("multi-byte string over in bytes, not in characters")
        << "n1" << QJsonObject{{"t", QJsonObject{{"stringValue", QString(524244, QChar(0x00e9))}}}} << 400;
    QTest::newRow("bytes one byte over")
        << "n1"
        << QJsonObject{{"t", QJsonObject{{"bytesValue", QString::fromLatin1(QByteArray(1048488, 'x').toBase64())}}}}
        << 400;
    QTest::newRow("long string in an array") << "n1" << QJsonObject{{"t", array({text(1048488)})}} << 400;
    QTest::newRow("long string in a map")
        << "n1"
        << QJsonObject{{"m", QJsonObject{{"mapValue", QJsonObject{{"fields", QJsonObject{{"s", text(1048488)}}}}}}}}
        << 400;
    QTest::newRow("reserved field name") << "n1" << QJsonObject{{"__x__", text(1)}} << 400;
    QTest::newRow("underscores that are no reserved name")
        << "n1" << QJsonObject{{"__x", text(1)}, {"_", text(1)}} << 200;
    QTest::newRow("empty field name") << "n1" << QJsonObject{{"", text(1)}} << 400;
    QTest::newRow("reserved name in a map")
        << "n1"
        << QJsonObject{{"m", QJsonObject{{"mapValue", QJsonObject{{"fields", QJsonObject{{"__y__", text(1)}}}}}}}}
        << 400;
    QTest::newRow("reserved document id") << "__id__" << QJsonObject{{"a", text(1)}} << 400;
    // An array directly inside an array is refused, while an array inside a map inside an array is
    // accepted in the row below.
    QTest::newRow("array in an array") << "n1" << QJsonObject{{"a", array({array({})})}} << 400;
    QTest::newRow("empty array and maps")
        << "n1"
        << QJsonObject{{"a", array({})},
                       {"m", QJsonObject{{"mapValue", QJsonObject{{"fields", QJsonObject{}}}}}},
                       {"e", QJsonObject{{"mapValue", QJsonObject{}}}}}
        << 200;
    QTest::newRow("array in a map in an array")
        << "n1"
        << QJsonObject{{"a",
                        array({QJsonObject{{"mapValue", QJsonObject{{"fields", QJsonObject{{"x", array({})}}}}}}})}}
        << 200;
    // The depth limit sits between 20 and 21 nested maps, and an enclosing array counts as one
    // more level.
    QTest::newRow("20 maps deep") << "n1" << QJsonObject{{"m", nestedMaps(20)}} << 200;
    QTest::newRow("21 maps deep") << "n1" << QJsonObject{{"m", nestedMaps(21)}} << 400;
    QTest::newRow("array and 19 maps deep") << "n1" << QJsonObject{{"m", array({nestedMaps(19)})}} << 200;
    QTest::newRow("array and 20 maps deep") << "n1" << QJsonObject{{"m", array({nestedMaps(20)})}} << 400;
    // Only a status of 200 is required here; the field comparison in the test checks what both
    // stores keep of the nine digits.
    QTest::newRow("nanoseconds kept to microseconds")
        << "n1" << QJsonObject{{"t", QJsonObject{{"timestampValue", "2026-01-02T03:04:05.123456789Z"}}}} << 200;
    // Two unpaired surrogates, one high and one low, separated by letters, so neither forms a pair
    // with the other.
    const QString lone
        = QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b") + QChar(0xdc00) + QStringLiteral("c");
    QTest::newRow("lone surrogates")
        << "n1"
        << QJsonObject{{"t", QJsonObject{{"stringValue", lone}}},
                       {"pair", QJsonObject{{"stringValue", QString::fromUtf8("\xf0\x9f\x98\x80")}}}}
        << 200;
}

void CloudParityTest::sameAnswerFromBoth()
{
    QFETCH(QString, id);
    QFETCH(QJsonObject, fields);
    QFETCH(int, status);
    REQUIRE_CLOUD_EMULATORS(emu);
    const QString project = emu->newProject();
    // The fake is created for the same project name, so both stores get the same document name in
    // the commit.
    FakeCloud fake(project);
    const QString path = QStringLiteral("users/u1/notes/") + id;
    // Both writes are the same commit with one update, sent to different roots with different
    // tokens.
    const auto write = [&](const QString &root, const QString &token) {
        const QString name = QStringLiteral("projects/%1/databases/(default)/documents/%2").arg(project, path);
        const QJsonObject body{
            {"writes", QJsonArray{QJsonObject{{"update", QJsonObject{{"name", name}, {"fields", fields}}}}}}};
        return emu->send("POST", root + QStringLiteral(":commit"), body, token);
    };
    const QString fakeRoot = fake.baseUrl() + QStringLiteral("/projects/%1/databases/(default)/documents").arg(project);
    // The fake only accepts a token it issued itself, so its write uses an ID token for u1, the
    // owner of the path.
    const QString token = fake.idTokenFor(QStringLiteral("u1"));

    const CloudEmulators::Reply real = write(emu->documentUrl(project), QStringLiteral("owner"));
    const CloudEmulators::Reply faked = write(fakeRoot, token);
    QCOMPARE(real.status, status);
    // The fake is held to the real store's answer, and the real store to the row's expected
    // status.
    QCOMPARE(faked.status, real.status);
    const auto error = [](const CloudEmulators::Reply &r) { return r.json.value("error").toObject(); };
    // An empty object is read when a reply has no error, so the two 200 replies compare equal here
    // too.
    QCOMPARE(error(faked).value("status"), error(real).value("status"));
    QCOMPARE(error(faked).value("message"), error(real).value("message"));
    // Refused documents are not read back.
    if (status != 200)
        return;

    const QJsonObject kept = emu->send("GET", emu->documentUrl(project, path), {}, QStringLiteral("owner")).json;
    const QJsonObject keptByFake = emu->send("GET", fakeRoot + QLatin1Char('/') + path, {}, token).json;
    // Comparing the stored fields catches conversions that differ, such as how timestamps and
    // surrogates are kept.
    QCOMPARE(keptByFake.value("fields"), kept.value("fields"));
}

QTEST_GUILESS_MAIN(CloudParityTest)
#include "cloud_parity_test.moc"
