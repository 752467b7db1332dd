/*
 * Exercises the sheet that asks once for consent to cloud AI, through a provider container whose
 * secure store lives in memory. loadConsent seeds the store and creates the consent notifier. ask
 * hands the notifier's current state and a setter to showIfNeeded, which either returns the stored
 * answer at once or shows a bottom sheet and resolves with the choice. The tests check several
 * cases: a stored decision skips the sheet, the sheet cannot be dismissed, the answer reaches the
 * store before the sheet closes, and a sheet closed during a slow store is not closed a second
 * time.
 */
#include "config/cloud_ai_consent_provider.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "memory_secure_store.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/pickers/cloud_ai_consent_sheet.h"
#include "sheet_fixture.h"

#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class CloudAiConsentSheetTest : public QObject, public SheetFixture
{
    Q_OBJECT

    // Creates the consent notifier and lets it read the store.
    void loadConsent(const std::optional<QString> &stored)
    {
        // Only a present value is written; nullopt leaves the key absent, so the notifier reads an
        // undecided state.
        if (stored)
            m_store->store->entries.insert(PrefKeys::cloudAiConsent, *stored);
        m_c->read(cloudAiConsentProvider);
        // The short wait lets the notifier finish reading the store before the test inspects its
        // state.
        QTest::qWait(10);
    }

    // The stored decision, and the setting that stores the answer.
    QCoro::Task<std::optional<bool>> ask()
    {
        // The setter captures the container and looks the notifier up only when a button is
        // clicked, storing the choice through it.
        ProviderContainer *c = m_c.get();
        return CloudAiConsentSheet::showIfNeeded(
            m_window.get(), c->read(cloudAiConsentProvider).state(),
            [c](bool accepted) { return c->read(cloudAiConsentProvider).set(accepted); });
    }

private slots:
    void init() { QVERIFY(setUpSheetWindow()); }

    void cleanup() { tearDownSheetWindow(); }

    void storedDecisionShowsNothing_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("declined") << "false" << false;
        QTest::newRow("accepted") << "true" << true;
    }

    void storedDecisionShowsNothing()
    {
        QFETCH(QString, stored);
        QFETCH(bool, expected);
        loadConsent(stored);
        // A stored answer resolves without a sheet, and the result equals the stored boolean.
        QCOMPARE(runTask(ask()), std::optional<bool>(expected));
        QVERIFY(!openSheet());
    }

    // Undecided (also an unknown stored text): the sheet shows; it cannot be dismissed; the answer is stored
    // before it closes.
    void choiceIsStoredBeforeClosing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accept") << "accept" << true;
        QTest::newRow("decline") << "decline" << false;
    }

    void choiceIsStoredBeforeClosing()
    {
        QFETCH(QString, button);
        QFETCH(bool, accepted);
        // "maybe" is neither true nor false, so the notifier state is empty, the same as no stored
        // value.
        loadConsent(QStringLiteral("maybe"));
        QCOMPARE(m_c->read(cloudAiConsentProvider).state(), std::optional<bool>());
        std::optional<std::optional<bool>> answer;
        // The outer optional stays empty while the sheet waits and is filled only when the task
        // ends.
        auto task = storeWhenDone(ask(), &answer);
        auto *content = m_window->findChild<CloudAiConsentSheet *>();
        QVERIFY(content);
        QVERIFY(openSheet());

        // Three dismissal routes are tried: dismiss(), Escape, and a click near the top-left
        // corner. All must be ignored, and the wait gives them time to act before the sheet is
        // checked to be open and not closing.
        openSheet()->dismiss();
        QTest::keyClick(openSheet(), Qt::Key_Escape);
        QTest::mouseClick(openSheet(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::qWait(50);
        QVERIFY(!answer);
        QVERIFY(openSheet() && !openSheet()->isClosing());

        // Checked from the closed signal: the store must already hold the matching text when the
        // sheet reports closing.
        bool storedFirst = false;
        connect(openSheet(), &BottomSheet::closed, this, [&] {
            storedFirst = m_store->store->entries.value(PrefKeys::cloudAiConsent)
                == (accepted ? QStringLiteral("true") : QStringLiteral("false"));
        });
        content->findChild<QPushButton *>(button)->click();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::optional<bool>(accepted));
        QVERIFY(storedFirst);
        QCOMPARE(m_c->read(cloudAiConsentProvider).state(), std::optional<bool>(accepted));
    }

    // Either choice checks that the sheet is still shown once the decision is stored: a sheet closed
    // meanwhile is left alone, and the decision is still kept.
    void sheetClosedWhileStoring_data() { choiceIsStoredBeforeClosing_data(); }

    void sheetClosedWhileStoring()
    {
        QFETCH(QString, button);
        QFETCH(bool, accepted);
        // A second close would go unseen otherwise: closing a closed sheet does nothing.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("already closing")));
        loadConsent(std::nullopt);
        // A 100 ms store delay leaves a window in which the test closes the sheet before the
        // decision is written.
        m_store->store->delayMs = 100;
        std::optional<std::optional<bool>> answer;
        auto task = storeWhenDone(ask(), &answer);
        QPointer<BottomSheet> sheet = openSheet();
        QSignalSpy closed(sheet.data(), &BottomSheet::closed);
        m_window->findChild<CloudAiConsentSheet *>()->findChild<QPushButton *>(button)->click();
        // Closes the sheet while the store write is still pending.
        sheet->close();
        QTRY_VERIFY(answer.has_value());
        // A sheet closed before the store finished yields an empty result, yet the choice still
        // reaches the store and the notifier.
        QCOMPARE(*answer, std::optional<bool>());
        QTRY_COMPARE(m_store->store->entries.value(PrefKeys::cloudAiConsent),
                     accepted ? QStringLiteral("true") : QStringLiteral("false"));
        // Waits past the store's completion so that a second close would have time to emit; closed
        // must have fired exactly once.
        QTest::qWait(20);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(m_c->read(cloudAiConsentProvider).state(), std::optional<bool>(accepted));
    }

    // The sheet closes the moment the decision is published, and the store answers before the closed sheet
    // is gone: the choice must see that the sheet is closing and not close it again.
    void sheetClosingWhenTheDecisionIsStored_data() { choiceIsStoredBeforeClosing_data(); }

    void sheetClosingWhenTheDecisionIsStored()
    {
        QFETCH(QString, button);
        QFETCH(bool, accepted);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("already closing")));
        loadConsent(std::nullopt);
        std::optional<std::optional<bool>> answer;
        auto task = storeWhenDone(ask(), &answer);
        QPointer<BottomSheet> sheet = openSheet();
        QVERIFY(sheet);
        QSignalSpy closed(sheet.data(), &BottomSheet::closed);
        // The guard closes only a sheet that is not already closing. Passing sheet.data() as the
        // context object drops the connection if the sheet is deleted.
        connect(&m_c->read(cloudAiConsentProvider), &NotifierBase::changed, sheet.data(), [sheet] {
            if (sheet && !sheet->isClosing())
                sheet->close();
        });
        m_window->findChild<CloudAiConsentSheet *>()->findChild<QPushButton *>(button)->click();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::optional<bool>());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(m_store->store->entries.value(PrefKeys::cloudAiConsent),
                 accepted ? QStringLiteral("true") : QStringLiteral("false"));
    }

    void resetAsksAgain()
    {
        loadConsent(QStringLiteral("true"));
        // reset removes the stored key, so the next ask finds no decision and shows the sheet
        // again.
        runTask(m_c->read(cloudAiConsentProvider).reset());
        QVERIFY(!m_store->store->entries.contains(PrefKeys::cloudAiConsent));
        std::optional<std::optional<bool>> answer;
        auto task = storeWhenDone(ask(), &answer);
        QVERIFY(m_window->findChild<CloudAiConsentSheet *>());
        // Declining after a reset resolves with false, which shows that the sheet reopened.
        m_window->findChild<CloudAiConsentSheet *>()->declineButton()->click();
        QTRY_COMPARE(answer, std::optional<std::optional<bool>>(std::optional<bool>(false)));
    }
};

QTEST_MAIN(CloudAiConsentSheetTest)
#include "cloud_ai_consent_sheet_test.moc"
