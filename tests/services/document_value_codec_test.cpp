/*
 * Checks that DocumentValueCodec::decode turns a typed JSON object carrying an integerValue into
 * either a qint64 variant or a null variant. Each data row parses a byte literal into a
 * QJsonDocument and decodes its object. The result's meta type is compared with the expected one,
 * and the values are compared only for the qint64 rows.
 */
#include "services/document_value_codec.h"

#include <QJsonDocument>
#include <QTest>

using namespace norvel;

class DocumentValueCodecTest : public QObject
{
    Q_OBJECT

private slots:
    // An integer value the service would not send (a JSON number, text that is no 64-bit integer) is read
    // as its value only when it is one; otherwise as null, never as another number.
    void integerValues_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QVariant>("expected");
        // A variant holding nullptr, whose meta type every out-of-range or malformed row expects.
        const QVariant null = QVariant::fromValue(nullptr);
        QTest::newRow("text") << QByteArray(R"({"integerValue":"-42"})") << QVariant(qint64(-42));
        QTest::newRow("text, largest") << QByteArray(R"({"integerValue":"9223372036854775807"})")
                                       << QVariant(std::numeric_limits<qint64>::max());
        QTest::newRow("text beyond the range") << QByteArray(R"({"integerValue":"9223372036854775808"})") << null;
        QTest::newRow("text, not a number") << QByteArray(R"({"integerValue":"12a"})") << null;
        QTest::newRow("number") << QByteArray(R"({"integerValue":600})") << QVariant(qint64(600));
        QTest::newRow("number, smallest")
            << QByteArray(R"({"integerValue":-9223372036854775808})") << QVariant(std::numeric_limits<qint64>::min());
        // 2^63, ±1e19 and 1e400 all lie outside qint64's range, so each must give null rather than
        // a clamped or wrapped number.
        QTest::newRow("number 2^63") << QByteArray(R"({"integerValue":9223372036854775808})") << null;
        QTest::newRow("number 1e19") << QByteArray(R"({"integerValue":1e19})") << null;
        QTest::newRow("number -1e19") << QByteArray(R"({"integerValue":-1e19})") << null;
        QTest::newRow("number 1e400") << QByteArray(R"({"integerValue":1e400})") << null;
    }
    void integerValues()
    {
        QFETCH(QByteArray, typed);
        QFETCH(QVariant, expected);
        const QVariant value = DocumentValueCodec::decode(QJsonDocument::fromJson(typed).object());
        // Comparing meta types first tells a null result apart from a number. Values are compared
        // only when a qint64 is expected, since two nulls carry no value to compare.
        QCOMPARE(value.metaType(), expected.metaType());
        if (expected.metaType().id() == QMetaType::LongLong)
            QCOMPARE(value.toLongLong(), expected.toLongLong());
    }
};

QTEST_GUILESS_MAIN(DocumentValueCodecTest)
#include "document_value_codec_test.moc"
