/*
 * Tests the small setting pickers for theme, app language, auto-stop limit and summary language,
 * plus the logo text. Each picker opens with a SettingBinding built over the container: its
 * current value marks a row, and its store writes the chosen value. flagWhenDone sets a flag when
 * a picker's task ends. marked collects the object names of rows flagged current, so a marked
 * choice is compared by name. Some tests change the global theme or the locale and set them back
 * at the end, because both outlive a single test.
 */
#include "config/app_locale_provider.h"
#include "config/auto_stop_notifier.h"
#include "config/setting_bindings.h"
#include "config/theme_mode_notifier.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "core/utils/preference_keys.h"
#include "core/utils/unawaited.h"
#include "coro_test.h"
#include "memory_secure_store.h"
#include "painted_text.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/picker_option_row.h"
#include "presentation/shared/kit/quobrin_text.h"
#include "presentation/shared/kit/sheet_shell.h"
#include "presentation/shared/pickers/auto_stop_picker_sheet.h"
#include "presentation/shared/pickers/language_picker_sheet.h"
#include "presentation/shared/pickers/quick_pickers.h"
#include "presentation/shared/pickers/summary_language_picker_sheet.h"
#include "presentation/shared/pickers/theme_picker_sheet.h"
#include "sheet_fixture.h"

#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Works for any sheet whose rows expose isCurrent and an object name; an empty list means no row
// matches the current value.
template<class Sheet>
QStringList marked(const Sheet *sheet)
{
    QStringList out;
    for (auto *row : sheet->rows()) {
        if (row->isCurrent())
            out << row->objectName();
    }
    return out;
}

// An already-finished write, used by a binding that stores nothing anywhere.
QCoro::Task<void> noWrite()
{
    co_return;
}

} // namespace

class QuickPickersTest : public QObject, public SheetFixture
{
    Q_OBJECT

private Q_SLOTS:
    // 844 is the window height from which the theme sheet's 0.55 height cap is computed.
    void init() { QVERIFY(setUpSheetWindow(844)); }
    void cleanup() { tearDownSheetWindow(); }

