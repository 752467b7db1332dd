#include "config/note_providers.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "core/utils/provider_container.h"
#include "coro_test.h"
#include "data/repositories/meeting_note_repository.h"
#include "data/repositories/meeting_notes_notifier.h"
#include "memory_secure_store.h"
#include "presentation/memories/memories_screen.h"
#include "presentation/memories/note_detail_screen.h"
#include "presentation/memories/note_transcript_panel.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/shell/home_shell.h"
#include "presentation/shared/shell/norvel_app.h"
#include "presentation/shared/shell/page_navigator.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

const QString kStored = QStringLiteral("first words");
const QString kTyped = QStringLiteral("first words typed");

// The program's root in its window, past onboarding and the tour, with one note open and text typed
// into its transcript editor.
struct Program
{
    QTemporaryDir home;
    MemorySecureStoreGuard store;
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
    QMainWindow *window = new QMainWindow;
    HomeShell *shell = nullptr;
    QPointer<NoteDetailScreen> page;
    QPlainTextEdit *editor = nullptr;
    QString id;

    Program()
    {
        qputenv("NORVEL_HOME_OVERRIDE", home.path().toUtf8());
        store.store->entries.insert(PrefKeys::onboardingSeen, QStringLiteral("true"));
        store.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        window->setCentralWidget(new NorvelApp(*container));
        window->resize(1024, 700);
        window->show();
    }
    ~Program()
    {
        delete window;
        container.reset();
        qunsetenv("NORVEL_HOME_OVERRIDE");
    }

    MeetingNotesNotifier &notes() { return container->read(meetingNotesProvider); }
    QString stored() { return container->read(meetingNoteRepositoryProvider).getById(id)->transcript(); }

    // Opens the note and types behind its text; false when a step did not come.
    bool openAndType(bool type = true)
    {
        if (!QTest::qWaitFor([&] { return shell = window->findChild<HomeShell *>(); }, 5000))
            return false;
        runTask(notes().ready());
        id = *runTask(notes().createNote(MeetingNote({.transcript = kStored})))->id();
        shell->memoriesScreen()->openNote(id);
        page = window->findChild<NoteDetailScreen *>();
        if (!page || !QTest::qWaitForWindowActive(window))
            return false;
        panel()->startEdit();
        editor = page->findChild<QPlainTextEdit *>(QStringLiteral("transcriptEditor"));
        editor->moveCursor(QTextCursor::End);
        if (type)
            QTest::keyClicks(editor, QStringLiteral(" typed"));
        return true;
    }
    NoteTranscriptPanel *panel() { return page->findChild<NoteTranscriptPanel *>(); }
    bool editing() { return page && panel()->isEditing(); }

    // The unsaved-changes question, answered with the named button.
    bool answer(const QString &button)
    {
        ThemedDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return dialog = window->findChild<ThemedDialog *>("unsavedEditDialog"); }, 5000))
            return false;
        dialog->findChild<QPushButton *>(button)->click();
        return true;
    }
    int questionsOpen() const { return int(window->findChildren<ThemedDialog *>("unsavedEditDialog").size()); }
};

} // namespace

// Text typed into a note's transcript editor is never dropped without a question: not by Escape, not
// by quitting, not by the tutorial's reset.
class UnsavedTranscriptTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
        Deployment::reload();
    }

    // Closing the window the way the window manager does (close button, Alt+F4, a quit request).
    void quittingAsksAboutTypedText_data()
    {
        QTest::addColumn<QString>("button"); // "" for nothing typed
        QTest::addColumn<bool>("quits");
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing typed") << "" << true << kStored;
        QTest::newRow("save") << "unsavedSave" << true << kTyped;
        QTest::newRow("discard") << "unsavedDiscard" << true << kStored;
        QTest::newRow("stay") << "unsavedStay" << false << kStored;
    }
    void quittingAsksAboutTypedText()
    {
        QFETCH(QString, button);
        QFETCH(bool, quits);
        QFETCH(QString, stored);
        Program p;
        QVERIFY(p.openAndType(!button.isEmpty()));
        p.window->windowHandle()->close();
        if (!button.isEmpty()) {
            QVERIFY(p.window->isVisible());
            QVERIFY(p.answer(button));
        }
        if (quits) {
            QTRY_VERIFY(!p.window->isVisible());
        } else {
            QTest::qWait(50);
            QVERIFY(p.window->isVisible());
            QVERIFY(p.editing());
            QCOMPARE(p.editor->toPlainText(), kTyped);
            // Asked again at the next close, not closed.
            p.window->close();
            QTRY_COMPARE(p.questionsOpen(), 1);
            QVERIFY(p.window->isVisible());
        }
        QCOMPARE(p.stored(), stored);
        QTRY_VERIFY(!p.container->read(meetingNoteRepositoryProvider).hasUnsavedChanges());
    }

    // Escape in the editor ends editing and stays on the note, asking first when text was typed.
    void escapeInTheEditorStaysOnTheNote_data()
    {
        QTest::addColumn<QString>("button"); // "" for nothing typed
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing typed") << "" << false << kStored;
        QTest::newRow("save") << "unsavedSave" << false << kTyped;
        QTest::newRow("discard") << "unsavedDiscard" << false << kStored;
        QTest::newRow("stay") << "unsavedStay" << true << kStored;
    }
    void escapeInTheEditorStaysOnTheNote()
    {
        QFETCH(QString, button);
        QFETCH(bool, editing);
        QFETCH(QString, stored);
        Program p;
        QVERIFY(p.openAndType(!button.isEmpty()));
        QTest::keyClick(p.editor, Qt::Key_Escape);
        if (!button.isEmpty())
            QVERIFY(p.answer(button));
        QTRY_COMPARE(p.editing(), editing);
        QTRY_COMPARE(p.stored(), stored);
        QTest::qWait(50);
        QVERIFY(p.page);
        QCOMPARE(p.shell->navigator()->top(), p.page.data());
        QCOMPARE(p.questionsOpen(), 0);
    }

    // The tutorial's reset takes the user back to the first page, but not past a page holding typed text.
    void replayTutorialKeepsAPageWithTypedText()
    {
        Program p;
        QVERIFY(p.openAndType());
        auto *replay = p.window->findChild<QAbstractButton *>(QStringLiteral("replayTutorialRow"));
        QVERIFY(replay);
        replay->click();
        QVERIFY(p.answer(QStringLiteral("unsavedStay")));
        QTest::qWait(50);
        QCOMPARE(p.shell->navigator()->top(), p.page.data());
        QCOMPARE(p.editor->toPlainText(), kTyped);
    }
};

QTEST_MAIN(UnsavedTranscriptTest)
#include "unsaved_transcript_test.moc"
