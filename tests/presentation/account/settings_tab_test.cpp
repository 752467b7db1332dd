/*
 * Widget tests of SettingsTab placed in a sheet window as the root page of a PageNavigator. The
 * tests click rows, pick sheet options, and drive the API key dialog, the guide and the FAQ sheet.
 * They then check row values, store entries, sheet extents and layout. init() builds the window
 * and waits until the tab is visible and the API key has loaded. cleanup() sets the locale back to
 * "en" before the window is torn down. The helpers find rows by object name and wait up to three
 * seconds for a visible child widget of a given type.
 */
#include "cloud_account_fixture.h"
#include "config/app_locale_provider.h"
#include "config/auth_providers.h"
#include "config/gemini_api_key_notifier.h"
#include "config/summary_language_notifier.h"
#include "config/sync_providers.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "painted_text.h"
#include "presentation/account/api_key_dialog.h"
#include "presentation/account/api_key_guide_sheet.h"
#include "presentation/account/faq_item.h"
#include "presentation/account/help_faq_sheet.h"
#include "presentation/account/settings_tab.h"
#include "presentation/account/settings_tile.h"
#include "presentation/shared/kit/picker_option_row.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/pickers/summary_language_picker_sheet.h"
#include "presentation/shared/shell/page_navigator.h"
#include "sheet_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QtTest>

#include <limits>

using namespace norvel;
using namespace norvel::test;

// m_window, m_c and m_store, used below but not declared here, come from SheetFixture.
class SettingsTabTest : public QObject, public SheetFixture
{
    Q_OBJECT

    SettingsTab *m_tab = nullptr;
    // The tab is the navigator's root page; depth() counts the pages pushed above it.
    PageNavigator *m_nav = nullptr;

    SettingsTile *row(const char *name) const { return m_tab->row(QString::fromLatin1(name)); }
    QString value(const char *name) const { return row(name)->value().value_or(QStringLiteral("<none>")); }

    // Polls up to 3000 ms for the first child of type W that is visible, and returns nullptr on
    // timeout so callers can QVERIFY the result.
    template<class W>
    W *waitFor()
    {
        W *w = nullptr;
        const bool found = QTest::qWaitFor([&] { return (w = m_window->findChild<W *>()) && w->isVisible(); }, 3000);
        return found ? w : nullptr;
    }

    void clickRow(const char *name) { QTest::mouseClick(row(name), Qt::LeftButton); }

private Q_SLOTS:
    void init()
    {
        // QVERIFY stops init, and so the test, if the sheet window cannot be set up.
        QVERIFY(setUpSheetWindow(844));
        // Zero margins let the navigator fill the whole window.
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_tab = new SettingsTab(*m_c);
        m_nav = new PageNavigator(m_tab, m_window.get());
        layout->addWidget(m_nav);
        QTRY_VERIFY(m_tab->isVisible());
        QTRY_VERIFY(m_c->read(geminiApiKeyProvider).isResolved());
    }
    void cleanup()
    {
        // Undoes any locale change made by the language row before the window goes.
        m_c->read(appLocaleProvider).setState(QStringLiteral("en"));
        tearDownSheetWindow();
    }

