/*
 * Checks how FeedbackCadence::fromFirestore turns an optional settings map into a cadence. A
 * "mode" string picks the dev, test or production values, and anything else falls back to
 * production. A nested "custom" map then overrides single fields given in minutes. The
 * fromDocument rows pass a QVariant that becomes std::nullopt when invalid, so the
 * missing-document case goes through the same call, and every expected duration is in seconds. The
 * second pair of slots lists shapes that must throw FeedbackCadenceFormatException instead of
 * falling back.
 */
#include "services/feedback_cadence.h"

#include <QTest>

using namespace norvel;

namespace {
// Seconds in a day. The expected cooldowns are whole multiples of it, for example 45 * kDay =
// 3888000 seconds for production's post-submit cooldown.
constexpr qint64 kDay = 86400;
}

// Data-driven QtTest cases: each _data slot builds named rows that Qt feeds, one at a time, to the
// slot of the same name without the suffix.
class FeedbackCadenceTest : public QObject
{
    Q_OBJECT

private slots:
    void fromDocument_data()
    {
        QTest::addColumn<QVariant>("data"); // invalid: the document does not exist
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("minNotes");
        QTest::addColumn<qint64>("initialDelay");
        QTest::addColumn<qint64>("normal");
        QTest::addColumn<qint64>("postSubmit");
        QTest::addColumn<qint64>("longSubmit");

        // Wraps an initializer-list map in a QVariant, so each row's data is a valid variant,
        // unlike the default QVariant() of the missing-document row.
        const auto doc = [](QVariantMap m) { return QVariant(m); };
        // With no document at all, production is expected: one note, a one-hour initial delay,
        // then cooldowns of 7, 45 and 180 days.
        QTest::newRow("missing document")
            << QVariant() << "production" << 1 << qint64(3600) << 7 * kDay << 45 * kDay << 180 * kDay;
        QTest::newRow("dev") << doc({{"mode", "dev"}}) << "dev" << 1 << qint64(60) << qint64(300) << qint64(900)
                             << qint64(900);
        QTest::newRow("test") << doc({{"mode", "test"}}) << "test" << 1 << qint64(3600) << kDay << 2 * kDay << 2 * kDay;
        QTest::newRow("production") << doc({{"mode", "production"}}) << "production" << 1 << qint64(3600) << 7 * kDay
                                    << 45 * kDay << 180 * kDay;
        // An unrecognised mode string is not an error and falls back to production, unlike a mode
        // of the wrong type, which throws in malformedDocumentThrows.
        QTest::newRow("unknown mode") << doc({{"mode", "staging"}}) << "production" << 1 << qint64(3600) << 7 * kDay
                                      << 45 * kDay << 180 * kDay;
        // Explicit nulls for both mode and custom are taken as absent, not as malformed.
        QTest::newRow("null mode and custom")
            << doc({{"mode", QVariant::fromValue(nullptr)}, {"custom", QVariant::fromValue(nullptr)}}) << "production"
            << 1 << qint64(3600) << 7 * kDay << 45 * kDay << 180 * kDay;
        // A zero delay is kept as given, so the override replaces production's hour instead of
        // being skipped as empty.
        QTest::newRow("no initial delay") << doc({{"custom", QVariantMap{{"initial_delay_minutes", 0}}}})
                                          << "production" << 1 << qint64(0) << 7 * kDay << 45 * kDay << 180 * kDay;
        // Fractional minutes are truncated before scaling: 2.9 becomes 2 minutes, that is 120
        // seconds, not 174.
        QTest::newRow("real minutes cut") << doc({{"custom", QVariantMap{{"initial_delay_minutes", 2.9}}}})
                                          << "production" << 1 << qint64(120) << 7 * kDay << 45 * kDay << 180 * kDay;
        // Overrides apply on top of the chosen preset and accept int, qint64 and double.
        // min_notes_to_ask 3.7 is cut to 3, and 5, 10, 20 and 30 minutes become 300, 600, 1200 and
        // 1800 seconds.
        QTest::newRow("every override on test")
            << doc({{"mode", "test"},
                    {"custom",
                     QVariantMap{{"min_notes_to_ask", 3.7},
                                 {"initial_delay_minutes", qint64(5)},
                                 {"normal_cooldown_minutes", 10},
                                 {"post_submit_cooldown_minutes", 20},
                                 {"long_submit_cooldown_minutes", 30}}}})
            << "test" << 3 << qint64(300) << qint64(600) << qint64(1200) << qint64(1800);
        // Duration overrides of the wrong type, including a NaN double, are skipped and dev's
        // values stay. Compare min_notes_to_ask given as a string, which throws.
        QTest::newRow("non-number durations ignored")
            << doc({{"mode", "dev"},
                    {"custom",
                     QVariantMap{{"initial_delay_minutes", "5"},
                                 {"normal_cooldown_minutes", true},
                                 {"post_submit_cooldown_minutes", QVariantList{1}},
                                 {"long_submit_cooldown_minutes", qQNaN()}}}})
            << "dev" << 1 << qint64(60) << qint64(300) << qint64(900) << qint64(900);
        // An empty custom map leaves every dev value in place.
        QTest::newRow("empty custom") << doc({{"mode", "dev"}, {"custom", QVariantMap{}}}) << "dev" << 1 << qint64(60)
                                      << qint64(300) << qint64(900) << qint64(900);
    }

    void fromDocument()
    {
        QFETCH(QVariant, data);
        // Turns the invalid variant into std::nullopt, so fromFirestore receives no document
        // instead of an empty map.
        const std::optional<QVariantMap> in = data.isValid() ? std::optional(data.toMap()) : std::nullopt;
        const FeedbackCadence c = FeedbackCadence::fromFirestore(in);
        // QTEST compares each field with the column of that name in the current row.
        QTEST(c.mode, "mode");
        QTEST(c.minNotesToAsk, "minNotes");
        QTEST(c.initialDelay, "initialDelay");
        QTEST(c.normalCooldown, "normal");
        QTEST(c.postSubmitCooldown, "postSubmit");
        QTEST(c.longSubmitCooldown, "longSubmit");
    }

    void malformedDocumentThrows_data()
    {
        QTest::addColumn<QVariantMap>("data");
        // Only the shapes listed here throw: a wrong type for mode, for custom, or for
        // min_notes_to_ask.
        QTest::newRow("mode not a string") << QVariantMap{{"mode", 3}};
        QTest::newRow("custom not a map") << QVariantMap{{"custom", "fast"}};
        QTest::newRow("custom a list") << QVariantMap{{"custom", QVariantList{}}};
        QTest::newRow("min notes not a number") << QVariantMap{{"custom", QVariantMap{{"min_notes_to_ask", "2"}}}};
    }

    void malformedDocumentThrows()
    {
        QFETCH(QVariantMap, data);
        // The map converts to the optional parameter, so the throw must come from parsing a
        // present document.
        QVERIFY_THROWS_EXCEPTION(FeedbackCadenceFormatException, FeedbackCadence::fromFirestore(data));
    }
};

// Runs the tests with a core application object only, no GUI.
QTEST_GUILESS_MAIN(FeedbackCadenceTest)
#include "feedback_cadence_test.moc"
