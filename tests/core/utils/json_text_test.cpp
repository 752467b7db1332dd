/*
 * Checks that JsonText writes and reads U+FEFF marks unchanged inside keys and strings, and drops
 * a mark only when it comes before the document. Each row is either written with compact and read
 * back with parse, or fed as raw bytes straight to parse and compared with the expected object.
 * Truncated input must give a null document and a set error.
 */
#include "core/utils/json_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace norvel;

class JsonTextTest : public QObject
{
    Q_OBJECT

private slots:
    // What is written reads back equal, U+FEFF wherever it stands in a key or a text.
    void stringsSurviveTheTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("héllo \U0001F600");
        QTest::newRow("mark first") << QStringLiteral("\uFEFFnscript");
        QTest::newRow("mark only") << QStringLiteral("\uFEFF");
        QTest::newRow("marks twice first") << QStringLiteral("\uFEFF\uFEFFated_date");
        QTest::newRow("mark inside") << QStringLiteral("a\uFEFFb");
        QTest::newRow("empty") << QString();
    }
    void stringsSurviveTheTrip()
    {
        QFETCH(QString, text);
        // The text is used as a top-level key, as an array element and as both key and value of a
        // nested object, so a mark is checked at two depths and in both roles.
        const QJsonObject written{{text, QJsonArray{text, QJsonObject{{text, text}}}}};
        const QByteArray bytes = JsonText::compact(QJsonDocument(written));
        QJsonParseError error;
        const QJsonDocument read = JsonText::parse(bytes, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(read.object(), written);
    }

    // A reply's raw bytes: a mark before the document is no part of it; inside a text it is kept.
    void readsRawMarks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QJsonObject>("expected");
        // These three bytes are the raw UTF-8 form of the mark. Inside the key and the value they
        // must stay.
        QTest::newRow("key") << QByteArray("{\"\xEF\xBB\xBFk\":\"\xEF\xBB\xBFv\"}")
                             << QJsonObject{{QStringLiteral("\uFEFFk"), QStringLiteral("\uFEFFv")}};
        QTest::newRow("before the document") << QByteArray("\xEF\xBB\xBF{\"k\":1}") << QJsonObject{{"k", 1}};
        QTest::newRow("before the document and in a key")
            << QByteArray("\xEF\xBB\xBF{\"\xEF\xBB\xBFk\":1}") << QJsonObject{{QStringLiteral("\uFEFFk"), 1}};
        // The mark written as a JSON escape must read back as the same key as its raw form.
        QTest::newRow("escaped") << QByteArray(R"({"\ufeffk":1})") << QJsonObject{{QStringLiteral("\uFEFFk"), 1}};
    }
    void readsRawMarks()
    {
        QFETCH(QByteArray, text);
        QFETCH(QJsonObject, expected);
        QCOMPARE(JsonText::parse(text).object(), expected);
    }

    void brokenTextIsAnError()
    {
        QJsonParseError error;
        QVERIFY(JsonText::parse(QByteArray("{\"\xEF\xBB\xBFk\":"), &error).isNull());
        QVERIFY(error.error != QJsonParseError::NoError);
    }
};

QTEST_GUILESS_MAIN(JsonTextTest)
#include "json_text_test.moc"
