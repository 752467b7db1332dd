/*
 * Each listed view is built in one theme and switched live to the other. Its theme fingerprint
 * must then equal that of a view built fresh in the target theme. themePrint turns a widget tree
 * into one string per widget, and each data row carries a Build factory that receives the
 * fixture's ProviderContainer and window. ThemeController is a process-wide singleton, so init and
 * cleanup reset it to light. Otherwise one test's mode would leak into the next.
 */
#include "config/auth_providers.h"
#include "core/theme/theme_controller.h"
#include "memory_secure_store.h"
#include "presentation/account/api_key_dialog.h"
#include "presentation/account/api_key_guide_sheet.h"
#include "presentation/account/cloud_sync_card.h"
#include "presentation/account/email_sign_in_dialog.h"
#include "presentation/account/help_faq_sheet.h"
#include "presentation/account/settings_tab.h"
#include "presentation/account/sign_in_sheet.h"
#include "presentation/memories/destructive_confirm_sheet.h"
#include "presentation/memories/export_language_sheet.h"
#include "presentation/memories/note_export_sheet.h"
#include "presentation/memories/sync_language_picker_sheet.h"
#include "presentation/shared/kit/busy_spinner.h"
#include "presentation/shared/notices/feedback_sheet.h"
#include "presentation/shared/notices/force_update_dialog.h"
#include "presentation/shared/notices/notice_card.h"
#include "presentation/shared/notices/notice_detail_sheet.h"
#include "presentation/shared/pickers/cloud_ai_sign_in_sheet.h"
#include "presentation/shared/pickers/local_llm_picker.h"
#include "presentation/shared/pickers/share_sheet.h"
#include "presentation/shared/shell/onboarding_screen.h"
#include "presentation/shared/shell/quick_actions_sheet.h"
#include "recording_clipboard.h"
#include "recording_url_launcher.h"
#include "sheet_fixture.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QLabel>
#include <QtTest>

#include <functional>

using namespace norvel;
using namespace norvel::test;

namespace {

// What a view and its children hold of the theme, widget by widget: style sheets, the palette colours
// a widget set for itself, the pictures of icons and labels, the colour of spinners.
QStringList themePrint(QWidget *root)
{
    // One entry per widget, root first and then findChildren order, fields joined by '|'. Because
    // the lists are compared whole, the two views must create their children in the same order.
    QStringList out;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    // Converting to ARGB32 before hashing makes two images with equal pixels but different storage
    // formats give the same MD5.
    const auto picture = [](const QImage &image) {
        const QImage i = image.convertToFormat(QImage::Format_ARGB32);
        return QString::fromLatin1(
            QCryptographicHash::hash(QByteArrayView(i.constBits(), i.sizeInBytes()), QCryptographicHash::Md5).toHex());
    };
    for (QWidget *w : widgets) {
        QStringList line{QString::fromLatin1(w->metaObject()->className()), w->objectName(), w->styleSheet()};
        // Only colours the widget set itself are recorded. WA_SetPalette says it set a palette,
        // and the resolve mask has one bit per explicitly set role. For example, QPalette::Text is
        // role 6, so bit 64 must be set for Text to be printed.
        if (w->testAttribute(Qt::WA_SetPalette))
            for (const QPalette::ColorRole role :
                 {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Window, QPalette::Base})
                if (w->palette().resolveMask() & (quint64(1) << role))
                    line << w->palette().color(role).name(QColor::HexArgb);
        // The icon is rendered at the button's own iconSize, so the hash reflects the pixels
        // actually shown.
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->icon().isNull())
            line << picture(b->icon().pixmap(b->iconSize()).toImage());
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->pixmap().isNull())
            line << picture(l->pixmap().toImage());
        if (auto *spinner = qobject_cast<BusySpinner *>(w))
            line << spinner->color().name();
        out << line.join(QLatin1Char('|'));
    }
    return out;
}

using Build = std::function<QWidget *(ProviderContainer &, QWidget *window)>;

// Builds a sample notice for the card and detail-sheet rows; publishedAt is taken at each call.
AdminNotice notice()
{
    AdminNotice n;
    n.id = QStringLiteral("n1");
    n.title = QStringLiteral("Maintenance");
    n.body = QStringLiteral("Tonight");
    n.status = QStringLiteral("archived");
    n.publishedAt = DateTime::nowLocal();
    return n;
}

} // namespace

// Registering the std::function type lets it be stored in a QTest data column and read back with
// QFETCH.
Q_DECLARE_METATYPE(Build)

class ThemeFollowTest : public QObject, public SheetFixture
{
    Q_OBJECT

    RecordingClipboard m_clipboard;
    // The share and update rows take these recorders by reference, so they live on the test object
    // and outlive every view built.
    RecordingUrlLauncher m_launcher;

private Q_SLOTS:
    void init()
    {
        // The mode is set before the fixture builds its window, so every row and test starts in
        // light.
        ThemeController::instance().setMode(ThemeMode::light);
        QVERIFY(setUpSheetWindow());
    }
    void cleanup()
    {
        tearDownSheetWindow();
        // spinnerFollowsTheTheme ends in dark, so the singleton is put back here as well.
        ThemeController::instance().setMode(ThemeMode::light);
    }

