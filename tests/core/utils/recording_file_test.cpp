/*
 * Checks that RecordingFile::remove deletes a regular file named recording_<digits>.wav or .m4a
 * directly inside the recordings folder, once dot-dot steps are resolved. It must refuse the other
 * shapes the rows try: other names, other extensions, subfolders, paths outside the folder,
 * symlinks and folders. Each row builds its path from placeholders, creates a file, folder or link
 * there, then checks the outcome, the byte count, what is left on disk and the log. A refused path
 * logs one prefixed line, a missing or empty path logs nothing, and a file elsewhere under the
 * home folder must survive every row.
 */
#include "core/utils/app_paths.h"
#include "core/utils/recording_file.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {

// Creates the parent folders and writes five bytes, the byte count a successful removal reports.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("audio");
}

} // namespace

// Audio paths come from the note file and the cloud: only our own recordings may be deleted.
class RecordingFileTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

private Q_SLOTS:
    // One home folder serves every row, so rows use distinct recording numbers to keep one row's
    // files out of another's.
    void initTestCase() { qputenv("NORVEL_HOME_OVERRIDE", m_home.path().toUtf8()); }

    void remove_data()
    {
        QTest::addColumn<QString>("kind"); // how the path is made
        QTest::addColumn<QString>("path"); // {docs}: the recordings folder, {home}: outside it
        QTest::addColumn<QString>("outcome"); // removed, missing, refused
        QTest::newRow("wav recording") << "file"
                                       << "{docs}/recording_1700000000000.wav"
                                       << "removed";
        QTest::newRow("m4a recording") << "file"
                                       << "{docs}/recording_1.m4a"
                                       << "removed";
        // sub/.. resolves back into the folder, so this counts as directly inside it.
        QTest::newRow("through a dot-dot inside the folder") << "file"
                                                             << "{docs}/sub/../recording_2.wav"
                                                             << "removed";
        QTest::newRow("missing") << "none"
                                 << "{docs}/recording_3.wav"
                                 << "missing";
        QTest::newRow("empty path") << "none"
                                    << ""
                                    << "missing";
        QTest::newRow("other name") << "file"
                                    << "{docs}/notes.wav"
                                    << "refused";
        QTest::newRow("other extension") << "file"
                                         << "{docs}/recording_4.mp3"
                                         << "refused";
        QTest::newRow("no digits") << "file"
                                   << "{docs}/recording_.wav"
                                   << "refused";
        QTest::newRow("suffix after the name") << "file"
                                               << "{docs}/recording_5.wav.bak"
                                               << "refused";
        QTest::newRow("in a subfolder") << "file"
                                        << "{docs}/sub/recording_6.wav"
                                        << "refused";
        QTest::newRow("outside the folder") << "file"
                                            << "{home}/recording_7.wav"
                                            << "refused";
        // Resolving the dot-dot lands in the folder's parent, which is refused.
        QTest::newRow("out of the folder by dot-dot") << "file"
                                                      << "{docs}/../recording_8.wav"
                                                      << "refused";
        // A symlink with an accepted name whose target is the precious file outside the folder.
        QTest::newRow("link to a file outside") << "link"
                                                << "{docs}/recording_9.wav"
                                                << "refused";
        QTest::newRow("folder named like a recording") << "dir"
                                                       << "{docs}/recording_10.wav"
                                                       << "refused";
    }
    void remove()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(QString, outcome);
        const QString docs = AppPaths::documentsDir();
        // Copies the row's path before replace, since replace edits the string in place.
        const QString full = QString(path).replace("{docs}", docs).replace("{home}", m_home.path());
        const QString target = m_home.path() + "/elsewhere/precious.txt";
        touch(target);
        // The sub folder must exist for the dot-dot and subfolder rows.
        QDir().mkpath(docs + "/sub");
        if (kind == "file")
            touch(full);
        else if (kind == "dir")
            QVERIFY(QDir().mkpath(full));
        else if (kind == "link")
            QVERIFY(QFile::link(target, full));

        LogCapture log;
        const auto r = RecordingFile::remove(full, "[T] ");
        const QFileInfo after(full);
        if (outcome == "removed") {
            QCOMPARE(r.outcome, RecordingFile::Removal::Removed);
            QCOMPARE(r.bytes, qint64(5));
            QVERIFY(!after.exists());
        } else if (outcome == "missing") {
            QCOMPARE(r.outcome, RecordingFile::Removal::Missing);
            QVERIFY(log.lines().isEmpty());
        } else {
            QCOMPARE(r.outcome, RecordingFile::Removal::Refused);
            // For the link row, exists follows the link to its target, while isSymLink checks the
            // link itself.
            QVERIFY(after.exists() || after.isSymLink());
            QVERIFY(log.contains("[T] Left alone an audio path outside the recordings folder: " + full));
        }
        // In every row, the file outside the folder, which is also the link's target, must still
        // exist.
        QVERIFY(QFile::exists(target));
    }
};

QTEST_GUILESS_MAIN(RecordingFileTest)
#include "recording_file_test.moc"
