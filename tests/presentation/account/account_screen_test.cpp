/*
 * Qt Test suite for the account screen and the dialogs, cards and sheets it opens. Pure formatting
 * rules are checked through data rows: usage counts, storage-meter levels and last-sync labels.
 * Widget checks drive the e-mail sign-in dialog through its submit callback (accept, refuse or
 * DialogInLanguage). Layout and colour checks grab the screen as an image and measure pixels, with
 * luminance, contrastRatio and inkOver doing the colour arithmetic. End-to-end flows run through a
 * LibraryFixture's provider container, and the account-change flow also uses cloud emulators.
 * Several tests change process-wide state (UI language, app locale, ThemeController mode, an
 * environment variable read by Deployment) and put it back with a scope guard or destructor, so
 * each test starts in English and the light theme.
 */
#include "cloud_account_fixture.h"
#include "cloud_emulators.h"
#include "config/app_locale_provider.h"
#include "config/app_service_providers.h"
#include "config/auth_providers.h"
#include "config/monthly_usage_notifier.h"
#include "config/sync_languages_notifier.h"
#include "config/sync_providers.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/l10n/app_tr.h"
#include "core/l10n/bidi_isolate.h"
#include "core/theme/theme_controller.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "coro_test.h"
#include "library_fixture.h"
#include "memory_secure_store.h"
#include "presentation/account/account_controller.h"
#include "presentation/account/account_screen.h"
#include "presentation/account/account_tab.h"
#include "presentation/account/cloud_storage_meter.h"
#include "presentation/account/cloud_sync_card.h"
#include "presentation/account/email_sign_in_dialog.h"
#include "presentation/account/sign_in_sheet.h"
#include "presentation/account/usage_card.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/pickers/cloud_ai_sign_in_sheet.h"
#include "services/app_version_service.h"
#include "widget_bounds.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QtTest>

#include <optional>

using namespace norvel;
using namespace norvel::test;

