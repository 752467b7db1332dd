/*
 * Exercises the shared widget kit on an 800 × 600 window made again for each test. The kit
 * includes bottom sheets with capped or draggable heights, snack bars that replace each other and
 * expire, themed confirmation dialogs with a scrim and shadow, a wrapping flow layout and a
 * width-limited responsive body. Sheets and dialogs are opened through coroutines, and
 * `storeWhenDone` puts their answer into an optional, so a test can drive the widget and then wait
 * for the result. The window translucency override is set and restored around the dialog tests, so
 * both the shadowed and the plain drawing paths run.
 */
#include "core/l10n/app_tr.h"
#include "coro_test.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/flow_layout.h"
#include "presentation/shared/kit/responsive_body.h"
#include "presentation/shared/kit/snack_bar.h"
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/shell/window_translucency.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// An unparented widget of fixed size, handed to a sheet or layout by the caller.
QWidget *fixed(int w, int h)
{
    auto *x = new QWidget;
    x->setFixedSize(w, h);
    return x;
}

} // namespace

class SharedWidgetsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;

private Q_SLOTS:
    // A fresh shown window for each test, so sheets, snack bars and dialogs found by `findChild`
    // belong only to this test.
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Deleting the window also takes any sheet or dialog still open on it.
    void cleanup() { m_window.reset(); }

    // A small content height keeps its own 200 px. Otherwise the default cap is 9/16 of the 600 px
    // window, which is 5400 / 16 = 337 after integer division, and a scroll-controlled sheet may
    // fill all 600.
    void sheetHeightIsCapped_data()
    {
        QTest::addColumn<bool>("scrollControlled");
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<int>("expected");
        QTest::newRow("small") << false << 200 << 200;
        QTest::newRow("default cap 9/16") << false << 1000 << 600 * 9 / 16;
        QTest::newRow("scroll controlled") << true << 1000 << 600;
    }
    void sheetHeightIsCapped()
    {
        QFETCH(bool, scrollControlled);
        QFETCH(int, contentHeight);
        QFETCH(int, expected);
        // Content that asks for a given height, so the sheet's cap is what decides the panel size.
        struct Hint : QWidget
        {
            int h;
            explicit Hint(int hh) : h(hh) { }
            QSize sizeHint() const override { return {100, h}; }
        };
        auto *c = new Hint(contentHeight);
        BottomSheetOptions o;
        o.scrollControlled = scrollControlled;
        std::optional<QVariant> result;
        auto task = storeWhenDone(BottomSheet::show(m_window.get(), c, o), &result);
        auto *sheet = m_window->findChild<BottomSheet *>();
        QCOMPARE(sheet->panelGeometry().height(), expected);
        // The panel sits on the window's bottom edge, since QRect's bottom is top + height - 1,
        // here 599.
        QCOMPARE(sheet->panelGeometry().bottom(), m_window->height() - 1);
        // The value passed to `close` becomes the sheet's answer.
        sheet->close(42);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->toInt(), 42);
    }

    void undismissibleSheetIgnoresScrimAndEscape()
    {
        BottomSheetOptions o;
        o.dismissible = false;
        std::optional<QVariant> result;
        auto task = storeWhenDone(BottomSheet::show(m_window.get(), fixed(100, 100), o), &result);
        auto *sheet = m_window->findChild<BottomSheet *>();
        // Clicks near the top-left, on the scrim above the 100 px panel.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::keyClick(sheet, Qt::Key_Escape);
        // Leaves time for a close to land, if it were going to.
        QTest::qWait(20);
        QVERIFY(!result.has_value());
        sheet->close();
        QTRY_VERIFY(result.has_value());
        // Closing without a value answers with an invalid QVariant.
        QVERIFY(!result->isValid());
    }

    void dismissibleSheetClosesOnEscape()
    {
        std::optional<QVariant> result;
        auto task = storeWhenDone(BottomSheet::show(m_window.get(), fixed(100, 100)), &result);
        QTest::keyClick(m_window->findChild<BottomSheet *>(), Qt::Key_Escape);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->isValid());
    }

    // Window 800 x 600: opens at 55 % (330), resizes between 40 % (240) and 85 % (510).
    void draggableExtentsResizeThePanel()
    {
        BottomSheetOptions o;
        o.initialExtent = 0.55;
        o.minExtent = 0.40;
        o.maxExtent = 0.85;
        std::optional<QVariant> result;
        auto task = storeWhenDone(BottomSheet::show(m_window.get(), new QWidget, o), &result);
        auto *sheet = m_window->findChild<BottomSheet *>();
        // 0.55 of the 600 px window is 330.
        QCOMPARE(sheet->panelGeometry().height(), 330);
        QCOMPARE(sheet->panelGeometry().bottom(), 599);

        const auto drag = [sheet](int fromY, int toY) {
            QTest::mousePress(sheet, Qt::LeftButton, {}, QPoint(400, fromY));
            QTest::mouseMove(sheet, QPoint(400, toY));
            QTest::mouseRelease(sheet, Qt::LeftButton, {}, QPoint(400, toY));
        };
        drag(300, 0); // far past the top: held at 85 %
        QCOMPARE(sheet->panelGeometry().height(), 510);
        drag(300, 420); // 120 down: 510 -> 390, and it stays there
        QCOMPARE(sheet->panelGeometry().height(), 390);
        QCOMPARE(sheet->panelGeometry().bottom(), 599);
        drag(300, 390); // 90 down from 390 is 300; the floor is 240
        QCOMPARE(sheet->panelGeometry().height(), 300);
        drag(400, 500); // only 60 below the smallest extent, then back: still open at 40 %
        QVERIFY(!result.has_value());
        QCOMPARE(sheet->panelGeometry().height(), 240);
        drag(400, 590); // far below it: dismissed
        QTRY_VERIFY(result.has_value());
    }

    // The extent is a share of the window, so halving a 400 px window gives 200.
    void sheetWithExtentsFollowsTheWindowHeight()
    {
        BottomSheetOptions o;
        o.initialExtent = 0.5;
        auto task = BottomSheet::show(m_window.get(), new QWidget, o);
        auto *sheet = m_window->findChild<BottomSheet *>();
        m_window->resize(800, 400);
        QTRY_COMPARE(sheet->panelGeometry().height(), 200);
        sheet->close();
    }

    void sheetClosedWithItsWindowEndsTheWait()
    {
        std::optional<QVariant> result;
        auto task = storeWhenDone(BottomSheet::show(m_window.get(), fixed(100, 100)), &result);
        // Destroying the window must still finish the pending wait and not leave it hanging.
        m_window.reset();
        QTRY_VERIFY(result.has_value());
    }

    void snackBarShowsPrefixedErrorThenGoes()
    {
        auto *bar
            = SnackBar::showError(m_window.get(), QStringLiteral("exportFailed"), QStringLiteral("disk full"), 60);
        QCOMPARE(bar->text(), QStringLiteral("Export failed: disk full"));
        QCOMPARE(SnackBar::current(m_window.get()), bar);
        QVERIFY(bar->geometry().bottom() < m_window->height());
        // Once the duration has passed, the window has no current bar.
        QTRY_VERIFY(!SnackBar::current(m_window.get()));
    }

    void newSnackBarReplacesOld()
    {
        SnackBar::show(m_window.get(), QStringLiteral("one"));
        auto *two = SnackBar::show(m_window.get(), QStringLiteral("two"));
        QCOMPARE(SnackBar::current(m_window.get()), two);
        // Both bars exist for a moment, the new one as current and the old one leaving.
        QCOMPARE(m_window->findChildren<SnackBar *>().size() - 1, 1); // the old one is on its way out
        QTRY_COMPARE(m_window->findChildren<SnackBar *>().size(), 1);
        QCOMPARE(SnackBar::defaultDurationMs, 2000);
    }

    void confirmDialogAnswers_data()
    {
        // `how` names the button to click, and an empty value means press Escape. The expected
        // answer is 1 for Delete, 0 for Cancel and -1 when the dialog gives no answer.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("expected"); // -1 none
        QTest::newRow("confirm") << "Delete" << 1;
        QTest::newRow("cancel") << "Cancel" << 0;
        QTest::newRow("escape") << "" << -1;
    }
    void confirmDialogAnswers()
    {
        QFETCH(QString, how);
        QFETCH(int, expected);
        std::optional<std::optional<bool>> result;
        auto task = storeWhenDone(
            showConfirmDialog(m_window.get(), {"Delete notes?", "Gone for good.", "Cancel", "Delete", true}), &result);
        auto *dialog = m_window->findChild<ThemedDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Delete notes?"));
        // The message is shown as plain text, so markup in it is not interpreted.
        QCOMPARE(dialog->messageLabel()->textFormat(), Qt::PlainText);
        if (how.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            for (auto *b : dialog->findChildren<QPushButton *>())
                if (b->text() == how)
                    b->click();
        }
        QTRY_VERIFY(result.has_value());
        // Flattens the nested answer into the same 1, 0 or -1 scale as the rows.
        QCOMPARE(result->has_value() ? int(**result) : -1, expected);
    }

    // An open dialog dims the window behind it as a sheet does, casts a shadow where the screen can show
    // one, and takes the dimming with it when it closes.
    void dialogStandsOutFromThePage_data()
    {
        QTest::addColumn<bool>("translucent");
        QTest::newRow("compositing screen") << true;
        QTest::newRow("plain screen") << false;
    }
    void dialogStandsOutFromThePage()
    {
        QFETCH(bool, translucent);
        WindowTranslucency::setOverride(translucent);
        // Drops the override even when a check fails.
        const auto restore = qScopeGuard([] { WindowTranslucency::setOverride(std::nullopt); });
        std::optional<std::optional<bool>> result;
        auto task
            = storeWhenDone(showConfirmDialog(m_window.get(), {"Quit?", "Unsaved.", "Cancel", "Quit", true}), &result);
        auto *dialog = m_window->findChild<ThemedDialog *>();
        QTRY_VERIFY(dialog && dialog->isVisible());
        auto *scrim = m_window->findChild<QWidget *>(QStringLiteral("dialogScrim"));
        QVERIFY(scrim && scrim->isVisible());
        // The scrim covers the whole window.
        QCOMPARE(scrim->geometry(), m_window->rect());
        const QColor dimmed = m_window->grab().toImage().pixelColor(5, 5);
        // A corner pixel of the window behind the dialog must read as dimmed.
        QVERIFY2(dimmed.lightness() < 140, qPrintable(dimmed.name()));

        // Rendered onto a transparent image, so the shadow's alpha can be measured.
        QImage image(dialog->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        dialog->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        const QRect panel = dialog->panelRect();
        // The panel is inset from the dialog's edges only on a translucent screen, where the
        // margin holds the shadow.
        QCOMPARE(panel == dialog->rect(), !translucent);
        if (translucent) {
            // Six pixels below the panel lies the shadow, which is partly but not fully opaque.
            const QColor below = image.pixelColor(panel.center().x(), panel.bottom() + 6);
            QVERIFY2(below.alpha() > 0 && below.alpha() < 255, qPrintable(QString::number(below.alpha())));
            // The outer corner is untouched by the shadow.
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        }

        for (auto *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Cancel"))
                b->click();
        QTRY_VERIFY(result.has_value());
        // Closing removes the scrim from the window.
        QTRY_VERIFY(!m_window->findChild<QWidget *>(QStringLiteral("dialogScrim")));
    }

    // A message that wraps to more lines at the dialog's widest than its first sizing guessed: the dialog
    // must have its final height when it is centred and shown, since a window manager may not keep a
    // window's place through a later resize; text arriving while open grows it about its centre.
    void wrappedDialogOpensCentredAtItsFinalSize_data()
    {
        QTest::addColumn<bool>("translucent");
        QTest::newRow("compositing screen") << true;
        QTest::newRow("plain screen") << false;
    }
    void wrappedDialogOpensCentredAtItsFinalSize()
    {
        QFETCH(bool, translucent);
        WindowTranslucency::setOverride(translucent);
        const auto restore = qScopeGuard([] { WindowTranslucency::setOverride(std::nullopt); });
        const QString sentence
            = QStringLiteral("Die Notizen eines anderen Kontos gehen verloren, wenn Sie fortfahren. ");
        ThemedDialog dialog(m_window.get());
        dialog.setTitle(QStringLiteral("Mit einem anderen Konto anmelden?"));
        dialog.setMessage(sentence.repeated(5));
        dialog.addAction(QStringLiteral("Abbrechen"), false);
        // True when the dialog's centre lies within 1 px of the window's centre on both axes.
        const auto overWindow = [&] {
            const QPoint offset = dialog.geometry().center() - m_window->geometry().center();
            return qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1;
        };

        dialog.open();
        const QRect shown = dialog.geometry();
        QVERIFY2(overWindow(), qPrintable(QStringLiteral("shown at %1,%2").arg(shown.x()).arg(shown.y())));
        // Lets any late resize or move happen, then checks that the geometry did not change.
        QTest::qWait(50);
        QCOMPARE(dialog.geometry(), shown);
        // The first shown height already fits the wrapped text at the final width.
        QVERIFY(dialog.height() >= dialog.layout()->totalHeightForWidth(dialog.width()));

        // A longer message while the dialog is open grows it taller at the same width, still
        // centred.
        dialog.setMessage(sentence.repeated(9));
        QTRY_VERIFY(dialog.height() > shown.height());
        QCOMPARE(dialog.width(), shown.width());
        QVERIFY2(overWindow(), qPrintable(QStringLiteral("grown at %1,%2").arg(dialog.x()).arg(dialog.y())));
    }

    void flowLayoutWraps()
    {
        QWidget host;
        // From the positions checked below, items sit 10 px apart across a row and 6 px apart
        // between rows.
        auto *flow = new FlowLayout(&host, 10, 6);
        for (int i = 0; i < 3; ++i)
            flow->addWidget(fixed(100, 30));
        // Three 100 px items with two 10 px gaps need 320 px, which fits 400 on one row.
        QCOMPARE(flow->heightForWidth(400), 30);
        // At 250 px only two fit (210 px), so the third wraps to a second row.
        QCOMPARE(flow->heightForWidth(250), 30 + 6 + 30);
        // Narrower than one item, each sits on its own row: 3 × 30 + 2 × 6 = 102.
        QCOMPARE(flow->heightForWidth(90), 3 * 30 + 2 * 6);
        flow->setGeometry(QRect(0, 0, 250, 66));
        // The wrapped third item starts the second row at y = 30 + 6.
        QCOMPARE(flow->itemAt(2)->geometry().topLeft(), QPoint(0, 36));
        QCOMPARE(flow->itemAt(1)->geometry().topLeft(), QPoint(110, 0));
    }

    // A 390 px window keeps the full width, and wider windows are held to 840 or 900 px.
    void responsiveBodyLimitsWidth_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("childWidth");
        QTest::newRow("phone") << 390 << 390;
        QTest::newRow("tablet") << 900 << 840;
        QTest::newRow("desktop") << 1280 << 900;
    }
    void responsiveBodyLimitsWidth()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, childWidth);
        auto *child = new QLabel(QStringLiteral("body"));
        auto *body = new ResponsiveBody(child, m_window.get());
        m_window->resize(windowWidth, 700);
        body->setGeometry(0, 0, windowWidth, 700);
        body->show();
        QCOMPARE(child->width(), childWidth);
        // The child is centred. For example, (1280 - 900) / 2 = 190.
        QCOMPARE(child->x(), (windowWidth - childWidth) / 2);
    }
};

QTEST_MAIN(SharedWidgetsTest)
#include "shared_widgets_test.moc"
