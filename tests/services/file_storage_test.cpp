/*
 * Covers the upload error path of the file storage provider. A signed-in client uploads bytes
 * through a fake cloud whose storage handler always refuses, and the exception text is compared
 * with the expected prefix, status and message.
 */
#include "cloud_account_fixture.h"
#include "config/cloud_providers.h"
#include "services/file_storage.h"

#include <QTest>

#include <limits>

using namespace norvel;
using namespace norvel::test;

class FileStorageTest : public QObject
{
    Q_OBJECT

private slots:
    // The refusal's message is read from a reply led by a byte order mark; a leading U+FEFF in it stays.
    void refusalKeepsALeadingMark()
    {
        CloudAccountFixture account;
        const QString mark(QChar(0xFEFF));
        account.cloud.addHandler(QStringLiteral("/storage"), [mark](const HttpRequest &) {
            HttpResponse r
                = FakeCloud::error(403, QStringLiteral("PERMISSION_DENIED"), mark + QStringLiteral("denied"));
            // The three UTF-8 bytes of the mark go before the encoded reply, so the reader must
            // skip them to parse the body, while the message's own U+FEFF inside the JSON has to
            // survive.
            r.body.prepend("\xEF\xBB\xBF");
            return r;
        });
        ProviderContainer clients;
        clients.read(cloudAuthProvider)
            .setSession(CloudUser{QStringLiteral("u1"), {}, {}, {}}, account.cloud.idTokenFor(QStringLiteral("u1")),
                        QString(), std::numeric_limits<qint64>::max());
        try {
            runTask(clients.read(fileStorageProvider)
                        .uploadBytes("log", QStringLiteral("user-logs/u1/a.log"), QStringLiteral("text/plain")));
            // Reaching this line means the upload did not throw.
            QFAIL("no error");
        } catch (const FileStorageException &e) {
            // Expected text: a fixed prefix, the HTTP status, then the message with its leading
            // mark.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("upload failed: HTTP 403 ") + mark + "denied");
        }
    }
};

QTEST_GUILESS_MAIN(FileStorageTest)
#include "file_storage_test.moc"