    // A view built in the light theme and switched to dark holds what one built in the dark theme holds,
    // and the other way round.
    void viewsFollowALiveThemeSwitch_data()
    {
        QTest::addColumn<Build>("build");
        QTest::newRow("settings tab") << Build([](ProviderContainer &c, QWidget *) { return new SettingsTab(c); });
        QTest::newRow("sign-in sheet") << Build([](ProviderContainer &, QWidget *) { return new SignInSheet; });
        QTest::newRow("help and FAQ") << Build([](ProviderContainer &, QWidget *) { return new HelpFaqSheet; });
        QTest::newRow("AI key guide") << Build([](ProviderContainer &, QWidget *) { return new ApiKeyGuideSheet; });
        QTest::newRow("quick actions") << Build([](ProviderContainer &, QWidget *) { return new QuickActionsSheet; });
        QTest::newRow("share sheet, file") << Build([this](ProviderContainer &, QWidget *) {
            return new ShareSheet({QStringLiteral("/tmp/x.pdf")}, QString(), m_clipboard, m_launcher, nullptr);
        });
        QTest::newRow("share sheet, text") << Build([this](ProviderContainer &, QWidget *) {
            return new ShareSheet({}, QStringLiteral("text"), m_clipboard, m_launcher, nullptr);
        });
        QTest::newRow("export sheet") << Build([](ProviderContainer &, QWidget *) {
            return new NoteExportSheet(MeetingNote({.id = QStringLiteral("n1")}));
        });
        QTest::newRow("export language sheet") << Build([](ProviderContainer &, QWidget *) {
            return new ExportLanguageSheet(MeetingNote({.id = QStringLiteral("n1")}));
        });
        // These three dialogs receive the window as their parent; their callbacks finish at once
        // with empty results, so nothing is ever submitted.
        QTest::newRow("AI key dialog") << Build(
            [](ProviderContainer &, QWidget *w) { return new ApiKeyDialog(w, QString(), false); });
        QTest::newRow("e-mail sign-in") << Build([](ProviderContainer &, QWidget *w) {
            return new EmailSignInDialog(w, [](AccountUi::EmailForm) -> QCoro::Task<QString> { co_return {}; });
        });
        QTest::newRow("forced update") << Build([this](ProviderContainer &, QWidget *w) {
            return new ForceUpdateDialog(QStringLiteral("1.0.0"), QStringLiteral("2.0.0"), m_launcher, w);
        });
        QTest::newRow("cloud sync card") << Build([](ProviderContainer &, QWidget *) { return new CloudSyncCard; });
        QTest::newRow("notice card") << Build(
            [](ProviderContainer &, QWidget *) { return new NoticeCard(notice(), QStringLiteral("en")); });
        QTest::newRow("notice sheet") << Build([](ProviderContainer &, QWidget *) {
            return new NoticeDetailSheet(NoticeActions{}, notice(), QStringLiteral("en"));
        });
        QTest::newRow("feedback sheet") << Build([](ProviderContainer &, QWidget *) {
            return new FeedbackSheet([](FeedbackSubmission) -> QCoro::Task<void> { co_return; });
        });
        QTest::newRow("cloud AI sign-in") << Build(
            [](ProviderContainer &c, QWidget *) { return new CloudAiSignInSheet(c.read(authServiceProvider), true); });
        QTest::newRow("destructive confirm") << Build([](ProviderContainer &, QWidget *) {
            return new DestructiveConfirmSheet(QStringLiteral("Delete"), QStringLiteral("Weekly"));
        });
        QTest::newRow("sync languages") << Build([](ProviderContainer &, QWidget *) {
            return new SyncLanguagePickerSheet({MeetingNote({.id = QStringLiteral("n1")})}, {},
                                               [](QStringList) -> QCoro::Task<void> { co_return; });
        });
        QTest::newRow("onboarding") << Build(
            [](ProviderContainer &c, QWidget *) { return new OnboardingScreen(c, [] {}); });
        QTest::newRow("AI backend picker") << Build([](ProviderContainer &, QWidget *) {
            return new LocalLLMPicker([](LocalLLMBackend) -> QCoro::Task<void> { co_return; });
        });
    }
    void viewsFollowALiveThemeSwitch()
    {
        QFETCH(Build, build);
        // The view is parented to the window only if the factory left it parentless. It is then
        // shown so its style is applied before printing.
        const auto make = [&] {
            QWidget *view = build(*m_c, m_window.get());
            if (!view->parentWidget())
                view->setParent(m_window.get());
            view->show();
            return view;
        };
        // Runs twice: built light and switched to dark, then built dark and switched to light.
        for (const auto &[from, to] :
             {std::pair{ThemeMode::light, ThemeMode::dark}, {ThemeMode::dark, ThemeMode::light}}) {
            ThemeController::instance().setMode(to);
            QWidget *fresh = make();
            // The reference print is taken from a view built directly in the target theme and
            // discarded at once.
            const QStringList wanted = themePrint(fresh);
            delete fresh;
            ThemeController::instance().setMode(from);
            QWidget *view = make();
            // Fails if a view prints the same in both themes, since the final comparison would
            // otherwise pass for a view that ignores the theme.
            QVERIFY(themePrint(view) != wanted); // the view does hold colours of its theme
            ThemeController::instance().setMode(to);
            const QStringList seen = themePrint(view);
            delete view;
            // The view is deleted before the comparison, so a failing QCOMPARE, which returns
            // early, does not leave it on the window.
            QCOMPARE(seen, wanted);
        }
    }

    // A spinner drawn in a theme role turns in the colour of the theme that shows, like the sync card's.
    void spinnerFollowsTheTheme()
    {
        CloudSyncCard card(m_window.get());
        auto *spinner = card.findChild<BusySpinner *>();
        QVERIFY(spinner);
        // init left the mode light, so the spinner starts with the light palette's tertiary text
        // colour.
        QCOMPARE(spinner->color(), EchoColors::light().textTertiary);
        ThemeController::instance().setMode(ThemeMode::dark);
        // Checked straight after setMode with no event-loop wait, so the switch must reach the
        // spinner synchronously.
        QCOMPARE(spinner->color(), EchoColors::dark().textTertiary);
    }
};

QTEST_MAIN(ThemeFollowTest)
#include "theme_follow_test.moc"
