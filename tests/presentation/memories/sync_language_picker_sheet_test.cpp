/*
 * Drives SyncLanguagePickerSheet, which lists one chip per language version found in the given
 * notes plus the stored choice, and answers with the chosen codes or with nothing on Cancel. Tests
 * open it through `show()` on the fixture window, find the sheet among the open sheet's children,
 * click chips and buttons, and wait for the coroutine answer. The save callback runs before the
 * answer is read, so both the answer and `m_saved` are checked. A separate test builds the sheet
 * directly to check the upload size cap.
 */
#include "core/l10n/app_tr.h"
#include "coro_test.h"
#include "presentation/memories/sync_language_picker_sheet.h"
#include "sheet_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
// Makes a note whose id and transcript are both `transcript`, with one variant for each given
// language code. Every variant shares the transcript "v".
MeetingNote withVersions(const QString &transcript, const QStringList &codes)
{
    NoteVariant version;
    version.transcript = QStringLiteral("v");
    OrderedMap<NoteVariant> variants;
    for (const QString &code : codes)
        variants.insert(code, version);
    return MeetingNote({.id = transcript, .transcript = transcript, .variantsByLang = variants});
}

// The stored choice used by every test, holding only the source language.
const QStringList kStored{QStringLiteral("__source__")};

// Save callback that copies the chosen codes into `*into` and finishes at once.
QCoro::Task<void> storeInto(QStringList *into, QStringList languages)
{
    *into = std::move(languages);
    co_return;
}
} // namespace

class SyncLanguagePickerSheetTest : public QObject, public SheetFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(setUpSheetWindow()); }
    // Clears the recorded save so one test's choice cannot pass the next test's comparison.
    void cleanup()
    {
        tearDownSheetWindow();
        m_saved.clear();
    }

    // Chips in order, "Original" kept, a choice stored and answered by "Sync".
    void chooseAndSync()
    {
        // The outer optional is set when the sheet finishes, and the inner one is empty when it
        // was cancelled.
        std::optional<std::optional<QStringList>> answer;
        auto showing
            = storeWhenDone(SyncLanguagePickerSheet::show(
                                m_window.get(), {withVersions("a", {"ja", "xx"}), withVersions("b", {"fr"})}, kStored,
                                [this](QStringList chosen) { return storeInto(&m_saved, std::move(chosen)); }),
                            &answer);
        QTRY_VERIFY(openSheet());
        auto *sheet = openSheet()->findChild<SyncLanguagePickerSheet *>();
        QVERIFY(sheet);
        QStringList order;
        for (QPushButton *chip : sheet->chips())
            order << chip->property("langCode").toString();
        // The source chip comes first, then every code from both notes exactly once, with no
        // duplicates across notes.
        QCOMPARE(order, (QStringList{"__source__", "fr", "ja", "xx"})); // French, Japanese, XX
        QCOMPARE(sheet->chip("__source__")->text(), QStringLiteral("Original"));

        sheet->chip("__source__")->click(); // cannot be deselected
        QTRY_VERIFY(sheet->chip("ja"));
        sheet->chip("ja")->click();
        QTRY_VERIFY(sheet->selection().isSelected("ja"));
        // A selected chip's label changes to start with the upper-case code.
        QTRY_VERIFY(sheet->chip("ja")->text().startsWith(QStringLiteral("JA")));
        QVERIFY(sheet->selection().isSelected("__source__"));
        QVERIFY(sheet->sizeLabel()->text().startsWith(QStringLiteral("Estimated upload size: ")));
        sheet->syncButton()->click();
        QTRY_VERIFY(answer.has_value());
        // The source code stays in the answer after being clicked, because it cannot be
        // deselected.
        QCOMPARE(*answer, std::optional<QStringList>(QStringList{"__source__", "ja"}));
        QCOMPARE(m_saved, (QStringList{"__source__", "ja"}));
    }

    void cancelAnswersNothing()
    {
        std::optional<std::optional<QStringList>> answer;
        // With no notes and no save callback, only Cancel is exercised.
        auto showing = storeWhenDone(SyncLanguagePickerSheet::show(m_window.get(), {}, kStored, {}), &answer);
        QTRY_VERIFY(openSheet());
        openSheet()->findChild<SyncLanguagePickerSheet *>()->cancelButton()->click();
        QTRY_VERIFY(answer.has_value());
        // Cancel still finishes the task, but with an empty inner answer.
        QVERIFY(!answer->has_value());
    }

    // Over the cap: the red line and no Sync.
    void overTheCapDisablesSync()
    {
        // 20971520 characters is 20 × 1024 × 1024, which reaches the " / 20 MB" cap shown on the
        // label.
        const MeetingNote big({.id = QStringLiteral("big"), .transcript = QString(20971520, QLatin1Char('x'))});
        // Built directly rather than through `show()`, so the state can be read without waiting on
        // a coroutine.
        SyncLanguagePickerSheet sheet({big}, kStored, {});
        QVERIFY(!sheet.syncButton()->isEnabled());
        QVERIFY(sheet.sizeLabel()->text().startsWith(AppTr::t("syncSizeOverCap")));
        QVERIFY(sheet.sizeLabel()->text().endsWith(QStringLiteral(" / 20 MB")));
    }

private:
    // Set by the save callback and cleared in `cleanup()`.
    QStringList m_saved;
};

QTEST_MAIN(SyncLanguagePickerSheetTest)
#include "sync_language_picker_sheet_test.moc"
