/*
 * Checks, row by row, that TranscriptionModeUi gives each transcription mode its label in the
 * current UI language, and that whether source info is shown follows that label.
 */
#include "core/l10n/app_tr.h"
#include "presentation/shared/pickers/transcription_mode_ui.h"

#include <QTest>

using namespace norvel;

class TranscriptionModeUiTest : public QObject
{
    Q_OBJECT
private slots:
    // Back to English after each row, so the Japanese row cannot leave later rows or tests
    // translated.
    void cleanup() { AppTr::setCurrentLanguage(QStringLiteral("en")); }

    void labels_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<std::optional<QString>>("mode");
        // The key need not match the mode: "speechToText" reads the "liveSTT" text, while "cloud"
        // and no mode give an empty label.
        QTest::addColumn<QString>("key"); // empty: no label
        QTest::newRow("live") << "en" << std::optional<QString>("speechToText") << "liveSTT";
        QTest::newRow("whisper ja") << "ja" << std::optional<QString>("whisper") << "whisper";
        QTest::newRow("gemini") << "en" << std::optional<QString>("gemini") << "gemini";
        QTest::newRow("cloud") << "en" << std::optional<QString>("cloud") << "";
        QTest::newRow("none") << "en" << std::optional<QString>() << "";
    }

    void labels()
    {
        QFETCH(QString, language);
        QFETCH(std::optional<QString>, mode);
        QFETCH(QString, key);
        AppTr::setCurrentLanguage(language);
        QCOMPARE(TranscriptionModeUi::labelFor(mode), key.isEmpty() ? QString() : AppTr::tr(language, key));
        // With false, source info follows the label; with true it is reported for every row, even
        // with no mode.
        QCOMPARE(TranscriptionModeUi::hasSourceInfo(false, mode), !key.isEmpty());
        QVERIFY(TranscriptionModeUi::hasSourceInfo(true, mode));
    }
};

QTEST_MAIN(TranscriptionModeUiTest)
#include "transcription_mode_ui_test.moc"
