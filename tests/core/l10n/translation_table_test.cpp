/*
 * Checks the JSON translation tables under :/l10n against the source tree and against each other.
 * English must hold a fixed number of non-empty keys, and every literal key the code looks up must
 * exist in English. Other language files may use only English keys, with the same placeholders.
 * The program name and the German form of address must be right in every table, and no language's
 * privacy answer may keep its old claim. readJson and placeholders are shared helpers, and the
 * source scan reads files under NORVEL_SOURCE_DIR at run time.
 */
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace norvel;

// Guards the table as data: what the code asks for is there, and translations stay in step with English.
class TranslationTableTest : public QObject
{
    Q_OBJECT

    static QJsonObject readJson(const QString &path)
    {
        // A file that cannot be opened yields an empty object, which callers see as an empty
        // table.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QJsonParseError err;
        const auto doc = QJsonDocument::fromJson(f.readAll(), &err);
        // A parse error is only warned about; the object of a failed parse is empty, so later
        // checks fail on the missing keys.
        if (err.error != QJsonParseError::NoError)
            qWarning() << path << err.errorString();
        return doc.object();
    }

    static QSet<QString> placeholders(const QString &text)
    {
        // A placeholder is a name of letters, digits or underscores in braces. The set ignores
        // order and repeats, so "{count} of {count}" gives just count.
        static const QRegularExpression re(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
        QSet<QString> out;
        for (auto it = re.globalMatch(text); it.hasNext();)
            out.insert(it.next().captured(1));
        return out;
    }

private Q_SLOTS:
    void englishHoldsEveryKeyOnce()
    {
        const QJsonObject en = readJson(QStringLiteral(":/l10n/en.json"));
        // A key repeated in the file collapses to one entry in QJsonObject, so a duplicate lowers
        // this count. Adding or removing a key means changing 568 here and below.
        QCOMPARE(en.size(), 568);
        for (auto it = en.begin(); it != en.end(); ++it)
            QVERIFY2(!it.value().toString().isEmpty(), qPrintable(it.key()));
        // The loaded table must have the same count, so loading neither drops nor adds keys.
        QCOMPARE(AppTr::table(QStringLiteral("en")).size(), 568);
    }

    // Every literal key that the code passes to a lookup exists in English.
    void everyKeyTheCodeLooksUpExists()
    {
        const auto &en = AppTr::table(QStringLiteral("en"));
        // Matches calls to tr, AppTr::t, AppTr::tr or trKey, with an optional first argument such
        // as lang or appLocale.state() followed by a comma. The key may be a plain, u-prefixed or
        // QStringLiteral string starting with a letter and is captured as group 1. Keys built at
        // run time are not seen.
        static const QRegularExpression call(QString::fromLatin1(
            R"re((?:\btr|AppTr::t|AppTr::tr|trKey)\s*\(\s*(?:[A-Za-z_][A-Za-z0-9_:.()]*\s*,\s*)?(?:QStringLiteral\(|u?)"([A-Za-z][A-Za-z0-9_]*)")re"));
        QStringList missing;
        int seen = 0;
        // Walks every .cpp and .h file under src, including subdirectories.
        QDirIterator it(QStringLiteral(NORVEL_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString src = QString::fromUtf8(f.readAll());
            for (auto m = call.globalMatch(src); m.hasNext();) {
                const QString key = m.next().captured(1);
                ++seen;
                if (!en.contains(key))
                    missing << QDir(QStringLiteral(NORVEL_SOURCE_DIR)).relativeFilePath(path) + ": " + key;
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
        Q_UNUSED(seen);
        // The pattern itself must recognise the call forms in use.
        const QString sample = QStringLiteral(
            R"(tr("a1"); AppTr::t(QStringLiteral("b2")); norvel::tr(lang, "c3", {}); AppTr::tr(appLocale.state(), QStringLiteral("d4")))");
        QStringList found;
        for (auto m = call.globalMatch(sample); m.hasNext();)
            found << m.next().captured(1);
        // If the pattern stopped matching one of these four call forms, the scan above would
        // silently pass for that form, so the pattern itself is tested here.
        QCOMPARE(found, (QStringList{"a1", "b2", "c3", "d4"}));
    }

    // Other languages hold only English keys, with the same placeholders, and never continueAsGuest.
    void languageFilesMatchEnglish()
    {
        const QJsonObject en = readJson(QStringLiteral(":/l10n/en.json"));
        QStringList problems;
        // Only the files directly in :/l10n are read, without recursion.
        QDirIterator it(QStringLiteral(":/l10n"), {"*.json"}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            // The base name is the language code, so de.json gives "de".
            const QString code = QFileInfo(path).baseName();
            if (code == QLatin1String("en"))
                continue;
            // A file whose code is not a supported UI language is reported but still checked key
            // by key.
            if (!AppLocaleNotifier::supportedCodes().contains(code))
                problems << code + ": not a UI language";
            const QJsonObject table = readJson(path);
            if (table.isEmpty())
                problems << code + ": empty or unreadable";
            for (auto e = table.begin(); e != table.end(); ++e) {
                if (!en.contains(e.key())) {
                    problems << code + ": unknown key " + e.key();
                    // Skips the remaining checks, since an unknown key has no English value to
                    // compare placeholders against.
                    continue;
                }
                if (e.key() == QLatin1String("continueAsGuest"))
                    problems << code + ": continueAsGuest is English only";
                // Compares placeholder sets, so order and repeats may differ between languages but
                // names may not.
                if (placeholders(e.value().toString()) != placeholders(en.value(e.key()).toString()))
                    problems << code + ": placeholders differ in " + e.key();
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The program's name in what users read is "Norvelo", in every language.
    void everyTableNamesTheProgramNorvelo()
    {
        // The negative lookahead flags "Norvel" when no "o" follows, so "Norvelo" passes and a
        // bare "Norvel" is reported.
        static const QRegularExpression wrongName(QStringLiteral("Norvel(?!o)"));
        QStringList problems;
        QDirIterator it(QStringLiteral(":/l10n"), {"*.json"}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            const QJsonObject table = readJson(path);
            for (auto e = table.begin(); e != table.end(); ++e)
                if (wrongName.match(e.value().toString()).hasMatch())
                    problems << QFileInfo(path).baseName() + ": " + e.key();
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The German interface addresses the user as "Sie" throughout: no familiar pronoun anywhere.
    void germanNeverSaysDu()
    {
        // Matches whole words in any case, and the Unicode option lets \b see letters such as
        // umlauts. The pattern covers du, dich, dir, dein and deine, deinem, deinen, deiner,
        // deines.
        static const QRegularExpression familiar(QStringLiteral("\\b(du|dich|dir|dein|deine[mnrs]?)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption
                                                     | QRegularExpression::UseUnicodePropertiesOption);
        QStringList problems;
        const QJsonObject de = readJson(QStringLiteral(":/l10n/de.json"));
        // An empty or unreadable German table would pass the loop with nothing to check, so it
        // fails here first.
        QVERIFY(!de.isEmpty());
        for (auto e = de.begin(); e != de.end(); ++e)
            if (const auto m = familiar.match(e.value().toString()); m.hasMatch())
                problems << e.key() + ": " + m.captured(0);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The privacy answer once claimed that the cloud AI gets only text, never audio, which is the opposite
    // of what the cloud mode sends. Each row is that claim as the language put it; every language has its
    // own answer, not an English copy.
    void privacyAnswerNoLongerSaysOnlyTextIsSent_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("untrue");
        const std::pair<const char *, const char *> rows[] = {
            {"en", "only text (not audio)"},
            {"de", "nur Text (kein Audio)"},
            {"fr", "seul le texte (pas l’audio)"},
            {"es", "solo se envía texto (no audio)"},
            {"it", "solo il testo (non l’audio)"},
            {"pt", "apenas texto (não áudio)"},
            {"nl", "alleen tekst (geen audio)"},
            {"sv", "bara text (inte ljud)"},
            {"pl", "tylko tekst (bez dźwięku)"},
            {"ru", "только текст (не звук)"},
            {"uk", "лише текст (не звук)"},
            {"tr", "yalnızca metin (ses değil)"},
            {"id", "hanya teks (bukan audio)"},
            {"vi", "chỉ văn bản (không phải âm thanh)"},
            {"hi", "सिर्फ़ टेक्स्ट (ऑडियो नहीं)"},
            {"ar", "النص فقط (وليس الصوت)"},
            {"ja", "テキストのみで、音声は送信されません"},
            {"ko", "오디오가 아닌 텍스트만"},
            {"zh", "只有文本（而非音频）"},
            {"th", "เฉพาะข้อความ (ไม่ใช่เสียง)"},
        };
        for (const auto &[code, untrue] : rows)
            QTest::newRow(code) << QString::fromLatin1(code) << QString::fromUtf8(untrue);
    }
    void privacyAnswerNoLongerSaysOnlyTextIsSent()
    {
        QFETCH(QString, code);
        QFETCH(QString, untrue);
        // A missing key gives an empty string, which the next check fails.
        const QString answer = AppTr::table(code).value(QStringLiteral("faqPrivacyAnswer"));
        QVERIFY(!answer.isEmpty());
        QVERIFY2(!answer.contains(untrue), qPrintable(answer));
        // A non-English answer equal to the English one would be a copy, so it must differ.
        if (code != QLatin1String("en"))
            QVERIFY(answer != AppTr::table(QStringLiteral("en")).value(QStringLiteral("faqPrivacyAnswer")));
    }

    void placeholderRowsAreThere()
    {
        const auto &en = AppTr::table(QStringLiteral("en"));
        // These keys are filled from code with exactly these parameters, so their English
        // placeholder sets are fixed here.
        QCOMPARE(placeholders(en.value("searchMatchPosition")), (QSet<QString>{"index", "count"}));
        QCOMPARE(placeholders(en.value("selectedCount")), QSet<QString>{"count"});
        QCOMPARE(placeholders(en.value("batchDeleteBody")), QSet<QString>{"count"});
        QCOMPARE(placeholders(en.value("signOutUnsyncedWarning")), QSet<QString>{"count"});
        QCOMPARE(placeholders(en.value("signOutTrashUnsyncedWarning")), QSet<QString>{"count"});
        QCOMPARE(placeholders(en.value("accountChangeTrashUnsyncedWarning")), QSet<QString>{"count"});
        QCOMPARE(placeholders(en.value("removeTagEverywhereConfirm")), (QSet<QString>{"tag", "count"}));
    }
};

QTEST_GUILESS_MAIN(TranslationTableTest)
#include "translation_table_test.moc"
