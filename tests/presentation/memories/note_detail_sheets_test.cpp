/*
 * Tests that each NoteDetailSheets question shows the expected sheet or dialog on a shown host
 * screen and answers with the value of the control that was used. Each test starts one question
 * and keeps its task in a local. It polls with QTRY until the widget with the expected object name
 * appears under the screen, and checks the widget's texts. It then clicks a control or dismisses
 * the widget and waits until the stored answer is set. Data-driven rows cover every button and the
 * dismissal of each question.
 */
#include "coro_test.h"
#include "presentation/memories/note_detail_sheets.h"
#include "presentation/memories/translation_scope_dialog.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/themed_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Searches every descendant of in and returns the first button whose label matches exactly, or
// nullptr. It is for buttons that are found by their text instead of an object name.
QPushButton *buttonWithText(QWidget *in, const QString &text)
{
    for (QPushButton *b : in->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A shown screen whose questions the real sheets and dialogs ask.
struct Host
{
    // Declared before sheets, so the screen is constructed first and destroyed last; sheets is
    // given its address.
    QWidget screen;
    NoteDetailSheets sheets{&screen, {}};
    Host()
    {
        // Shown before any question is asked, because each test then looks for the sheet or dialog
        // among this screen's children.
        screen.resize(400, 800);
        screen.show();
    }
};

} // namespace

class NoteDetailSheetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Delete everywhere answers true, Device only false; Cancel and a tap outside answer nothing.
    void deleteScopeSheet_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::newRow("everywhere") << "deleteEverywhere" << std::optional<bool>(true);
        QTest::newRow("device only") << "deviceOnly" << std::optional<bool>(false);
        QTest::newRow("cancel") << "deleteCancel" << std::optional<bool>();
        // An empty control means the sheet is dismissed instead of a button being clicked.
        QTest::newRow("tap outside") << "" << std::optional<bool>();
    }
    void deleteScopeSheet()
    {
        QFETCH(QString, control);
        QFETCH(std::optional<bool>, answer);
        Host host;
        // The outer optional stays empty until the question's task finishes. The inner one holds
        // the answer, so "answered nothing" can be told apart from "not done yet".
        std::optional<std::optional<bool>> got;
        auto asking = storeWhenDone(host.sheets.askDeleteScope(), &got);
        QWidget *sheet = nullptr;
        // Polls, because the sheet may appear only after askDeleteScope has returned. The double
        // parentheses let the assignment serve as the condition.
        QTRY_VERIFY((sheet = host.screen.findChild<QWidget *>(QStringLiteral("deleteNoteSheet"))));
        QStringList texts;
        // Only non-empty labels are gathered, in findChildren order, so labels without text do not
        // affect the comparison.
        for (QLabel *l : sheet->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                texts << l->text();
        QCOMPARE(
            texts,
            (QStringList{"Delete Note", "Are you sure you want to delete this note? This action cannot be undone."}));
        QCOMPARE(sheet->findChild<QPushButton *>(QStringLiteral("deleteEverywhere"))->text(),
                 QStringLiteral("Delete everywhere"));
        QCOMPARE(sheet->findChild<QPushButton *>(QStringLiteral("deviceOnly"))->text(), QStringLiteral("Device only"));
        if (control.isEmpty())
            BottomSheet::of(sheet)->dismiss();
        else
            sheet->findChild<QPushButton *>(control)->click();
        QTRY_VERIFY(got.has_value());
        QCOMPARE(*got, answer);
    }

    // Translate stays off until the tick is set; it answers the chosen scope, Cancel answers nothing.
    void translationScopeDialog_data()
    {
        QTest::addColumn<bool>("fullNote");
        QTest::addColumn<QString>("action");
        QTest::addColumn<std::optional<TranslationScope>>("answer");
        QTest::newRow("transcript only") << false << "Translate"
                                         << std::optional<TranslationScope>(TranslationScope::transcriptOnly);
        QTest::newRow("entire note") << true << "Translate"
                                     << std::optional<TranslationScope>(TranslationScope::fullNote);
        QTest::newRow("cancel") << true << "Cancel" << std::optional<TranslationScope>();
    }
    void translationScopeDialog()
    {
        QFETCH(bool, fullNote);
        QFETCH(QString, action);
        QFETCH(std::optional<TranslationScope>, answer);
        Host host;
        std::optional<std::optional<TranslationScope>> got;
        auto asking = storeWhenDone(host.sheets.pickTranslationScope(QStringLiteral("Japanese")), &got);
        QPointer<ThemedDialog> dialog;
        // QPointer becomes null if the dialog is destroyed while the test still holds it.
        QTRY_VERIFY((dialog = host.screen.findChild<ThemedDialog *>(QStringLiteral("translationScopeDialog"))));
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Translate to \u2014 Japanese"));
        auto *scope = dialog->findChild<TranslationScopeDialog *>();
        QVERIFY(scope->transcriptOption()->isChecked()); // the narrower scope first
        QPushButton *go = buttonWithText(dialog, QStringLiteral("Translate"));
        // Translate must start disabled. The test checks go before use, because buttonWithText can
        // return null.
        QVERIFY(go && !go->isEnabled());
        if (fullNote)
            scope->fullNoteOption()->click();
        // The tick is set on every row, including Cancel, so the enabled check below holds
        // whichever action follows.
        scope->acknowledge()->click();
        QVERIFY(go->isEnabled());
        // The action is found by its label. On the cancel row, Translate stays unclicked.
        buttonWithText(dialog, action)->click();
        QTRY_VERIFY(got.has_value());
        QCOMPARE(*got, answer);
    }

    // The questions about the transcript editor: each action answers what it says; a dismissed question
    // answers nothing (changed note) or stays (leaving).
    void editorQuestions_data()
    {
        QTest::addColumn<bool>("leaving"); // else the note changed under the editor
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("answer"); // -1: none
        QTest::newRow("changed, keep mine") << false << "conflictKeepMine"
                                            << "Keep mine" << int(EditConflictChoice::keepMine);
        QTest::newRow("changed, take new") << false << "conflictTakeTheirs"
                                           << "Take new" << int(EditConflictChoice::takeTheirs);
        QTest::newRow("changed, keep both") << false << "conflictKeepBoth"
                                            << "Keep both" << int(EditConflictChoice::keepBoth);
        QTest::newRow("changed, dismissed") << false << ""
                                            << "" << -1;
        QTest::newRow("leaving, save") << true << "unsavedSave"
                                       << "Save" << int(UnsavedEditChoice::save);
        QTest::newRow("leaving, discard") << true << "unsavedDiscard"
                                          << "Discard" << int(UnsavedEditChoice::discard);
        QTest::newRow("leaving, stay") << true << "unsavedStay"
                                       << "Stay" << int(UnsavedEditChoice::stay);
        // Dismissing the leave question answers stay rather than nothing, so this row expects stay
        // and not -1.
        QTest::newRow("leaving, dismissed") << true << ""
                                            << "" << int(UnsavedEditChoice::stay);
    }
    void editorQuestions()
    {
        QFETCH(bool, leaving);
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(int, answer);
        Host host;
        // Only the conflict question can answer nothing, so only it needs the nested optional.
        std::optional<std::optional<EditConflictChoice>> conflict;
        std::optional<UnsavedEditChoice> leave;
        // Each row starts exactly one of the two questions, and the result lands in the matching
        // variable.
        auto asking = leaving ? storeWhenDone(host.sheets.askLeaveUnsavedEdit(), &leave)
                              : storeWhenDone(host.sheets.resolveEditConflict(), &conflict);
        QPointer<ThemedDialog> dialog;
        const QString name = leaving ? QStringLiteral("unsavedEditDialog") : QStringLiteral("editConflictDialog");
        QTRY_VERIFY((dialog = host.screen.findChild<ThemedDialog *>(name)));
        QVERIFY(!dialog->titleLabel()->text().isEmpty() && !dialog->messageLabel()->text().isEmpty());
        if (action.isEmpty()) {
            // reject() stands in for dismissing the dialog without pressing any button.
            dialog->reject();
        } else {
            auto *button = dialog->findChild<QPushButton *>(action);
            QCOMPARE(button->text(), text);
            button->click();
        }
        if (leaving) {
            QTRY_VERIFY(leave.has_value());
            QCOMPARE(int(*leave), answer);
        } else {
            QTRY_VERIFY(conflict.has_value());
            // An empty inner answer maps to -1, so it can be compared with the int column.
            QCOMPARE(conflict->has_value() ? int(**conflict) : -1, answer);
        }
    }
};

QTEST_MAIN(NoteDetailSheetsTest)
#include "note_detail_sheets_test.moc"