namespace {

// WCAG 2: relative luminance, and the contrast ratio of two colours.
double luminance(const QColor &c)
{
    // Turns one sRGB channel in 0..1 into linear light: a straight division below 0.04045, the 2.4
    // power curve above it. For example 0.5 becomes (0.555 / 1.055)^2.4, about 0.214.
    const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so white gives 1.0, black gives 0.0, and green counts for most of
    // the brightness.
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter value always goes on top, so the argument order does not matter. The 0.05 terms
    // cap the result at 21 (white on black: 1.05 / 0.05) and make equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a widget writes its text in (its style sheet's when it names one, else its palette's),
// blended over the ground it stands on when it is translucent.
QColor inkOver(const QWidget *w, const QColor &ground)
{
    // Starts from the palette colour of the role the widget draws its text with.
    QColor ink = w->palette().color(w->foregroundRole());
    // Matches a `color:` declaration with six or eight hex digits, either at the start or after
    // `{`, `;` or whitespace. A `background-color:` declaration is therefore skipped, because a
    // hyphen precedes its `color`. Only the first match is read, and QColor reads an eight-digit
    // value as alpha first.
    static const QRegularExpression color(QStringLiteral("(?:^|[{;\\s])color\\s*:\\s*(#[0-9a-fA-F]{6,8})"));
    if (const QRegularExpressionMatch m = color.match(w->styleSheet()); m.hasMatch())
        ink = QColor(m.captured(1));
    // Alpha blending per channel (ink times a, plus ground times 1 − a) gives the opaque colour
    // the eye sees. For example, white ink at alpha 0.5 over black comes out as 0.5 grey. Opaque
    // ink comes back unchanged.
    const double a = ink.alphaF();
    return QColor::fromRgbF(float(ink.redF() * a + ground.redF() * (1 - a)),
                            float(ink.greenF() * a + ground.greenF() * (1 - a)),
                            float(ink.blueF() * a + ground.blueF() * (1 - a)));
}

// A platform layer that has Apple's dialog (never shown here).
class PlatformApple : public AppleSignIn
{
public:
    // Hands back an empty credential at once; the tests only check whether the Apple button is
    // offered and never press it.
    QCoro::Task<AppleIdCredential> authorize(QString) override { co_return AppleIdCredential{}; }
};

// A submit that signs in at once, keeping what it was given.
QCoro::Task<QString> accept(QList<AccountUi::EmailForm> *submitted, AccountUi::EmailForm form)
{
    *submitted << form;
    // The empty result is what the dialog takes as success: emailDialogForm sees the dialog close
    // after this returns.
    co_return QString();
}

// A submit that fails with the given reason.
QCoro::Task<QString> refuse(QString reason, AccountUi::EmailForm)
{
    // Hands back the reason unchanged, so an empty reason acts like accept without recording the
    // form.
    co_return reason;
}

// The e-mail dialog opened over a 1024x700 window in a UI language, which is set back afterwards. A try
// fails with the text of refusalKey in that language, or signs in when there is none.
class DialogInLanguage
{
public:
    // Records the language in force first so the destructor can put it back.
    DialogInLanguage(const QString &language, const QString &refusalKey) : m_before(AppTr::currentLanguage())
    {
        AppTr::setCurrentLanguage(language);
        // Translated after the switch, so the refusal is in the dialog's language; an empty key
        // leaves a null reason and the dialog signs in.
        const QString refusal = refusalKey.isEmpty() ? QString() : AppTr::t(refusalKey);
        // A fixed parent size keeps the layout measurements comparable from one language to the
        // next.
        m_parent.resize(1024, 700);
        m_parent.show();
        // The task lives in the optional so the sign-in coroutine stays alive, and its dialog
        // open, for as long as this object exists. The lambda copies the refusal text, so it
        // outlives this constructor.
        m_running.emplace(EmailSignInDialog::runSignIn(
            &m_parent, [refusal](AccountUi::EmailForm form) { return refuse(refusal, std::move(form)); }));
    }
    // The destructor body runs before the members are destroyed, so the language is restored
    // before the task and the parent widget go.
    ~DialogInLanguage() { AppTr::setCurrentLanguage(m_before); }
    // Looked up on every call; it is null until runSignIn has created the dialog, which is why
    // callers poll with QTRY_VERIFY.
    EmailSignInDialog *dialog() const { return m_parent.findChild<EmailSignInDialog *>(); }

private:
    QString m_before;
    QWidget m_parent;
    std::optional<QCoro::Task<void>> m_running;
};

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the slot of the
// same name.
class AccountScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countFormat_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        // Counts below a thousand are shown as plain integers.
        QTest::newRow("999") << qint64(999) << "999";
        // From a thousand the count is divided by 1000 and shown with one decimal and K.
        QTest::newRow("1000") << qint64(1000) << "1.0K";
        QTest::newRow("1,450 rounds half up") << qint64(1450) << "1.5K";
        QTest::newRow("1,550") << qint64(1550) << "1.6K";
        // The switch to M happens only at one million, so 999,999 reads 1000.0K rather than 1.0M.
        QTest::newRow("999,999") << qint64(999999) << "1000.0K";
        QTest::newRow("1,000,000") << qint64(1000000) << "1.0M";
        // 2,560,000 / 1,000,000 = 2.56, shown as 2.6M.
        QTest::newRow("2,560,000") << qint64(2560000) << "2.6M";
    }
    void countFormat()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(UsageCard::formatCount(n), text);
    }

    // The own-key group appears only once some own-key usage is non-zero; the app's own summary
    // count alone does not bring it up.
    void ownKeyGroupOnlyWithACount()
    {
        UsageCard card;
        MonthlyUsage u = MonthlyUsage::fresh(QStringLiteral("2026-03"));
        u.ourGeminiSummaryCount = 4;
        card.setUsage(u);
        // With only ourGeminiSummaryCount set, the group stays hidden.
        QVERIFY(!card.ownKeyGroupShown());
        u.userGeminiOutputTokens = 1;
        card.setUsage(u);
        // A single user output token is enough to show it.
        QVERIFY(card.ownKeyGroupShown());
    }

    void meterLevels_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("size");
        // Sizes are counted in units of 1024 × 1024 bytes against a 20 MB cap, with one decimal
        // place.
        QTest::newRow("empty") << qint64(0) << int(SyncLanguageSelection::SizeLevel::normal) << "0 B / 20 MB";
        // One byte under 16 × 1,048,576: this is 15.99999 MB, which rounds to 16.0 MB but still
        // counts as normal.
        QTest::newRow("16,777,215") << qint64(16777215) << int(SyncLanguageSelection::SizeLevel::normal)
                                    << "16.0 MB / 20 MB";
        // Exactly 16 MiB, 80% of the cap, is the first byte counted as near.
        QTest::newRow("16,777,216") << qint64(16777216) << int(SyncLanguageSelection::SizeLevel::near)
                                    << "16.0 MB / 20 MB";
        // The last byte under the cap: it reads 20.0 MB but is still only near.
        QTest::newRow("20,971,519") << qint64(20971519) << int(SyncLanguageSelection::SizeLevel::near)
                                    << "20.0 MB / 20 MB";
        // Exactly 20 × 1,048,576 bytes is the first value counted as over.
        QTest::newRow("20,971,520") << qint64(20971520) << int(SyncLanguageSelection::SizeLevel::over)
                                    << "20.0 MB / 20 MB";
    }
    void meterLevels()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, level);
        QFETCH(QString, size);
        CloudStorageMeter meter;
        meter.setBytes(bytes);
        QCOMPARE(int(meter.level()), level);
        QCOMPARE(meter.sizeLabel()->text(), size);
        // Each level has its own hint text, looked up in the current language so the row does not
        // depend on English.
        const QString hint = level == int(SyncLanguageSelection::SizeLevel::over) ? AppTr::t("cloudStorageOverCap")
            : level == int(SyncLanguageSelection::SizeLevel::near)                ? AppTr::t("cloudStorageNearCap")
                                                                                  : AppTr::t("cloudStorageHint");
        QCOMPARE(meter.hintLabel()->text(), hint);
    }

    // The meter only informs: over the cap, with the chosen languages or with the notes' own fields, Sync
    // Now still starts a sync (the upload is refused inside it and the fetch goes on).
    void syncNowIsNotBlockedByTheCap_data()
    {
        QTest::addColumn<bool>("ownFieldsBig");
        QTest::newRow("a version over the cap") << false;
        QTest::newRow("own fields over the cap") << true;
    }
    void syncNowIsNotBlockedByTheCap()
    {
        QFETCH(bool, ownFieldsBig);
        MemorySecureStoreGuard prefs;
        // 21 × 1024 × 1024 characters, which is over the 20 MB cap whether the size is counted in
        // UTF-8 or UTF-16 bytes.
        const QString big(21 * 1024 * 1024, QLatin1Char('a'));
        // The oversized text sits either in the note's own transcript or only in its French
        // variant.
        LibraryFixture lib({MeetingNote(
            {.id = QStringLiteral("a"),
             .transcript = ownFieldsBig ? big : QStringLiteral("hello"),
             .variantsByLang = OrderedMap<NoteVariant>{{QStringLiteral("fr"), NoteVariant{.transcript = big}}}})});
        // Chooses the source entry and French for sync, so the French variant's size counts toward
        // the meter in both rows.
        runTask(lib.container->read(syncLanguagesProvider).set({QStringLiteral("__source__"), QStringLiteral("fr")}));
        AccountScreen screen(*lib.container);
        // The meter reaches its level after the screen has read the library, hence the polling
        // comparison.
        QTRY_COMPARE(screen.storageMeter()->level(), SyncLanguageSelection::SizeLevel::over);
        QVERIFY(screen.syncCard()->syncButton()->isEnabled());
    }

    // The card keeps saying what the latest sync of any flow left to say, in the UI language of the
    // moment; a plain success and a running sync say nothing more.
    void syncCardSaysWhatTheLatestSyncLeft()
    {
        MemorySecureStoreGuard prefs;
        LibraryFixture lib;
        AccountScreen screen(*lib.container);
        // The card's message label starts hidden when no sync has run.
        QLabel *said = screen.syncCard()->messageLabel();
        QVERIFY(said->isHidden());
        SyncCoordinator::Outcome refused;
        refused.refusal = FirestoreSyncService::Refusal::OverCap;
        // The error state together with an OverCap refusal makes the card show the general failure
        // text followed by the specific reason.
        lib.container->read(syncStateProvider).setState(SyncState::error);
        lib.container->read(lastSyncOutcomeProvider).setState(refused);
        QCOMPARE(said->text(), AppTr::t("syncFailed") + ": " + AppTr::t("syncNothingUploadedOverCap"));
        QVERIFY(!said->isHidden());
        {
            // A live locale switch must re-render the message. The guard restores English even
            // when a failing QCOMPARE returns from the test early.
            runTask(lib.container->read(appLocaleProvider).set("de"));
            const auto english = qScopeGuard([&] { runTask(lib.container->read(appLocaleProvider).set("en")); });
            QCOMPARE(said->text(),
                     AppTr::tr("de", "syncFailed") + ": " + AppTr::tr("de", "syncNothingUploadedOverCap"));
        }

        // A running sync hides the message at once, whatever the last outcome said.
        lib.container->read(syncStateProvider).setState(SyncState::syncing);
        QVERIFY(said->isHidden());
        SyncCoordinator::Outcome done;
        done.ok = true;
        // A plain ok outcome followed by success leaves nothing to show, so the label stays
        // hidden.
        lib.container->read(lastSyncOutcomeProvider).setState(done);
        lib.container->read(syncStateProvider).setState(SyncState::success);
        QVERIFY(said->isHidden());
    }

    void syncingCardTakesNoTaps()
    {
        CloudSyncCard card;
        // While syncing, the button is disabled and its text changes, so a second tap cannot start
        // an overlapping sync.
        card.setState(SyncState::syncing, std::nullopt, true);
        QVERIFY(!card.syncButton()->isEnabled());
        QCOMPARE(card.syncButton()->text(), QStringLiteral("Syncing..."));
        // In the error state the button is enabled again; with the third argument false, the
        // status line reads the disabledTapToEnable text.
        card.setState(SyncState::error, std::nullopt, false);
        QVERIFY(card.syncButton()->isEnabled());
        QCOMPARE(card.statusLabel()->text(), AppTr::t("disabledTapToEnable"));
    }

    void lastSyncLabel_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("label");
        // A time in the future, for example from clock skew, is treated as just now rather than as
        // a negative age.
        QTest::newRow("in the future") << qint64(-30) << "Just now";
        QTest::newRow("59 s") << qint64(59) << "Just now";
        QTest::newRow("5 min") << qint64(5 * 60) << "5m ago";
        // 3599 seconds is the last value shown in minutes; the minutes are whole, with the seconds
        // dropped.
        QTest::newRow("59 min 59 s") << qint64(59 * 60 + 59) << "59m ago";
        QTest::newRow("60 min") << qint64(3600) << "1h ago";
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "23h ago";
        // Days start at 86,400 seconds.
        QTest::newRow("24 h") << qint64(24 * 3600) << "1d ago";
        // 47 hours is 1.96 days and still reads 1d, so days are rounded down.
        QTest::newRow("1 d 23 h") << qint64(47 * 3600) << "1d ago";
    }
    void lastSyncLabel()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, label);
        const DateTime now = DateTime::nowUtc();
        // addUs takes microseconds, hence the factor of 1,000,000; both calls use the same now, so
        // the age is exact.
        QCOMPARE(CloudSyncCard::lastSyncLabel(now.addUs(-secondsAgo * 1000000), now), label);
        // No previous sync gives its own fixed text.
        QCOMPARE(CloudSyncCard::lastSyncLabel(std::nullopt, now), QStringLiteral("Never synced"));
    }

    // Blank after trimming: nothing is submitted; flipping to sign-up keeps what was typed.
    void emailDialogForm()
    {
        QWidget parent;
        // 390 px is a phone-sized parent width.
        parent.resize(390, 700);
        parent.show();
        QList<AccountUi::EmailForm> submitted;
        bool closed = false;
        // The submit lambda writes to `submitted` by reference, so the list must outlive the
        // dialog's task.
        const auto submit = [&submitted](AccountUi::EmailForm form) { return accept(&submitted, std::move(form)); };
        // flagWhenDone sets `closed` once runSignIn finishes; `running` keeps the task alive until
        // then.
        auto running = flagWhenDone(EmailSignInDialog::runSignIn(&parent, submit), &closed);
        EmailSignInDialog *dialog = nullptr;
        // The dialog appears only after the event loop has run; the doubled parentheses mark the
        // assignment inside the condition as intended.
        QTRY_VERIFY((dialog = parent.findChild<EmailSignInDialog *>()));
        QCOMPARE(dialog->passwordField()->echoMode(), QLineEdit::Password);
        dialog->emailField()->setText(QStringLiteral("  a@example.test  "));
        // A password of spaces only is blank after trimming, so the click below must not submit
        // anything.
        dialog->passwordField()->setText(QStringLiteral("   "));
        dialog->confirmButton()->click();
        // Gives a wrongly started submit time to run, so the isEmpty check would catch it.
        QTest::qWait(50);
        QVERIFY(submitted.isEmpty());
        QVERIFY(dialog->isVisible());
        // Switching to sign-up renames the button but keeps the typed text untrimmed; trimming
        // happens only when the form is submitted.
        dialog->switchLink()->click();
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Create Account"));
        QCOMPARE(dialog->emailField()->text(), QStringLiteral("  a@example.test  "));
        dialog->passwordField()->setText(QStringLiteral(" pw-1 "));
        dialog->confirmButton()->click();
        QTRY_VERIFY(closed);
        QCOMPARE(submitted.size(), 1);
        // The submitted form carries the trimmed address and password, and signUp reflects the
        // mode at the time of the click.
        QCOMPARE(submitted[0].email, QStringLiteral("a@example.test"));
        QCOMPARE(submitted[0].password, QStringLiteral("pw-1"));
        QVERIFY(submitted[0].signUp);
    }

    // A reason that appears in the open dialog shows whole, every line of it, and the fields keep their
    // size with the typed address in them.
    void emailDialogErrorShowsWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        // Arabic adds a right-to-left layout, and German tends to have longer texts.
        for (const char *language : {"en", "de", "ar"}) {
            QTest::addRow("%s network", language) << language << "authErrorNetwork";
            QTest::addRow("%s wrong password", language) << language << "authErrorWrongCredentials";
        }
    }
    void emailDialogErrorShowsWhole()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        // Opens the dialog with a submit that always refuses with this key's text in this
        // language.
        DialogInLanguage open(language, key);
        const QString reason = AppTr::t(key);
        QPointer<EmailSignInDialog> dialog;
        QTRY_VERIFY((dialog = open.dialog()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QString address = QStringLiteral("a.rather.long.address@example.test");
        dialog->emailField()->setText(address);
        dialog->passwordField()->setText(QStringLiteral("pw-1"));
        // The field sizes before the error are the baseline that the error must not squeeze.
        const QSize email = dialog->emailField()->size();
        const QSize password = dialog->passwordField()->size();
        // The e-mail field starts at its natural height.
        QCOMPARE(email.height(), dialog->emailField()->sizeHint().height());

        // The click runs refuse, which returns the reason that the dialog puts into its error
        // label.
        dialog->confirmButton()->click();
        QLabel *error = dialog->errorLabel();
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), reason);
        // Once the layout has answered the new line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QStringList cut;
        // A height below heightForWidth means some wrapped lines are clipped off.
        if (error->height() < error->heightForWidth(error->width()))
            cut << QStringLiteral("reason %1 high, needs %2")
                       .arg(error->height())
                       .arg(error->heightForWidth(error->width()));
        // The label's rectangle, mapped into dialog coordinates, must lie inside the visible
        // panel.
        if (!dialog->panelRect().contains(QRect(error->mapTo(dialog, QPoint()), error->size())))
            cut << QStringLiteral("reason outside the panel");
        // The e-mail field may grow wider but must keep its height, while the password field must
        // keep its exact size.
        if (dialog->emailField()->height() != email.height() || dialog->emailField()->width() < email.width())
            cut << QStringLiteral("e-mail field %1x%2")
                       .arg(dialog->emailField()->width())
                       .arg(dialog->emailField()->height());
        if (dialog->passwordField()->size() != password)
            cut << QStringLiteral("password field %1x%2")
                       .arg(dialog->passwordField()->width())
                       .arg(dialog->passwordField()->height());
        // All failures are collected first, so one run reports every clipped part at once.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        QCOMPARE(dialog->emailField()->text(), address);
        // Rejecting lets runSignIn finish before `open` restores the language.
        dialog->reject();
    }

    // Every text of the e-mail dialog shows whole in both of its modes, in every language: switching to
    // sign-up renames the link and the button while the dialog is open, and the dialog widens for them.
    void emailDialogTextsShowWholeInBothModes_data()
    {
        QTest::addColumn<QString>("language");
        // One row per language the app supports, so a language added later is covered without
        // editing the test.
        for (const QString &code : AppLocaleNotifier::supportedCodes())
            QTest::addRow("%s", qPrintable(code)) << code;
    }
    void emailDialogTextsShowWholeInBothModes()
    {
        QFETCH(QString, language);
        DialogInLanguage open(language, QString());
        QPointer<EmailSignInDialog> dialog;
        QTRY_VERIFY((dialog = open.dialog()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Visiting sign-in, then sign-up, then sign-in again also checks that the texts restored
        // on the way back still fit.
        for (const bool signUp : {false, true, false}) {
            // The link is clicked only when the mode differs, which makes the first pass check the
            // dialog as it opened.
            if (dialog->signUp() != signUp)
                dialog->switchLink()->click();
            // Once the layout has answered the new texts.
            const auto cutShort = [&] {
                // textsCutShort lists texts that do not fit their widgets; buttons are also
                // checked for lying inside the panel.
                QStringList cut = textsCutShort(dialog);
                for (QPushButton *b : dialog->findChildren<QPushButton *>())
                    if (!dialog->panelRect().contains(QRect(b->mapTo(dialog, QPoint()), b->size())))
                        cut << b->text() + QStringLiteral(" outside the panel");
                return cut;
            };
            // QTRY_VERIFY2 polls until the layout settles; the failure message calls cutShort
            // again to report the final state.
            QTRY_VERIFY2(cutShort().isEmpty(),
                         qPrintable((signUp ? QStringLiteral("sign-up: ") : QStringLiteral("sign-in: "))
                                    + cutShort().join(QStringLiteral("; "))));
        }
        dialog->reject();
    }

    // A failed e-mail sign-in keeps the dialog open with the address typed and the reason in words;
    // the next try from the same dialog signs in and closes it.
    void failedEmailSignInKeepsTheDialog()
    {
        MemorySecureStoreGuard prefs;
        CloudAccountFixture account;
        // The fixture's identity service gets one account that the two tries below sign in to.
        account.identity.addAccount("a@example.test", "secret-A1", "uidA");
        LibraryFixture lib;
        AccountScreen screen(*lib.container);
        screen.resize(390, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        bool done = false;
        // Starts the controller's e-mail way directly, skipping the sheet; `done` marks the end of
        // the whole sign-in.
        auto signingIn = flagWhenDone(screen.controller().signIn(AccountUi::SignInWay::email), &done);
        QPointer<EmailSignInDialog> dialog;
        QTRY_VERIFY((dialog = screen.findChild<EmailSignInDialog *>()));
        QVERIFY(dialog->errorLabel()->isHidden());
        dialog->emailField()->setText(QStringLiteral("a@example.test"));
        // A wrong password for an existing account.
        dialog->passwordField()->setText(QStringLiteral("Hunter2-guess"));
        dialog->confirmButton()->click();
        QTRY_VERIFY(dialog->errorLabel()->isVisible());
        QCOMPARE(dialog->errorLabel()->text(), QStringLiteral("The e-mail address or password is incorrect."));
        // After the failure, the dialog is idle and ready for another try.
        QVERIFY(dialog->isVisible() && !dialog->isBusy() && dialog->confirmButton()->isEnabled());
        QCOMPARE(dialog->emailField()->text(), QStringLiteral("a@example.test"));
        // The failure is reported only inside the dialog: no snack bar appears and the sign-in
        // task is still running.
        QVERIFY(!SnackBar::current(&screen));
        QVERIFY(!done);

        dialog->passwordField()->setText(QStringLiteral("secret-A1"));
        // The second try with the correct password goes through the same dialog and the same task.
        dialog->confirmButton()->click();
        QTRY_VERIFY(done);
        QVERIFY(lib.container->read(isSignedInProvider).state());
        // The QPointer becomes null if the dialog was deleted, so both a deleted dialog and a
        // hidden one pass.
        QVERIFY(!dialog || !dialog->isVisible());
        QTest::qWait(300); // the sync that follows a sign-in runs on
    }

    // In a right-to-left language a label's text still starts at its leading edge, beside what it names
    // (the avatar, a usage row's dot), not at the far end of its box.
    void labelsStayBesideWhatTheyName_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        // English is the left-to-right control for the same two labels.
        for (const char *language : {"ar", "en"}) {
            QTest::addRow("%s account name", language) << language << "name";
            QTest::addRow("%s usage row", language) << language << "usageRow";
        }
    }
    void labelsStayBesideWhatTheyName()
    {
        QFETCH(QString, language);
        QFETCH(QString, label);
        MemorySecureStoreGuard prefs;
        LibraryFixture lib;
        runTask(lib.container->read(appLocaleProvider).set(language));
        const auto english = qScopeGuard([&] { runTask(lib.container->read(appLocaleProvider).set("en")); });
        AccountScreen screen(*lib.container);
        screen.resize(900, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Either the account name label, or the first QLabel inside the widget named usageRow.
        QLabel *l = label == QLatin1String("name")
            ? screen.accountTab()->nameLabel()
            : screen.accountTab()->findChild<QWidget *>(QStringLiteral("usageRow"))->findChild<QLabel *>();
        // Without 100 px of slack, text pushed to the far end would not move far enough to be
        // detected.
        QVERIFY(l && l->width() > l->sizeHint().width() + 100); // room to stray into
        const QImage shot = screen.grab().toImage();
        // Logical coordinates are scaled by the device pixel ratio to address pixels in the
        // grabbed image.
        const QRect box(l->mapTo(&screen, QPoint(0, 0)) * shot.devicePixelRatio(), l->size() * shot.devicePixelRatio());
        // The ground colour is sampled at the top of the label's box, in the middle, where no
        // glyph is expected.
        const QRgb ground = shot.pixel(box.center().x(), box.top()); // above the text
        // `ink` starts at the right edge and moves left with every pixel that differs from the
        // ground. It ends at the leftmost inked column, or stays at the right edge if nothing
        // differs.
        int ink = box.right();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x < ink; ++x)
                if (shot.pixel(x, y) != ground)
                    ink = x;
        // Text whose first ink lies within 6 px of the box's left side passes; text pushed across
        // the spare width, 100 px or more away, fails.
        QVERIFY2(ink - box.left() <= 6,
                 qPrintable(QStringLiteral("%1 starts %2 px into its box").arg(l->text()).arg(ink - box.left())));
    }

    // At the narrowest window the account and usage cards stay inside it in every language, signed out
    // (the long invitation to sign in) and signed in with a long address.
    void cardsFitTheNarrowestWindow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("signedIn");
        for (const QString &language : AppLocaleNotifier::supportedCodes()) {
            QTest::addRow("%s signed out", qPrintable(language)) << language << false;
            QTest::addRow("%s signed in", qPrintable(language)) << language << true;
        }
    }
    void cardsFitTheNarrowestWindow()
    {
        QFETCH(QString, language);
        QFETCH(bool, signedIn);
        MemorySecureStoreGuard prefs;
        LibraryFixture lib;
        runTask(lib.container->read(appLocaleProvider).set(language));
        const auto english = qScopeGuard([&] { runTask(lib.container->read(appLocaleProvider).set("en")); });
        // A long address tests how the signed-in card truncates or wraps it.
        if (signedIn)
            lib.container->read(authStateProvider)
                .setState(CloudUser{QStringLiteral("u1"),
                                    QStringLiteral("dana.longname-of-the-team@example-company.com"),
                                    QStringLiteral("Dana"), std::nullopt});
        AccountScreen screen(*lib.container);
        // 430 × 932 is the narrowest window size these cards must fit.
        screen.resize(430, 932);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // A short wait lets deferred layout run before the widgets are measured.
        QTest::qWait(20);
        // If a minimum size had widened the window, the edge check below would be measured against
        // the wrong width.
        QCOMPARE(screen.width(), 430);
        // widgetsPastRightEdge lists the widgets under the account tab that reach past the
        // screen's right edge.
        const QStringList outside = widgetsPastRightEdge(screen.accountTab(), &screen);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
    }

    // Google is offered only by a build that holds the deployment's OAuth client, Apple only where the
    // platform layer has its dialog: elsewhere they cannot work. Both sheets follow the same rule; the
    // cloud-AI sheet, left with neither, points to the e-mail sign-in of the More tab.
    void signInWaysOfferedOnlyWhereTheyWork_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<bool>("applePlatform");
        QTest::newRow("neither") << QString() << false;
        QTest::newRow("google only") << QStringLiteral("1234-abc.apps.googleusercontent.com") << false;
        QTest::newRow("apple only") << QString() << true;
        QTest::newRow("both") << QStringLiteral("1234-abc.apps.googleusercontent.com") << true;
    }
    void signInWaysOfferedOnlyWhereTheyWork()
    {
        QFETCH(QString, clientId);
        QFETCH(bool, applePlatform);
        // Deployment::reload reads the client ID from this environment variable. The guard clears
        // the variable and reloads, so later tests see no client.
        qputenv("NORVEL_GOOGLE_OAUTH_CLIENT_ID", clientId.toUtf8());
        Deployment::reload();
        const auto unset = qScopeGuard([] {
            qunsetenv("NORVEL_GOOGLE_OAUTH_CLIENT_ID");
            Deployment::reload();
        });
        MemorySecureStoreGuard prefs;
        LibraryFixture lib;
        if (applePlatform)
            lib.container->overrideWith(authServiceProvider, [](ProviderContainer &c) {
                return std::make_shared<AuthService>(c.read(cloudAuthProvider), nullptr,
                                                     std::make_shared<PlatformApple>());
            });
        AccountScreen screen(*lib.container);
        screen.resize(390, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // signIn() with no way given opens the choice sheet; `choosing` keeps that task alive
        // until the guest button ends it.
        auto choosing = screen.controller().signIn();
        SignInSheet *sheet = nullptr;
        // The sheet is a child of the screen's top-level window, so the search starts there.
        QTRY_VERIFY((sheet = screen.window()->findChild<SignInSheet *>()));
        QTRY_VERIFY(sheet->button(AccountUi::SignInWay::email)->isVisible());
        QCOMPARE(sheet->button(AccountUi::SignInWay::google)->isVisible(), !clientId.isEmpty());
        QCOMPARE(sheet->button(AccountUi::SignInWay::apple)->isVisible(), applePlatform);

        // Built directly with the same auth service, so it must follow the same rule as the sheet
        // above; it is deleted by hand before the screen goes.
        auto *cloudAi = new CloudAiSignInSheet(lib.container->read(authServiceProvider), false, &screen);
        cloudAi->show();
        QCOMPARE(cloudAi->googleButton()->isVisible(), !clientId.isEmpty());
        QCOMPARE(cloudAi->appleButton()->isVisible(), applePlatform);
        // With no way left there, it says where signing in works.
        QCOMPARE(cloudAi->emailHint()->isVisible(), clientId.isEmpty() && !applePlatform);
        delete cloudAi;
        // Choosing guest closes the sheet and lets the sign-in task finish, and runTask waits for
        // that to happen.
        sheet->guestButton()->click();
        runTask(std::move(choosing));
    }

    // The More tab's small print (section labels, version, the deletion link) reads at 4.5:1 or better on
    // the page it stands on, in both themes, built in either or switched to live.
    void smallPrintIsReadable_data()
    {
        QTest::addColumn<int>("builtIn");
        QTest::addColumn<int>("shownIn");
        QTest::addColumn<QString>("name");
        // The first mode is the one the screen is built in; the second is switched to live after
        // the screen is shown.
        const QList<std::pair<const char *, std::pair<ThemeMode, ThemeMode>>> themes{
            {"light", {ThemeMode::light, ThemeMode::light}},
            {"dark", {ThemeMode::dark, ThemeMode::dark}},
            {"light to dark", {ThemeMode::light, ThemeMode::dark}},
            {"dark to light", {ThemeMode::dark, ThemeMode::light}}};
        for (const auto &[label, modes] : themes)
            for (const char *name : {"settingsHeader", "supportHeader", "versionLabel", "accountDeletionLink"})
                QTest::addRow("%s, %s", label, name)
                    << int(modes.first) << int(modes.second) << QString::fromLatin1(name);
    }
    void smallPrintIsReadable()
    {
        QFETCH(int, builtIn);
        QFETCH(int, shownIn);
        QFETCH(QString, name);
        // Registered before the first mode change, so the light theme comes back even when the
        // test fails.
        const auto light = qScopeGuard([] { ThemeController::instance().setMode(ThemeMode::light); });
        ThemeController::instance().setMode(ThemeMode(builtIn));
        MemorySecureStoreGuard prefs;
        LibraryFixture lib;
        AccountScreen screen(*lib.container);
        // The palette of the theme in force is set the same way as on a live switch, so both paths
        // render alike.
        screen.setPalette(ThemeController::instance().current().palette());
        screen.resize(390, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The small print lives on the second segment.
        screen.selectTab(1);
        ThemeController::instance().setMode(ThemeMode(shownIn));
        screen.setPalette(ThemeController::instance().current().palette()); // as the main window does
        QWidget *w = screen.findChild<QWidget *>(name);
        QTRY_VERIFY(w && w->isVisible());
        // Every scroll area above the widget scrolls it into view; otherwise the grab could miss
        // it.
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p))
                area->ensureWidgetVisible(w);
        // A short wait for the repaint after scrolling and the theme switch.
        QTest::qWait(20);
        const QImage shot = screen.grab().toImage();
        // The ground: beside the text, at the widget's lower leading corner.
        const QColor ground = shot.pixelColor(w->mapTo(&screen, QPoint(0, w->height() - 1)) * shot.devicePixelRatio());
        // The ground must be the theme's page background; otherwise the ratio would be measured
        // against the wrong colour.
        QCOMPARE(ground.rgb(), colors().background.rgb());
        const QColor ink = inkOver(w, ground);
        const double ratio = contrastRatio(ink, ground);
        // 4.5:1 is the normal-text minimum the test holds to. The message prints both colours and
        // the ratio to two decimals.
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2: %3:1").arg(ink.name(), ground.name()).arg(ratio, 0, 'f', 2)));
    }

    // The screen: the empty library's meter, the card only while signed in, the segment kept.
    void screenFollowsTheAccount()
    {
        MemorySecureStoreGuard prefs;
        CloudAccountFixture account;
        account.identity.addAccount("a@example.test", "secret-A1", "uidA");
        LibraryFixture lib;
        AccountScreen screen(*lib.container);
        screen.resize(390, 800);
        screen.show();
        // A fresh screen opens on the first segment in its guest form.
        QCOMPARE(screen.selectedTab(), 0);
        QVERIFY(screen.accountTab()->signInButton()->isVisibleTo(&screen));
        QCOMPARE(screen.accountTab()->nameLabel()->text(), QStringLiteral("Guest User"));
        QVERIFY(!screen.accountTab()->signOutButton()->isVisibleTo(&screen));

        // Signing in goes straight through cloud auth, not the UI, so the screen must follow the
        // provider state by itself.
        runTask(lib.container->read(cloudAuthProvider).signInWithEmail("a@example.test", "secret-A1"));
        QTRY_VERIFY(screen.accountTab()->signOutButton()->isVisibleTo(&screen));
        const QString name = lib.container->read(userDisplayNameProvider).state();
        // An empty display name falls back to the User text.
        QCOMPARE(screen.accountTab()->nameLabel()->text(), name.isEmpty() ? QStringLiteral("User") : name);
        QCOMPARE(screen.accountTab()->emailLabel()->text(), QStringLiteral("a@example.test"));

        screen.tabButton(1)->click();
        QCOMPARE(screen.selectedTab(), 1);
        QVERIFY(screen.syncCard()->isVisibleTo(&screen));
        // The empty library's meter reads zero against the cap.
        QCOMPARE(screen.storageMeter()->sizeLabel()->text(), QStringLiteral("0 B / 20 MB"));
        // Hiding and showing the screen keeps the chosen segment.
        screen.hide();
        screen.show();
        QCOMPARE(screen.selectedTab(), 1);
        lib.container->read(cloudAuthProvider).signOut();
        // Signing out hides the sync card again without any action on the screen.
        QTRY_VERIFY(!screen.syncCard()->isVisibleTo(&screen));
    }

    // The sign-out question warns about live notes and about notes in the trash that are not in the
    // cloud, each with its own count, and about copies of damaged files kept aside; it shows no warning
    // when all are backed up and nothing was kept aside.
    void signOutWarnsAboutEachKindOfNoteAtRisk_data()
    {
        QTest::addColumn<int>("live");
        QTest::addColumn<int>("trashed");
        QTest::addColumn<bool>("keptAside");
        // With nothing at risk the warning is expected to be empty, or the label to be missing
        // altogether.
        QTest::newRow("none") << 0 << 0 << false;
        QTest::newRow("live only") << 2 << 0 << false;
        QTest::newRow("trash only") << 0 << 3 << false;
        QTest::newRow("both") << 2 << 3 << false;
        QTest::newRow("copies kept aside only") << 0 << 0 << true;
        QTest::newRow("all three") << 2 << 3 << true;
    }
    void signOutWarnsAboutEachKindOfNoteAtRisk()
    {
        QFETCH(int, live);
        QFETCH(int, trashed);
        QFETCH(bool, keptAside);
        MemorySecureStoreGuard prefs;
        CloudAccountFixture account;
        LibraryFixture lib;
        AccountScreen screen(*lib.container);
        screen.show();
        std::optional<bool> answer;
        // The coroutine lambda has no captures and takes its inputs as parameters, because
        // captured values are not kept in the coroutine frame. `asking` holds the task until the
        // answer is written.
        auto asking = [](AccountScreen *s, int l, int t, bool k, std::optional<bool> *out) -> QCoro::Task<void> {
            *out = co_await s->confirmSignOut(l, t, k);
        }(&screen, live, trashed, keptAside, &answer);
        ThemedDialog *dialog = nullptr;
        // The dialog is found by object name once the coroutine has opened it.
        QTRY_VERIFY((dialog = screen.findChild<ThemedDialog *>(QStringLiteral("signOutDialog"))));
        QStringList expected;
        // The expected lines come in a fixed order: live notes, then trash, then copies kept
        // aside, joined by newlines.
        if (live > 0)
            expected << AppTr::t(QStringLiteral("signOutUnsyncedWarning"), {{"count", QString::number(live)}});
        if (trashed > 0)
            expected << AppTr::t(QStringLiteral("signOutTrashUnsyncedWarning"), {{"count", QString::number(trashed)}});
        if (keptAside)
            expected << QStringLiteral("Copies of a damaged notes or reminders file were kept aside on this device. "
                                       "Signing out will erase them too.");
        const QLabel *warning = dialog->findChild<QLabel *>(QStringLiteral("atRiskWarning"));
        QCOMPARE(warning ? warning->text() : QString(), expected.join(QLatin1Char('\n')));
        // Cancel is matched by its translated text; cancelling must answer false, meaning do not
        // sign out.
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->text() == AppTr::t(QStringLiteral("cancel")))
                button->click();
        QTRY_COMPARE(answer, std::optional<bool>(false));
    }

    // Asked whether notes of an account in doubt are theirs, the user reads the count, the titles and the
    // copies kept aside, and keeps them as theirs, erases them, or says they are not theirs; closing the
    // question claims nothing and erases nothing.
    void theUnclaimedNotesQuestionTakesNothingUnlessAnswered_data()
    {
        // An empty key means the dialog is closed rather than answered.
        QTest::addColumn<QString>("choice"); // the button's key; empty: the question is closed
        QTest::addColumn<int>("claim");
        QTest::newRow("mine") << "accountUnclaimedKeep" << int(AccountChangeUi::Claim::mine);
        QTest::newRow("not mine") << "accountUnclaimedNotMine" << int(AccountChangeUi::Claim::notMine);
        QTest::newRow("erase") << "accountChangeErase" << int(AccountChangeUi::Claim::erase);
        // Closing counts as notMine, which claims nothing and erases nothing.
        QTest::newRow("closed") << "" << int(AccountChangeUi::Claim::notMine);
    }
    void theUnclaimedNotesQuestionTakesNothingUnlessAnswered()
    {
        QFETCH(QString, choice);
        QFETCH(int, claim);
        MemorySecureStoreGuard prefs;
        CloudAccountFixture account;
        LibraryFixture lib;
        AccountScreen screen(*lib.container);
        screen.show();
        std::optional<AccountChangeUi::Claim> answer;
        // 2 live notes plus 1 trashed note make the count of 3 shown in the warning.
        AccountChangeUi::AtRisk atRisk{.notes = 2, .trashed = 1, .keptAside = true, .titles = {}};
        // The empty middle title must be shown as the untitled-meeting text.
        atRisk.titles = QStringList{"Standup", "", "Old"};
        auto asking = [](AccountScreen *s, AccountChangeUi::AtRisk a,
                         std::optional<AccountChangeUi::Claim> *out) -> QCoro::Task<void> {
            *out = co_await s->claimNotes(std::move(a));
        }(&screen, atRisk, &answer);
        ThemedDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = screen.findChild<ThemedDialog *>(QStringLiteral("unclaimedNotesDialog"))));
        // The expected text is the count line, the kept-aside line, then one bullet per title,
        // each wrapped in bidiIsolate so right-to-left text cannot reorder it.
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("atRiskWarning"))->text(),
                 QStringList({AppTr::t(QStringLiteral("accountUnclaimedWarning"), {{"count", "3"}}),
                              AppTr::t(QStringLiteral("accountChangeKeptAsideWarning")),
                              QStringLiteral("• ") + bidiIsolate("Standup"),
                              QStringLiteral("• ") + bidiIsolate(AppTr::t(QStringLiteral("untitledMeeting"))),
                              QStringLiteral("• ") + bidiIsolate("Old")})
                     .join(QLatin1Char('\n')));
        if (choice.isEmpty()) {
            // Rejecting is the path taken when the user closes the question.
            dialog->reject();
        } else {
            // The chosen button is found by its translated label.
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == AppTr::t(choice))
                    button->click();
        }
        QTRY_COMPARE(answer, std::optional<AccountChangeUi::Claim>(AccountChangeUi::Claim(claim)));
    }

    // A's session ends outside this screen and B signs in while notes of A are not in the cloud: live, or in
    // the trash (trashed before they were uploaded, or deleted from the cloud too). The screen asks before
    // anything is erased, naming each kind with its count as the sign-out does. Keeping signs B out and
    // erases nothing, and A, signing in again, backs the live note up; erasing goes on for B.
    void anotherAccountAsksBeforeErasingNotesNotInTheCloud_data()
    {
        QTest::addColumn<bool>("erase");
        QTest::addColumn<bool>("liveOnlyHere");
        QTest::addColumn<bool>("trashedOnlyHere");
        QTest::newRow("keep the notes") << false << true << false;
        QTest::newRow("erase them") << true << true << false;
        QTest::newRow("keep the trashed notes") << false << false << true;
        QTest::newRow("erase live and trashed notes") << true << true << true;
    }
    void anotherAccountAsksBeforeErasingNotesNotInTheCloud()
    {
        QFETCH(bool, erase);
        QFETCH(bool, liveOnlyHere);
        QFETCH(bool, trashedOnlyHere);
        // `emu` is the emulator handle that the rest of this test uses.
        REQUIRE_CLOUD_EMULATORS(emu);
        MemorySecureStoreGuard prefs;
        CloudAccountFixture account;
        // A new project per run keeps this test's cloud data apart from other runs.
        const QString project = emu->newProject();
        emu->pointDeploymentAt(project);
        // Two emulator users, A and B, for the change of account.
        const EmulatorUser a = emu->signUp(QStringLiteral("a"));
        const EmulatorUser b = emu->signUp(QStringLiteral("b"));
        LibraryFixture lib;
        ProviderContainer &c = *lib.container;
        // The version service gets fixed package information for this run.
        c.read(appVersionServiceProvider).setPackageInfoReaderForTesting([] {
            return AppVersionService::PackageInfo{QStringLiteral("1.0.2"), QStringLiteral("5")};
        });
        AccountScreen screen(c);
        CloudAuth &auth = c.read(cloudAuthProvider);
        CrossAccountWipeGuard &guard = c.read(crossAccountWipeGuardProvider);
        SyncCoordinator &coordinator = c.read(syncCoordinatorProvider);
        // The notes store must be ready before signing in.
        runTask(lib.notes().ready());
        runTask(auth.signInWithEmail(a.email, a.password));
        // The wipe guard must accept A as the account owning this device's notes.
        QVERIFY(runTask(guard.readyFor(a.uid)));
        const QString inCloud = *runTask(lib.notes().createNote(MeetingNote({.transcript = "in the cloud"})))->id();
        const QString deleted = *runTask(lib.notes().createNote(MeetingNote({.transcript = "deleted"})))->id();
        // This first sync puts both notes into A's cloud.
        QVERIFY(runTask(coordinator.sync()).ok);
        QStringList onDevice{inCloud, deleted};
        if (trashedOnlyHere) {
            // With the flag true, the note goes to the trash and is removed from the cloud as well
            // (expected below no longer lists it in A's cloud).
            runTask(lib.notes().deleteNote(deleted, true));
            const QString trashed = *runTask(lib.notes().createNote(MeetingNote({.transcript = "trashed"})))->id();
            // With the flag false, a note that was never uploaded is trashed; both trashed notes
            // still count toward trashedAtRisk = 2.
            runTask(lib.notes().deleteNote(trashed, false));
            onDevice << trashed;
        }
        QString onlyHere;
        if (liveOnlyHere) {
            // A live note created after the sync exists only on this device.
            onlyHere = *runTask(lib.notes().createNote(MeetingNote({.transcript = "only here"})))->id();
            onDevice << onlyHere;
        }
        // Waits for pending writes so that the repository lists and counts see every change.
        runTask(lib.repo().pendingSave());
        const int atRisk = screen.controller().notesAtRisk();
        const int trashedAtRisk = screen.controller().trashedAtRisk();
        // Only the note created after the sync counts as live and at risk.
        QCOMPARE(atRisk, liveOnlyHere ? 1 : 0);
        QCOMPARE(trashedAtRisk, trashedOnlyHere ? 2 : 0);
        // Live and trashed ids together, sorted, so they can be compared with onDevice regardless
        // of order.
        const auto notesHere = [&] {
            QStringList ids;
            for (const MeetingNote &n : lib.repo().listAll() + lib.repo().listDeleted())
                ids << *n.id();
            ids.sort();
            return ids;
        };
        onDevice.sort();
        QCOMPARE(notesHere(), onDevice);

        // Disabling A and forcing a token refresh ends A's session from outside the screen. The
        // refresh's exception is expected and swallowed.
        emu->setDisabled(a.uid, true);
        try {
            runTask(auth.idToken(true));
        } catch (const AuthException &) { }
        QVERIFY(!auth.currentUser());
        // B signing in on a device holding A's unsynced notes makes the screen ask before anything
        // is erased.
        runTask(auth.signInWithEmail(b.email, b.password));
        ThemedDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = screen.findChild<ThemedDialog *>(QStringLiteral("accountChangeDialog"))));
        QStringList warnings;
        if (atRisk > 0)
            warnings << AppTr::t(QStringLiteral("accountChangeUnsyncedWarning"), {{"count", QString::number(atRisk)}});
        if (trashedAtRisk > 0)
            warnings << AppTr::t(QStringLiteral("accountChangeTrashUnsyncedWarning"),
                                 {{"count", QString::number(trashedAtRisk)}});
        // Then the notes by title, live first.
        const auto line = [](const MeetingNote &n) {
            return QStringLiteral("• ") + bidiIsolate(n.title().value_or(AppTr::t(QStringLiteral("untitledMeeting"))));
        };
        if (liveOnlyHere)
            warnings << line(*lib.repo().getById(onlyHere));
        // Every trashed note gets a bullet after the live one, but only in rows that trashed notes
        // here.
        for (const MeetingNote &n : lib.repo().listDeleted())
            if (trashedOnlyHere)
                warnings << line(n);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("atRiskWarning"))->text(),
                 warnings.join(QLatin1Char('\n')));
        QCOMPARE(notesHere(), onDevice); // nothing erased while the question is open
        // The guard stays unsettled until the user answers.
        QVERIFY(!guard.isSettled());
        const QString choice
            = AppTr::t(erase ? QStringLiteral("accountChangeErase") : QStringLiteral("accountChangeKeep"));
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->text() == choice)
                button->click();

        if (erase) {
            // Erasing settles the guard on B and clears every local note.
            QTRY_COMPARE(guard.settledUid(), std::optional<QString>(b.uid));
            QVERIFY(notesHere().isEmpty());
            // The later sync runs as B. A's cloud keeps its notes unless the deleted one was
            // removed there, so erasing touches only this device.
            QVERIFY(runTask(coordinator.sync()).ok);
            QStringList inACloud = emu->idsIn(project, "users/" + a.uid + "/notes");
            inACloud.sort();
            QStringList expected{inCloud};
            if (!trashedOnlyHere)
                expected << deleted;
            expected.sort();
            QCOMPARE(inACloud, expected);
        } else {
            // Keeping signs B out, settles the guard, leaves every note in place, and still
            // records A as the last signed-in account.
            QTRY_VERIFY(!auth.currentUser());
            QTRY_VERIFY(guard.isSettled());
            QCOMPARE(notesHere(), onDevice);
            QCOMPARE(runTask(secureStorage().read(PrefKeys::lastSignedInUid)), a.uid);
            // The way back: A signs in again and the live note reaches A's cloud.
            emu->setDisabled(a.uid, false);
            runTask(auth.signInWithEmail(a.email, a.password));
            QVERIFY(runTask(coordinator.sync()).ok);
            const QStringList ids = emu->idsIn(project, "users/" + a.uid + "/notes");
            QVERIFY(ids.contains(inCloud));
            QCOMPARE(ids.contains(onlyHere), liveOnlyHere);
        }
        // In both branches nothing of A's reaches B's cloud.
        QVERIFY(emu->idsIn(project, "users/" + b.uid + "/notes").isEmpty());
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(AccountScreenTest)
#include "account_screen_test.moc"
