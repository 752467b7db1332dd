/*
 * Checks the avatar loader's two gates. Loading gives no picture at once for any URL that is not
 * https with a host, and decoding rejects bytes that are not an image or exceed a pixel cap.
 */
#include "coro_test.h"
#include "services/avatar_loader.h"

#include <QBuffer>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
// Encodes a solid red w by h image as PNG bytes in memory.
QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

class AvatarLoaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only https is fetched; anything else gives no picture at once.
    void onlyHttps_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("http") << "http://127.0.0.1:9/a.png";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("no host") << "https:///a.png";
        QTest::newRow("garbage") << "not a url";
    }
    void onlyHttps()
    {
        QFETCH(QString, url);
        QVERIFY(!runTask(AvatarLoader::load(QUrl(url))));
    }

    void decodeWithinThePixelCap()
    {
        // 10 by 10 is 100 pixels: a cap of 100 accepts it and 99 rejects it, so the cap is
        // inclusive.
        QVERIFY(AvatarLoader::decode(png(10, 10), 100));
        QVERIFY(!AvatarLoader::decode(png(10, 10), 99));
        QVERIFY(!AvatarLoader::decode(QByteArray("not an image"), 100));
    }
};

QTEST_MAIN(AvatarLoaderTest)
#include "avatar_loader_test.moc"