    void themeSheetMarksCurrentStoresChoiceAndCloses()
    {
        m_store->store->entries.insert(PrefKeys::themeMode, "light");
        bool done = false;
        auto task = flagWhenDone(showThemePicker(m_window.get(), themeModeBinding(*m_c)), &done);
        auto *sheet = m_window->findChild<ThemePickerSheet *>();
        QVERIFY(sheet);
        // The wait is needed because the stored "light" is marked only after the notifier has read
        // it.
        QTRY_COMPARE(marked(sheet), QStringList{"light"});
        QCOMPARE(sheet->title(), QStringLiteral("Theme"));
        // The sheet may take at most 55% of the window: 844 * 0.55 = 464.2, so 464 pixels.
        QVERIFY(sheet->height() <= int(844 * 0.55));
        QTest::mouseClick(sheet->findChild<PickerOptionRow *>("dark"), Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(m_c->read(themeModeProvider).state(), ThemeMode::dark);
        QCOMPARE(m_store->store->entries.value(PrefKeys::themeMode), QStringLiteral("dark"));
        QTRY_VERIFY(!openSheet());
    }

    void choosingTheCurrentValueStoresItAgain()
    {
        bool done = false;
        auto task = flagWhenDone(showThemePicker(m_window.get(), themeModeBinding(*m_c)), &done);
        auto *sheet = m_window->findChild<ThemePickerSheet *>();
        QCOMPARE(marked(sheet), QStringList{"system"});
        // The key is absent, so "system" is marked by default; tapping it still writes the value
        // explicitly.
        QVERIFY(!m_store->store->entries.contains(PrefKeys::themeMode));
        QTest::mouseClick(sheet->findChild<PickerOptionRow *>("system"), Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(m_store->store->entries.value(PrefKeys::themeMode), QStringLiteral("system"));
    }

    void languageSheetStoresBeforeClosingAndScrolls()
    {
        // A 600-pixel window caps the sheet at 420 pixels, too short for 20 rows, so the list must
        // scroll.
        m_window->resize(390, 600);
        bool done = false;
        auto task = flagWhenDone(showLanguagePicker(m_window.get(), appLocaleBinding(*m_c)), &done);
        auto *sheet = m_window->findChild<LanguagePickerSheet *>();
        QVERIFY(sheet);
        QCOMPARE(sheet->rows().size(), 20);
        QVERIFY(sheet->height() <= int(600 * 0.7));
        auto *scroll = qobject_cast<QScrollArea *>(sheet->body());
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The marked row is whatever locale the notifier currently holds.
        QCOMPARE(marked(sheet), QStringList{m_c->read(appLocaleProvider).state()});

        auto *row = sheet->findChild<PickerOptionRow *>("ja");
        QCOMPARE(row->label(), QString::fromUtf8("日本語"));
        // The check runs in the destroyed handler, so a store made only after the sheet is gone
        // would fail it.
        QObject::connect(sheet, &QObject::destroyed, this, [this] {
            // Stored before the sheet goes away.
            QCOMPARE(m_store->store->entries.value(PrefKeys::appUiLanguage), QStringLiteral("ja"));
        });
        scroll->ensureWidgetVisible(row);
        row->click();
        QTRY_VERIFY(done);
        QCOMPARE(m_c->read(appLocaleProvider).state(), QStringLiteral("ja"));
        // Sets the locale back to English for later tests without awaiting the write.
        unawaited(m_c->read(appLocaleProvider).set(QStringLiteral("en")));
    }

    void autoStopSheetLeavesUnknownLimitUnmarked()
    {
        // 45 seconds is not one of the offered limits, so no row can be marked.
        m_store->store->entries.insert(PrefKeys::autoStopSeconds, "45");
        bool done = false;
        auto task = flagWhenDone(showAutoStopPicker(m_window.get(), autoStopBinding(*m_c)), &done);
        auto *sheet = m_window->findChild<AutoStopPickerSheet *>();
        // Waiting until the notifier holds 45 means an empty mark list shows an unmatched value,
        // not one still unread.
        QTRY_COMPARE(m_c->read(autoStopProvider).state(), 45);
        QCOMPARE(marked(sheet), QStringList{});
        QCOMPARE(sheet->rows().first()->label(), QStringLiteral("2 minutes"));
        // Row object names are values in seconds, so "1800" is the 30-minute row.
        QTest::mouseClick(sheet->findChild<PickerOptionRow *>("1800"), Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(m_store->store->entries.value(PrefKeys::autoStopSeconds), QStringLiteral("1800"));
    }

    // In Arabic each choice reads from the right with its number where the phrase puts it ("5 دقائق",
    // not "دقائق 5"), while the rows stay laid out left to right.
    void autoStopChoicesReadInTheirLanguage()
    {
        auto &locale = m_c->read(appLocaleProvider);
        auto set = locale.set(QStringLiteral("ar"));
        // The guard switches back to English when the test returns, also after a failed check.
        const auto back = qScopeGuard([&] { auto en = locale.set(QStringLiteral("en")); });
        QTRY_COMPARE(locale.state(), QStringLiteral("ar"));
        bool done = false;
        auto task = flagWhenDone(showAutoStopPicker(m_window.get(), autoStopBinding(*m_c)), &done);
        auto *sheet = m_window->findChild<AutoStopPickerSheet *>();
        QVERIFY(sheet);
        QStringList wrong;
        for (PickerOptionRow *row : sheet->rows()) {
            QVERIFY(row->label().isRightToLeft());
            // The lines in reading order must equal the label itself. Any difference is recorded
            // with the label for the failure message.
            const QStringList read = linesAsRead(row, {row->label()});
            if (read != QStringList{row->label()})
                wrong << read.join(QLatin1Char('/')) + QStringLiteral(" for ") + row->label();
        }
        // The sheet is dismissed before the assertion, so a failure does not leave it open.
        openSheet()->dismiss();
        QTRY_VERIFY(done);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(" | "))));
    }

