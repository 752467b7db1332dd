#include "core/utils/atomic_file.h"
#include "core/utils/write_faults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace norvel;

Q_DECLARE_METATYPE(norvel::WriteFaults::Step)

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

class AtomicFileTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    QString target() const { return m_tmp.path() + "/f.json"; }

private Q_SLOTS:
    void init()
    {
        QFile::remove(target());
        QFile::remove(target() + ".tmp");
        QFile f(target());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    void cleanup() { WriteFaults::clear(); }

    // Each step failing once: the error names the system's reason, the old content stays whole unless the
    // rename already happened, no twin is left to fill a full disk, and the next write goes through.
    void everyStepFailingOnce_data()
    {
        QTest::addColumn<WriteFaults::Step>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("viaQFile");
        QTest::addColumn<QByteArray>("contentAfter");
        const QByteArray old("old");
        QTest::newRow("twin write, disk full") << WriteFaults::Step::Write << ENOSPC << false << old;
        QTest::newRow("twin write, read-only") << WriteFaults::Step::Write << EROFS << false << old;
        QTest::newRow("twin fsync") << WriteFaults::Step::Sync << EIO << false << old;
        QTest::newRow("rename") << WriteFaults::Step::Rename << EROFS << false << old;
        // The new content is in place but not known to be on the disk: reported, so it is written again.
        QTest::newRow("folder fsync") << WriteFaults::Step::FolderSync << EIO << false << QByteArray("new");
        QTest::newRow("flush of a file written through QFile") << WriteFaults::Step::Write << ENOSPC << true << old;
        QTest::newRow("fsync of a file written through QFile") << WriteFaults::Step::Sync << EIO << true << old;
    }
    void everyStepFailingOnce()
    {
        QFETCH(WriteFaults::Step, step);
        QFETCH(int, error);
        QFETCH(bool, viaQFile);
        QFETCH(QByteArray, contentAfter);
        const auto write = [&] {
            if (!viaQFile) {
                AtomicFile::write(target(), "new");
                return;
            }
            QFile twin(target() + ".part");
            QVERIFY(twin.open(QIODevice::WriteOnly));
            twin.write("new");
            AtomicFile::commit(twin, target());
        };

        WriteFaults::failNext(step, error);
        QString message;
        try {
            write();
        } catch (const std::runtime_error &e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.endsWith(QString::fromLocal8Bit(std::strerror(error))), qPrintable(message));
        QCOMPARE(readFile(target()), contentAfter);
        if (!viaQFile)
            QVERIFY(!QFile::exists(target() + ".tmp"));

        write();
        QCOMPARE(readFile(target()), QByteArray("new"));
    }

    // A disk that stays full fails every write until it is cleared.
    void faultThatStays()
    {
        WriteFaults::failEvery(WriteFaults::Step::Write, ENOSPC);
        for (int i = 0; i < 3; ++i)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, AtomicFile::write(target(), "new"));
        QCOMPARE(readFile(target()), QByteArray("old"));
        WriteFaults::clear();
        AtomicFile::write(target(), "new");
        QCOMPARE(readFile(target()), QByteArray("new"));
    }
};

QTEST_GUILESS_MAIN(AtomicFileTest)
#include "atomic_file_test.moc"
