/*
 * Tests the notice shown when a link cannot be opened. For each kind of URL it checks the notice's
 * title and message, the text shown in the "address" label and the label of the copy button.
 * Clicking that button should put the text into a recording clipboard and close the notice.
 */
#include "presentation/shared/kit/themed_dialog.h"
#include "presentation/shared/notices/link_failure_notice.h"
#include "recording_clipboard.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class LinkFailureNoticeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a URL, the text shown and copied for it, and the copy button's label; a
    // mailto link with a recipient shows only the address.
    void copiesWhatCanBeOpenedByHand_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("web page") << QUrl(QStringLiteral("https://example.org/privacy?lang=de"))
                                  << QStringLiteral("https://example.org/privacy?lang=de")
                                  << QStringLiteral("Copy address");
        QTest::newRow("support mail") << QUrl(QStringLiteral("mailto:help@example.org?subject=Norvelo%20Support"))
                                      << QStringLiteral("help@example.org") << QStringLiteral("Copy address");
        // A note sent by mail has no recipient: its message is what the user can paste elsewhere.
        QTest::newRow("note by mail") << QUrl(
            QStringLiteral("mailto:?subject=Q3%20plan&body=Spend%20less%20%26%20save"))
                                      << QStringLiteral("Q3 plan\n\nSpend less & save") << QStringLiteral("Copy");
        // A local file shows its path, spaces included, as it would be typed by hand.
        QTest::newRow("exported file") << QUrl::fromLocalFile(QStringLiteral("/tmp/exports/q3 plan.pdf"))
                                       << QStringLiteral("/tmp/exports/q3 plan.pdf") << QStringLiteral("Copy path");
    }

    // The notice says that no program could open it, shows what can be copied, and copies it on request.
    void copiesWhatCanBeOpenedByHand()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, text);
        QFETCH(QString, label);
        RecordingClipboard clipboard;
        // A QPointer is used because the dialog is deleted after copying and this pointer then
        // becomes null.
        QPointer<ThemedDialog> notice = LinkFailureNotice::show(nullptr, url, clipboard);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->titleLabel()->text(), QStringLiteral("Couldn't open this"));
        QVERIFY(notice->messageLabel()->text().startsWith(QStringLiteral("No program on this computer")));
        QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("address"))->text(), text);
        QPushButton *copy = nullptr;
        for (QPushButton *b : notice->findChildren<QPushButton *>())
            if (b->text() == label)
                copy = b;
        QVERIFY(copy);
        copy->click();
        QTRY_COMPARE(clipboard.texts, QStringList{text});
        // The notice closes by itself after copying; the QPointer turning null shows it has been
        // deleted.
        QTRY_VERIFY(!notice);
    }
};

QTEST_MAIN(LinkFailureNoticeTest)
#include "link_failure_notice_test.moc"