    void choosingInEachSheetStoresAndTheRowFollows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // "" = no stored value
        QTest::addColumn<QString>("shown");
        QTest::newRow("language") << "languageRow"
                                  << "fr" << PrefKeys::appUiLanguage << "fr" << QString::fromUtf8("Français");
        QTest::newRow("auto-stop") << "autoStopRow"
                                   << "3600" << PrefKeys::autoStopSeconds << "3600"
                                   << "1 hour";
        QTest::newRow("summary") << "summaryLanguageRow"
                                 << "German" << PrefKeys::summaryLanguage << "German"
                                 << "German";
        // Choosing "sameAsRecording" removes the stored summary language instead of writing a
        // value.
        QTest::newRow("same as recording") << "summaryLanguageRow"
                                           << "sameAsRecording" << PrefKeys::summaryLanguage << ""
                                           << "Same as recording";
        QTest::newRow("theme") << "themeRow"
                               << "dark" << PrefKeys::themeMode << "dark"
                               << "Dark";
    }

    void choosingInEachSheetStoresAndTheRowFollows()
    {
        QFETCH(QString, row);
        QFETCH(QString, option);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // Stores "Japanese" first, so picking "same as recording" is a real change that has to
        // remove the key.
        runTask(m_c->read(summaryLanguageProvider).set(QStringLiteral("Japanese")));
        QTest::mouseClick(m_tab->row(row), Qt::LeftButton);
        PickerOptionRow *choice = nullptr;
        // Each picker option is found by an object name equal to its option id.
        QTRY_VERIFY((choice = m_window->findChild<PickerOptionRow *>(option)) && choice->isVisible());
        QTest::mouseClick(choice, Qt::LeftButton);
        QTRY_COMPARE(m_tab->row(row)->value().value_or(QString()), shown);
        // A choice also closes the sheet.
        QTRY_VERIFY(!openSheet());
        if (stored.isEmpty())
            QVERIFY(!m_store->store->entries.contains(key));
        else
            QCOMPARE(m_store->store->entries.value(key), stored);
    }

    // A row's title and value each read in their own direction: in Arabic "5 دقائق" keeps its number
    // first (at its right), a title keeps a Latin word where it stands.
    void rowTextsReadInTheirOwnDirection_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("value");
        QTest::newRow("value") << QString() << QStringLiteral("5 دقائق");
        QTest::newRow("title") << QStringLiteral("مفتاح Gemini API") << QString();
    }
    void rowTextsReadInTheirOwnDirection()
    {
        QFETCH(QString, title);
        QFETCH(QString, value);
        // A standalone tile, outside the tab, so only its own text layout is measured.
        SettingsTile tile(QStringLiteral("timer"));
        tile.setTitle(title);
        if (!value.isEmpty())
            tile.setValue(value);
        tile.resize(400, tile.sizeHint().height());
        // One of title and value is always empty in these rows, so shown is the single non-empty
        // text, which must read back as one line in its own order.
        const QString shown = title + value;
        QCOMPARE(linesAsRead(&tile, {shown}), QStringList{shown});
    }

    void summarySheetOffersSameAsRecordingAndTwentyLanguages()
    {
        clickRow("summaryLanguageRow");
        auto *sheet = waitFor<SummaryLanguagePickerSheet>();
        QVERIFY(sheet);
        // 21 rows: "Same as recording" followed by twenty languages.
        QCOMPARE(sheet->rows().size(), 21);
        QCOMPARE(sheet->rows().first()->text(), QStringLiteral("Same as recording"));
        // With no summary language stored, "Same as recording" is the current choice.
        QVERIFY(sheet->rows().first()->isCurrent());
        for (auto *r : sheet->rows())
            QVERIFY(r->text() != QStringLiteral("Auto-detect"));
    }

    void signedOutHasNoCloudSyncRow()
    {
        // While signed out, both the sync row and the card given to setSyncCard stay hidden.
        QVERIFY(!row("cloudSyncRow")->isVisible());
        auto *card = new QLabel(QStringLiteral("card"));
        m_tab->setSyncCard(card);
        QVERIFY(!card->isVisible());
        CloudAccountFixture account;
        // The session expiry is set to the largest qint64, so the session stays valid for the
        // whole test.
        m_c->read(cloudAuthProvider)
            .setSession(CloudUser{QStringLiteral("u1"), {}, {}, {}}, account.cloud.idTokenFor(QStringLiteral("u1")), {},
                        std::numeric_limits<qint64>::max());
        QTRY_VERIFY(row("cloudSyncRow")->isVisible());
        QVERIFY(card->isVisible());
        // After sign-in, the sync row appears and reads Off.
        QCOMPARE(value("cloudSyncRow"), QStringLiteral("Off"));
    }

    // The field hides the key, refuses copy and drag and says the text is sensitive; Save trims.
    void apiKeyDialogKeepsTheKeyHidden()
    {
        clickRow("apiKeyRow");
        auto *dialog = waitFor<ApiKeyDialog>();
        QVERIFY(dialog);
        QLineEdit *field = dialog->field();
        // With no stored key, the field starts empty and no Remove button exists.
        QCOMPARE(field->text(), QString());
        QVERIFY(!dialog->removeButton());
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field), 0x2022);
        // Masks with the three hints, so the field may carry others, but all three must be set.
        const auto hints = Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText;
        QCOMPARE(field->inputMethodHints() & hints, hints);
        QCOMPARE(field->contextMenuPolicy(), Qt::NoContextMenu);
        QVERIFY(!field->dragEnabled());
        QCOMPARE(field->placeholderText(), QStringLiteral("AIza..."));

        field->setText(QStringLiteral("  AIzaTEST123  "));
        // Copy and Cut on a fully selected field must leave the clipboard at "before" and the text
        // unchanged.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        field->selectAll();
        QTest::keySequence(field, QKeySequence::Copy);
        QTest::keySequence(field, QKeySequence::Cut);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(field->text(), QStringLiteral("  AIzaTEST123  "));
        // No label anywhere in the window may show the typed key.
        for (auto *label : m_window->findChildren<QLabel *>())
            QVERIFY(!label->text().contains(QStringLiteral("AIzaTEST123")));

        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(value("apiKeyRow"), QStringLiteral("Set"));
        QCOMPARE(m_store->store->entries.value(PrefKeys::geminiApiKey), QStringLiteral("AIzaTEST123"));
        // The dialog is deleted after Save, not just hidden.
        QTRY_VERIFY(!m_window->findChild<ApiKeyDialog *>());

        clickRow("apiKeyRow");
        dialog = waitFor<ApiKeyDialog>();
        QVERIFY(dialog);
        // Once a key is stored, reopening offers Remove, which clears the row and the store entry.
        QVERIFY(dialog->removeButton());
        QTest::mouseClick(dialog->removeButton(), Qt::LeftButton);
        QTRY_COMPARE(value("apiKeyRow"), QStringLiteral("Not set"));
        QVERIFY(!m_store->store->entries.contains(PrefKeys::geminiApiKey));
    }

    // The dialog and the guide are never shown together.
    void guideAndDialogReplaceEachOther()
    {
        clickRow("apiKeyRow");
        auto *dialog = waitFor<ApiKeyDialog>();
        QVERIFY(dialog);
        // Typed text lets the test check below that a dialog reopened from the guide starts empty.
        QTest::keyClicks(dialog->field(), QStringLiteral("typed"));
        QTest::mouseClick(dialog->guideButton(), Qt::LeftButton);
        auto *guide = waitFor<ApiKeyGuideSheet>();
        QVERIFY(guide);
        // The guide opens at 0.75; dragging up by the full window height settles it at 0.9.
        QCOMPARE(BottomSheet::of(guide)->extent(), 0.75);
        dragSheetPanel(BottomSheet::of(guide), -m_window->height());
        QCOMPARE(BottomSheet::of(guide)->extent(), 0.9);
        // While the guide shows, the dialog is either gone or hidden.
        QVERIFY(!m_window->findChild<ApiKeyDialog *>() || !m_window->findChild<ApiKeyDialog *>()->isVisible());
        QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("guideStep6")));
        // The guide's set-up button closes the guide and opens a fresh dialog; its Cancel stores
        // nothing.
        QTest::mouseClick(guide->setUpButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<ApiKeyGuideSheet *>());
        dialog = waitFor<ApiKeyDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->text(), QString()); // the typed text was discarded
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<ApiKeyDialog *>());
        QVERIFY(!m_store->store->entries.contains(PrefKeys::geminiApiKey));
    }

    void faqItemsOpenOnTheirOwnAndTheKeyCardLeadsToTheGuide()
    {
        clickRow("helpFaqRow");
        auto *faq = waitFor<HelpFaqSheet>();
        QVERIFY(faq);
        // Nine items; the last one is the contact item, and its answer carries the support
        // address.
        QCOMPARE(faq->items().size(), 9);
        FaqItem *first = faq->items()[0];
        FaqItem *contact = faq->items().last();
        QVERIFY(contact->answerLabel()->text().contains(QStringLiteral("support@norvelo.app")));
        // Items expand on their own: opening one leaves the others closed, opening a second keeps
        // the first open, and closing the first leaves the second open.
        QTest::mouseClick(first->header(), Qt::LeftButton);
        QVERIFY(first->isExpanded() && first->answerLabel()->isVisible());
        for (auto *item : faq->items().mid(1))
            QVERIFY(!item->isExpanded());
        QTest::mouseClick(contact->header(), Qt::LeftButton);
        QVERIFY(first->isExpanded() && contact->isExpanded());
        QTest::mouseClick(first->header(), Qt::LeftButton);
        QVERIFY(!first->isExpanded() && contact->isExpanded());

        // Opens at 0.75; a drag down by 40% of the window height settles at 0.4 without closing,
        // and a full-height drag up reaches 0.92.
        QCOMPARE(BottomSheet::of(faq)->extent(), 0.75);
        dragSheetPanel(BottomSheet::of(faq),
                       m_window->height() * 40 / 100); // past the smallest extent, not far enough to close
        QCOMPARE(BottomSheet::of(faq)->extent(), 0.4);
        QVERIFY(!BottomSheet::of(faq)->isClosing());
        dragSheetPanel(BottomSheet::of(faq), -m_window->height());
        QCOMPARE(BottomSheet::of(faq)->extent(), 0.92);
        // The key card closes the FAQ and opens the guide.
        QTest::mouseClick(faq->keyCard(), Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<HelpFaqSheet *>());
        QVERIFY(waitFor<ApiKeyGuideSheet>());
    }

    // Each question's icon centres on its first line, and every one-line question has the same height.
    void faqRowsLineUpTheirIcons()
    {
        clickRow("helpFaqRow");
        auto *faq = waitFor<HelpFaqSheet>();
        QVERIFY(faq);
        // Gives the sheet's layout time to settle before positions are measured.
        QTest::qWait(50);
        QSet<int> oneLineHeights;
        for (FaqItem *item : faq->items()) {
            QLabel *q = item->questionLabel();
            // At a very wide width the question does not wrap, so this height is one line.
            const int line = q->heightForWidth(QWIDGETSIZE_MAX / 2);
            // Takes the top of the wrapped text as centred in the label, so it sits half the spare
            // height below the label's top.
            const int textTop = q->mapTo(item, QPoint(0, 0)).y() + (q->height() - q->heightForWidth(q->width())) / 2;
            const int iconCentre = item->iconLabel()->mapTo(item, item->iconLabel()->rect().center()).y();
            // The icon's centre must lie within 2 px of the middle of the first line.
            QVERIFY2(qAbs(iconCentre - (textTop + line / 2)) <= 2,
                     qPrintable(QStringLiteral("%1: icon at %2, line at %3")
                                    .arg(q->text())
                                    .arg(iconCentre)
                                    .arg(textTop + line / 2)));
            QVERIFY2(q->height() >= q->heightForWidth(q->width()),
                     qPrintable(QStringLiteral("%1: %2 of %3 px")
                                    .arg(q->text())
                                    .arg(q->height())
                                    .arg(q->heightForWidth(q->width())))); // nothing cut
            // A question counts as one line when its wrapped height is under two line heights; the
            // set of their header heights must hold exactly one value.
            if (q->heightForWidth(q->width()) < 2 * line)
                oneLineHeights << item->header()->height();
        }
        QVERIFY(!oneLineHeights.isEmpty());
        QCOMPARE(oneLineHeights.size(), 1);
    }

    void reportSignedOutShowsTheSignInDialog()
    {
        int accountTabs = 0;
        // Counts calls of the callback that switches to the account tab.
        m_tab->setShowAccountTab([&accountTabs] { ++accountTabs; });
        clickRow("reportProblemRow");
        ThemedDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->findChild<ThemedDialog *>(QStringLiteral("SignInToReportDialog")))
                    && dialog->isVisible());
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Sign in to send feedback"));
        QPushButton *signIn = nullptr;
        // Finds the button by its text, so the last match named "Sign In" is clicked.
        for (auto *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Sign In"))
                signIn = b;
        QVERIFY(signIn);
        QTest::mouseClick(signIn, Qt::LeftButton);
        QTRY_COMPARE(accountTabs, 1);
    }

    void replayTutorialReturnsToTheFirstPage()
    {
        // Pushes one page above the tab, so the replay must pop back to depth 0.
        m_nav->push(new QLabel(QStringLiteral("page")));
        QCOMPARE(m_nav->depth(), 1);
        // Invokes the row's "click" method through the meta-object.
        QMetaObject::invokeMethod(row("replayTutorialRow"), "click");
        QTRY_COMPARE(m_nav->depth(), 0);
    }

    void notificationsRowOpensThePage()
    {
        int opened = 0;
        m_tab->setOpenNotifications([&opened] { ++opened; });
        clickRow("notificationsRow");
        // The callback runs synchronously on click, and this row shows no value at all.
        QCOMPARE(opened, 1);
        QCOMPARE(row("notificationsRow")->value(), std::nullopt);
        QCOMPARE(value("modelsRow"), QStringLiteral("Manage"));
    }
};

QTEST_MAIN(SettingsTabTest)
#include "settings_tab_test.moc"
