#include "config/app_locale_provider.h"
#include "config/requested_tab_notifier.h"
#include "config/whisper_download_notifier.h"
#include "config/whisper_providers.h"
#include "core/l10n/app_locale_notifier.h"
#include "core/utils/deployment.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "library_fixture.h"
#include "memory_secure_store.h"
#include "painted_text.h"
#include "presentation/capture/capture_screen.h"
#include "presentation/capture/whisper_download_banner.h"
#include "presentation/memories/meeting_note_card.h"
#include "presentation/shared/shell/home_shell.h"

#include <QAccessible>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

QJsonObject table(const QString &code)
{
    QFile f(QStringLiteral(":/l10n/%1.json").arg(code));
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The texts of `from` that neither English nor `to` shares; short ones could match by chance.
QStringList ownTexts(const QString &from, const QString &to)
{
    const QJsonObject own = table(from), en = table(QStringLiteral("en")), other = table(to);
    QStringList out;
    for (auto it = own.begin(); it != own.end(); ++it) {
        const QString text = it.value().toString();
        if (text.size() >= 4 && text != en.value(it.key()).toString() && text != other.value(it.key()).toString())
            out << text;
    }
    return out;
}

// Every text painted in the window, and what the shown note cards read out: they draw a picture they
// keep, which the painted texts do not see into.
QStringList shownTexts(QWidget *window)
{
    QStringList out = paintedTexts(window);
    for (MeetingNoteCard *card : window->findChildren<MeetingNoteCard *>()) {
        if (!card->isVisibleTo(window))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(card);
        out << a->text(QAccessible::Name) << a->text(QAccessible::Description);
        for (int i = 0; i < a->childCount(); ++i)
            out << a->child(i)->text(QAccessible::Name);
    }
    return out;
}

QStringList drawnOf(const QStringList &drawn, const QStringList &texts)
{
    QStringList found;
    for (const QString &d : drawn)
        for (const QString &t : texts)
            if (d.contains(t))
                found << d;
    return found;
}

MeetingNote analysedNote(const QString &id, int minutes)
{
    const QList<MeetingPoint> points{{"decision", "Ship the beta"},
                                     {"decision", "Keep the price"},
                                     {"action", "Send the deck"},
                                     {"action", "Book the room"},
                                     {"action", "Call the vendor"}};
    return MeetingNote({.id = id,
                        .transcript = "t",
                        .title = "Q3 planning " + id,
                        .summary = "Plans for the quarter.",
                        .points = points,
                        .tags = {"plan", "q3"},
                        .category = "standup",
                        .durationSeconds = 754,
                        .transcriptionMode = "whisper",
                        .createdDate = minutesAgo(minutes)});
}

} // namespace

class HomeShellLanguageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The speech model cannot be fetched: the Record tab shows the failed download with Retry.
        qputenv("NORVEL_WHISPER_MODEL_URL", "http://127.0.0.1:9/ggml-base.bin");
        Deployment::reload();
    }

    // A live switch of the UI language leaves no text of the previous language anywhere in the window:
    // not in the model banner, the note cards' chips, the tag bar or any other widget of the shown tab.
    void switchLeavesNoOldText()
    {
        MemorySecureStoreGuard guard;
        guard.store->entries.insert(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
        guard.store->entries.insert(PrefKeys::tutorialMemoriesTip, QStringLiteral("true"));
        // The program starts in German, so everything is first drawn in German.
        guard.store->entries.insert(PrefKeys::appUiLanguage, QStringLiteral("de"));
        LibraryFixture lib({analysedNote(QStringLiteral("a"), 5), analysedNote(QStringLiteral("b"), 50)});
        QMainWindow window;
        auto *shell = new HomeShell(*lib.container);
        window.setCentralWidget(shell);
        window.resize(1100, 780);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto &download = lib.container->read(whisperDownloadProvider);
        QTRY_COMPARE(download.state().state, WhisperDownloadState::failed);
        auto &locale = lib.container->read(appLocaleProvider);
        QTRY_COMPARE(locale.state(), QStringLiteral("de"));

        const QList<std::pair<QString, QString>> switches{{QStringLiteral("de"), QStringLiteral("ar")},
                                                          {QStringLiteral("ar"), QStringLiteral("en")}};
        for (int tab = 0; tab < 3; ++tab) {
            for (const auto &[from, to] : switches) {
                const QStringList old = ownTexts(from, to);
                if (locale.state() != from)
                    runTask(locale.set(from));
                lib.container->read(requestedTabProvider).request(tab);
                QTest::qWait(50);
                QVERIFY2(!drawnOf(shownTexts(&window), old).isEmpty(), qPrintable(QString::number(tab) + from));
                runTask(locale.set(to));
                QTest::qWait(50);
                const QStringList left = drawnOf(shownTexts(&window), old);
                QVERIFY2(left.isEmpty(),
                         qPrintable(QStringLiteral("tab %1, %2 to %3: ").arg(tab).arg(from, to)
                                    + left.join(QStringLiteral(" | "))));
            }
        }
        QVERIFY(shell->captureScreen()->whisperBanner()->showsCard());
    }
};

QTEST_MAIN(HomeShellLanguageTest)
#include "home_shell_language_test.moc"
