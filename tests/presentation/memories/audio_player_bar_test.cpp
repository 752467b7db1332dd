/*
 * Tests AudioPlayerBar against fake players and one real QtAudioPlayer. Bar builds a provider
 * container and swaps in a player factory whose fakes can be scripted. open() then wires the bar
 * to the shared playback speed notifier. The tests cover speed labels and cycling the stored
 * speed, and a new bar starting at the stored speed. They check that positions past the end clamp
 * and that playback returns to the start when it ends. They also cover duration rounding
 * consistent with NoteCardText, the loading spinner, open failures, and measured real playback at
 * 2x.
 */
#include "config/audio_player_factory.h"
#include "config/playback_speed_notifier.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "data/models/note_card_text.h"
#include "fake_audio_player.h"
#include "memory_secure_store.h"
#include "presentation/memories/audio_player_bar.h"
#include "presentation/shared/kit/busy_spinner.h"
#include "processing_harness.h"
#include "services/qt_audio_player.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Test harness: a secure-store guard, a container, and the player most recently made by the
// factory.
struct Bar
{
    MemorySecureStoreGuard keychain;
    ProviderContainer container;
    // QPointer, so the pointer reads null once the bar deletes its player rather than dangling.
    QPointer<FakeAudioPlayer> player;
    std::unique_ptr<AudioPlayerBar> bar;

    // script runs on each fake before the bar gets it. With fake false no override is installed,
    // so the caller provides the factory.
    explicit Bar(std::function<void(FakeAudioPlayer &)> script = {}, bool fake = true)
    {
        if (fake) {
            container.overrideWith(audioPlayerFactoryProvider, [this, script](ProviderContainer &) {
                return std::make_shared<AudioPlayerFactory>(AudioPlayerFactory{[this, script] {
                    auto p = std::make_unique<FakeAudioPlayer>();
                    if (script)
                        script(*p);
                    // Each new player replaces the last, so player always points at the newest one
                    // the factory made.
                    player = p.get();
                    return std::unique_ptr<AudioPlayer>(std::move(p));
                }});
            });
        }
    }
    void open(const QString &path)
    {
        // Wired as the note detail screen wires it: the shared speed setting, and a redraw when it changes.
        ProviderContainer *c = &container;
        // The three callbacks make a player, read the speed and cycle it. All go through the
        // container, so every bar shares the one speed setting.
        AudioPlayerBar::Playback playback{[c] { return c->read(audioPlayerFactoryProvider).make(); },
                                          [c] { return c->read(playbackSpeedProvider).state(); },
                                          [c] { return c->read(playbackSpeedProvider).cycle(); }};
        bar = std::make_unique<AudioPlayerBar>(std::move(playback), path);
        // refresh is tied to the notifier's changed signal, so a speed cycled anywhere redraws
        // this bar.
        QObject::connect(&container.read(playbackSpeedProvider), &NotifierBase::changed, bar.get(),
                         &AudioPlayerBar::refresh);
        bar->show();
    }
};

} // namespace

class AudioPlayerBarTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void speedLabels()
    {
        QCOMPARE(AudioPlayerBar::speedLabel(1.0), QStringLiteral("1x"));
        QCOMPARE(AudioPlayerBar::speedLabel(1.25), QStringLiteral("1.25x"));
        QCOMPARE(AudioPlayerBar::speedLabel(1.5), QStringLiteral("1.5x"));
        QCOMPARE(AudioPlayerBar::speedLabel(2.0), QStringLiteral("2x"));
    }

    void fourTapsCycleTheSharedSpeed()
    {
        Bar b;
        b.open(QStringLiteral("/any/recording_1.wav"));
        QTRY_VERIFY(!b.bar->isLoading());
        QStringList labels;
        for (int i = 0; i < 4; ++i) {
            b.bar->speedButton()->click();
            // cycle() completes asynchronously, so each round waits until the button text differs
            // from the previous label, which is 1x before the first tap.
            const QString before = labels.isEmpty() ? QStringLiteral("1x") : labels.last();
            QTRY_VERIFY(b.bar->speedButton()->text() != before);
            labels << b.bar->speedButton()->text();
        }
        QCOMPARE(labels, (QStringList{"1.25x", "1.5x", "2x", "1x"}));
        // Four cycles wrap back round to 1.0, which is persisted as the string "1.0".
        QTRY_COMPARE(b.keychain.store->entries.value(PrefKeys::playbackSpeed), QStringLiteral("1.0"));
        // One speed is set when the player opens and one more per tap: five in all.
        QTRY_COMPARE(b.player->speeds, (QList<double>{1.0, 1.25, 1.5, 2.0, 1.0}));
    }

    void aNewBarStartsAtTheSharedSpeed()
    {
        Bar b;
        // Two cycles before opening move the speed 1 → 1.25 → 1.5, so the player is given only
        // 1.5, once.
        runTask(b.container.read(playbackSpeedProvider).cycle());
        runTask(b.container.read(playbackSpeedProvider).cycle());
        b.open(QStringLiteral("/any/recording_2.wav"));
        QTRY_VERIFY(!b.bar->isLoading());
        QCOMPARE(b.player->speeds, QList<double>{1.5});
        QCOMPARE(b.bar->speedButton()->text(), QStringLiteral("1.5x"));
        QVERIFY(b.bar->speedButton()->styleSheet().contains(QStringLiteral("#f87171")));
    }

    void positionsClampAndEndReturnsToStart()
    {
        // 4503000 ms is 4503 s, which is 75 min 3 s. The label shows "75:03" and keeps counting
        // minutes past the hour.
        Bar b([](FakeAudioPlayer &p) { p.duration = 4503000; });
        b.open(QStringLiteral("/any/recording_3.wav"));
        QTRY_VERIFY(!b.bar->isLoading());
        QCOMPARE(b.bar->durationLabel()->text(), QStringLiteral("75:03"));
        b.bar->playButton()->click();
        QVERIFY(b.bar->isPlaying());
        // A position far beyond the duration pins the slider at its maximum.
        Q_EMIT b.player->positionChanged(9999999);
        QCOMPARE(b.bar->slider()->value(), b.bar->slider()->maximum());
        // This state report ends playback. The bar stops, shows 0:00 and seeks the player back to
        // 0.
        Q_EMIT b.player->stateChanged(false, true);
        QVERIFY(!b.bar->isPlaying());
        QCOMPARE(b.bar->positionLabel()->text(), QStringLiteral("0:00"));
        QCOMPARE(b.player->seeks.last(), 0);
    }

    // The length reads as the note's duration does elsewhere (one rounding, to the nearest second); the
    // position counts whole seconds played.
    void lengthIsRoundedAsTheNotesDuration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("nearEnd"); // the position a millisecond before the end
        // Length rounds to the nearest second while position truncates. 42400 gives 42, and 42500
        // gives 43, so the half rounds up. One ms before the end, 42499, truncates to 42.
        QTest::newRow("just under the half") << qint64(42400) << "0:42"
                                             << "42s"
                                             << "0:42";
        QTest::newRow("the half") << qint64(42500) << "0:43"
                                  << "43s"
                                  << "0:42";
        QTest::newRow("over the half") << qint64(42600) << "0:43"
                                       << "43s"
                                       << "0:42";
        // 4502600 ms rounds to 4503 s, shown as 75:03. 4502599 truncates to 4502 s, which is
        // 75:02.
        QTest::newRow("an hour and more") << qint64(4502600) << "75:03"
                                          << "1h 15m"
                                          << "75:02";
    }
    void lengthIsRoundedAsTheNotesDuration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, length);
        QFETCH(QString, chip);
        QFETCH(QString, nearEnd);
        Bar b([ms](FakeAudioPlayer &p) { p.duration = ms; });
        b.open(QStringLiteral("/any/recording_6.wav"));
        QTRY_VERIFY(!b.bar->isLoading());
        QCOMPARE(b.bar->durationLabel()->text(), length);
        QCOMPARE(NoteCardText::durationLabel(double(ms) / 1000.0), std::optional<QString>(chip));
        Q_EMIT b.player->positionChanged(ms - 1);
        QCOMPARE(b.bar->positionLabel()->text(), nearEnd);
    }

    void loadingTurnsASpinner()
    {
        // A 150 ms open delay keeps the bar in its loading state long enough to inspect the
        // spinner.
        Bar b([](FakeAudioPlayer &p) { p.openDelayMs = 150; });
        b.open(QStringLiteral("/any/recording_2.wav"));
        QVERIFY(b.bar->isLoading());
        QCOMPARE(b.bar->statusLabel()->text(), QStringLiteral("Loading audio..."));
        auto *spinner = b.bar->statusIcon()->findChild<IconSpinner *>();
        QVERIFY(spinner && spinner->isSpinning());
        QTRY_VERIFY(!b.bar->isLoading());
        QVERIFY(!spinner->isSpinning());
    }

    void openFailureShowsNotAvailable()
    {
        Bar b([](FakeAudioPlayer &p) { p.failOpen = true; });
        b.open(QStringLiteral("/any/recording_4.wav"));
        QTRY_VERIFY(b.bar->hasError());
        QCOMPARE(b.bar->statusLabel()->text(), QStringLiteral("Audio file not available"));
    }

    // A real player on a real file, at the speed chosen before the first play: a 6 s recording plays at 2x
    // from the first play on, to the end, and comes back to the start, paused. The speed is read from the
    // player's own position reports, each against the moment it arrived, so a busy machine that delivers
    // them late or seldom changes nothing.
    void realRecordingPlaysToTheEndAtDoubleSpeed()
    {
        QTemporaryDir dir;
        const QString path = ProcessingHarness::writeWav(dir.filePath(QStringLiteral("recording_5.wav")), 6.0);
        // Passing false skips the fake factory; the override just below installs a real
        // QtAudioPlayer and keeps a guarded pointer to it.
        Bar b({}, false);
        QPointer<AudioPlayer> real;
        b.container.overrideWith(audioPlayerFactoryProvider, [&real](ProviderContainer &) {
            return std::make_shared<AudioPlayerFactory>(AudioPlayerFactory{[&real] {
                auto p = std::make_unique<QtAudioPlayer>();
                real = p.get();
                return std::unique_ptr<AudioPlayer>(std::move(p));
            }});
        });
        // Three cycles move the speed 1 → 1.25 → 1.5 → 2, so the speed is set before the first
        // play.
        for (int i = 0; i < 3; ++i)
            runTask(b.container.read(playbackSpeedProvider).cycle());
        QCOMPARE(b.container.read(playbackSpeedProvider).state(), 2.0);
        b.open(path);
        QTRY_VERIFY_WITH_TIMEOUT(!b.bar->isLoading(), 10000);
        QVERIFY2(!b.bar->hasError(), "the player could not open a WAV file");
        // The decoded length of the 6 s file must come within 100 ms of 6000.
        QVERIFY(std::abs(b.bar->durationMs() - 6000) < 100);
        QVERIFY(real);

        QElapsedTimer clock;
        clock.start();
        struct Report
        {
            qint64 positionMs;
            qint64 atMs;
        };
        QList<Report> reports;
        QObject listening; // goes before what the listener touches
        connect(real, &AudioPlayer::positionChanged, &listening, [&](qint64 ms) {
            if (ms > 0 && ms < b.bar->durationMs()) // not the start, nor the end reported at the finish
                reports.append({ms, clock.elapsed()});
        });
        // Playback must start, run to its end and stop on its own, leaving the position label back
        // at 0:00.
        b.bar->togglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(b.bar->isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!b.bar->isPlaying(), 20000);
        QTRY_COMPARE(b.bar->positionLabel()->text(), QStringLiteral("0:00"));
        QVERIFY(b.bar->playButton()->accessibleName().contains(QStringLiteral("Play")));

        // Media time over wall time, from the last report back across at least 1.2 s: the start, where the
        // sink may take a while to get going, is left out, and the player's coarse position steps (a quarter
        // of a second) move the figure by less than 0.25.
        QVERIFY2(reports.size() >= 2, qPrintable(QStringLiteral("%1 reports").arg(reports.size())));
        const Report last = reports.last();
        std::optional<Report> from;
        // The loop keeps overwriting, so from ends up as the latest report still at least 1200 ms
        // before the last one. With reports every 300 ms up to 3000 ms, from is the one at 1800.
        for (const Report &r : reports)
            if (last.atMs - r.atMs >= 1200)
                from = r;
        QStringList seen;
        for (const Report &r : reports)
            seen << QStringLiteral("%1@%2").arg(r.positionMs).arg(r.atMs);
        QVERIFY2(from, qPrintable(seen.join(' ')));
        // Media milliseconds advanced per wall millisecond. At 2x this is near 2.0, and the 1.4
        // threshold sits well above normal speed.
        const double rate = double(last.positionMs - from->positionMs) / double(last.atMs - from->atMs);
        qInfo("first play: %.2fx: %s", rate, qPrintable(seen.join(' ')));
        QVERIFY2(rate > 1.4, qPrintable(QStringLiteral("%1x").arg(rate)));
    }
};

QTEST_MAIN(AudioPlayerBarTest)
#include "audio_player_bar_test.moc"
