/*
 * Checks languageLabel and originalLanguageLabel. A known code gives an English name, and any
 * other string comes back upper-cased. Matching is case-sensitive, so "JA" and "pt_BR" fall
 * through to upper-casing.
 */
#include "core/utils/language_label.h"

#include <QtTest>

using namespace norvel;

class LanguageLabelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void label_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("ja") << "ja"
                            << "Japanese";
        QTest::newRow("en") << "en"
                            << "English";
        QTest::newRow("unknown code upper-cased") << "auto"
                                                  << "AUTO";
        QTest::newRow("region form is not a code") << "pt_BR"
                                                   << "PT_BR";
        QTest::newRow("case matters") << "JA"
                                      << "JA";
    }
    void label()
    {
        QFETCH(QString, code);
        QFETCH(QString, label);
        QCOMPARE(languageLabel(code), label);
    }

    // The label for the untranslated text is the fixed word "Original".
    void originalIsTranslated() { QCOMPARE(originalLanguageLabel(), QStringLiteral("Original")); }
};

QTEST_GUILESS_MAIN(LanguageLabelTest)
#include "language_label_test.moc"