    void tapOutsideClosesWithoutChange()
    {
        bool done = false;
        auto task = flagWhenDone(showAutoStopPicker(m_window.get(), autoStopBinding(*m_c)), &done);
        QVERIFY(openSheet());
        QTest::mouseClick(openSheet(), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(done);
        QVERIFY(!m_store->store->entries.contains(PrefKeys::autoStopSeconds));
        // Nothing is stored, and the limit stays at 900 seconds, its value with no stored entry.
        QCOMPARE(m_c->read(autoStopProvider).state(), 900);
    }

    // Without a container: "Same as recording" stands for no stored name (and for an empty one) and
    // stores none; a language stores its English name.
    void summarySheetStoresNoneForSameAsRecording()
    {
        // Starts from an empty name, which must mark same-as-recording just as no name would.
        std::optional<QString> value = QString();
        QList<std::optional<QString>> stored;
        SettingBinding<std::optional<QString>> language;
        language.current = [&] { return value; };
        language.store = [&](std::optional<QString> name) {
            stored << name;
            value = name;
            // Returns a finished task, so the sheet's store call completes at once.
            return noWrite();
        };
        SummaryLanguagePickerSheet sheet(language);
        QCOMPARE(marked(&sheet), QStringList{SummaryLanguagePickerSheet::sameAsRecordingId});
        // 21 rows: the same-as-recording row and 20 languages.
        QCOMPARE(sheet.rows().size(), 21);
        sheet.findChild<PickerOptionRow *>(QStringLiteral("Japanese"))->click();
        sheet.findChild<PickerOptionRow *>(SummaryLanguagePickerSheet::sameAsRecordingId)->click();
        // Picking a language stores its name; picking same-as-recording then stores nullopt.
        QCOMPARE(stored, (QList<std::optional<QString>>{QStringLiteral("Japanese"), std::nullopt}));
    }

    // Every UI language: the title and each option show whole (no elision, no clipping) in a narrow window.
    void sheetTextsShowWhole_data()
    {
        QTest::addColumn<QString>("lang");
        // One data row per supported UI language code.
        for (const QString &code : AppLocaleNotifier::supportedCodes())
            QTest::newRow(qPrintable(code)) << code;
    }
    void sheetTextsShowWhole()
    {
        QFETCH(QString, lang);
        m_window->resize(360, 640);
        m_store->store->entries.insert(PrefKeys::autoStopSeconds, "14400"); // the bold row is the widest
        auto &locale = m_c->read(appLocaleProvider);
        auto set = locale.set(lang);
        using Open = std::function<QCoro::Task<void>(QWidget *)>;
        ProviderContainer &c = *m_c;
        // The three pickers open in turn under the same locale. Each is dismissed before the next
        // opens, so findChild finds only the current one.
        const QList<Open> opens = {
            [&c](QWidget *w) { return showThemePicker(w, themeModeBinding(c)); },
            [&c](QWidget *w) { return showLanguagePicker(w, appLocaleBinding(c)); },
            [&c](QWidget *w) { return showAutoStopPicker(w, autoStopBinding(c)); },
        };
        for (const Open &open : opens) {
            bool done = false;
            auto task = flagWhenDone(open(m_window.get()), &done);
            auto *sheet = m_window->findChild<SheetShell *>();
            QVERIFY(sheet);
            QTest::qWait(50);
            QStringList cut;
            for (auto *label : sheet->findChildren<QLabel *>()) {
                // Only the title label is checked. It counts as cut when it is shorter than its
                // text needs at its width, or narrower than its minimum size hint.
                if (label->text() == sheet->title()
                    && (label->height() < label->heightForWidth(label->width())
                        || label->width() < label->minimumSizeHint().width()))
                    cut << label->text();
            }
            for (auto *row : sheet->findChildren<PickerOptionRow *>()) {
                // A row whose shown label differs from its full label was elided.
                if (row->shownLabel() != row->label())
                    cut << row->label();
            }
            openSheet()->dismiss();
            QTRY_VERIFY(done);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        }
        // Resets the locale to English; the returned task is kept but not awaited.
        auto back = locale.set(QStringLiteral("en"));
    }

    // The scrolling list of the language sheet lies on the sheet's surface, in the dark theme too.
    void languageListOnTheSheetSurface()
    {
        // Dark mode is a global setting, so the test sets it back to system at the end.
        ThemeController::instance().setMode(ThemeMode::dark);
        bool done = false;
        auto task = flagWhenDone(showLanguagePicker(m_window.get(), appLocaleBinding(*m_c)), &done);
        auto *sheet = m_window->findChild<LanguagePickerSheet *>();
        QVERIFY(sheet);
        QTest::qWait(50);
        const QImage image = sheet->grab().toImage();
        const QRect list = sheet->body()->geometry();
        // The margin left of the rows, halfway down the list.
        QCOMPARE(QColor(image.pixel(4, list.center().y())), colors().surface);
        openSheet()->dismiss();
        QTRY_VERIFY(done);
        ThemeController::instance().setMode(ThemeMode::system);
    }

    void logoTextColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("neutral");
        QTest::newRow("light") << false << QColor(0, 0, 0, 222);
        QTest::newRow("dark") << true << QColor(255, 255, 255, 179);
    }
    void logoTextColours()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, neutral);
        ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
        QuObRiNText logo(QStringLiteral("Powered by "), 10, 1.5, m_window.get());
        const auto runs = logo.runs();
        // Eight runs: the neutral prefix, then one run for each letter of the seven-letter word.
        QCOMPARE(runs.size(), 8);
        QCOMPARE(runs[0].first, QStringLiteral("Powered by "));
        QCOMPARE(runs[0].second, neutral);
        QString word;
        for (int i = 1; i < runs.size(); ++i) {
            word += runs[i].first;
            // Capital letters take one fixed colour in both themes; lower-case letters share the
            // neutral colour.
            const QColor expected = runs[i].first[0].isUpper() ? QColor::fromRgba(0xFFDC2626) : neutral;
            QCOMPARE(runs[i].second, expected);
        }
        QCOMPARE(word, QStringLiteral("QuObRiN"));
        // The pixel size passed to the constructor is kept as the font's pixel size.
        QCOMPARE(logo.font().pixelSize(), 10);
        ThemeController::instance().setMode(ThemeMode::system);
    }
};

QTEST_MAIN(QuickPickersTest)
#include "quick_pickers_test.moc"
