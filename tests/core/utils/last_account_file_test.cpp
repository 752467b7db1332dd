#include "core/utils/last_account_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;

namespace {

// What an earlier build takes for the last account: the whole file, trimmed.
QString readByAnEarlierBuild()
{
    QFile f(LastAccountFile::path());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QStringLiteral("<none>");
}

void writeByHand(const QByteArray &content)
{
    QFile f(LastAccountFile::path());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

const QString none = QStringLiteral("<none>");

std::optional<QString> orNone(const QString &value)
{
    return value == none ? std::nullopt : std::optional<QString>(value);
}

} // namespace

class LastAccountFileTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    int m_run = 0;

private Q_SLOTS:
    void init()
    {
        const QString home = m_home.path() + "/" + QString::number(++m_run);
        qputenv("NORVEL_HOME_OVERRIDE", home.toUtf8());
    }

    // Whatever it was written over, the record reads as the uid alone to an earlier build, and as uid and
    // over here.
    void earlierBuildsReadTheUidAlone_data()
    {
        QTest::addColumn<QString>("over");
        QTest::newRow("over not known") << none;
        QTest::newRow("over an empty keychain") << "";
        QTest::newRow("over another account") << "uidA";
    }
    void earlierBuildsReadTheUidAlone()
    {
        QFETCH(QString, over);
        LastAccountFile::write("uidB", orNone(over));
        QCOMPARE(readByAnEarlierBuild(), QStringLiteral("uidB"));
        const LastAccountFile::Record r = LastAccountFile::read();
        QCOMPARE(r.uid, std::optional<QString>("uidB"));
        QCOMPARE(r.over, orNone(over));
        QVERIFY(!r.lost);

        LastAccountFile::remove();
        QCOMPARE(QDir(QFileInfo(LastAccountFile::path()).path()).entryList(QDir::Files), QStringList());
    }

    // A file of the previous build (its over on a second line) or of an earlier one (the uid alone, written
    // over this build's record of another account): read right, and left in the form earlier builds read.
    void readsWhatOtherBuildsWrote_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("over");
        QTest::newRow("previous build, over another account") << QByteArray("uidB\nover:uidA") << "uidB"
                                                              << "uidA";
        QTest::newRow("previous build, over an empty keychain") << QByteArray("uidB\nover:") << "uidB"
                                                                << "";
        QTest::newRow("earlier build, over this build's record of A") << QByteArray("uidC\n") << "uidC" << none;
    }
    void readsWhatOtherBuildsWrote()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, uid);
        QFETCH(QString, over);
        LastAccountFile::write("uidA", QStringLiteral("uidZ"));
        writeByHand(content);
        for (int read = 0; read < 2; ++read) {
            const LastAccountFile::Record r = LastAccountFile::read();
            QCOMPARE(r.uid, std::optional<QString>(uid));
            QCOMPARE(r.over, orNone(over));
            QCOMPARE(readByAnEarlierBuild(), uid);
        }
    }
};

QTEST_GUILESS_MAIN(LastAccountFileTest)
#include "last_account_file_test.moc"
