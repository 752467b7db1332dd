#include "answering_save_file_picker.h"
#include "core/utils/atomic_file.h"
#include "coro_test.h"
#include "memory_secure_store.h"
#include "services/export_save_as.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

class ExportSaveAsTest : public QObject
{
    Q_OBJECT

private slots:
    // The copy runs on a worker thread; its failure reaches the caller as the type it was thrown as, so a
    // source that cannot be read is told apart from a place that cannot be written. An export removed
    // before the user picked a place fails too, instead of passing as saved.
    void failureKeepsItsKind_data()
    {
        QTest::addColumn<QString>("source"); // relative to the test folder
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("readFailure");
        QTest::addColumn<QString>("message");
        QTest::newRow("source gone") << "exports/gone.pdf"
                                     << "mine/gone.pdf" << true << "Cannot read ";
        QTest::newRow("folder missing") << "exports/budget.pdf"
                                        << "absent/budget.pdf" << false << "Cannot write ";
    }
    void failureKeepsItsKind()
    {
        QFETCH(QString, source);
        QFETCH(QString, answer);
        QFETCH(bool, readFailure);
        QFETCH(QString, message);
        QTemporaryDir dir;
        MemorySecureStoreGuard store;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("exports")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("mine")));
        QFile exported(dir.filePath(QStringLiteral("exports/budget.pdf")));
        QVERIFY(exported.open(QIODevice::WriteOnly));
        exported.write("%PDF-1.4 budget");
        exported.close();
        AnsweringSaveFilePicker picker;
        picker.answer = dir.filePath(answer);
        ExportSaveAs saver(picker);

        QString caught;
        bool wasRead = false;
        bool wasWrite = false;
        try {
            runTask(saver.saveCopy(dir.filePath(source)));
        } catch (const FileReadException &e) {
            wasRead = true;
            caught = QString::fromUtf8(e.what());
        } catch (const FileWriteException &e) {
            wasWrite = true;
            caught = QString::fromUtf8(e.what());
        } catch (const std::exception &e) {
            caught = QString::fromUtf8(e.what());
        }
        QVERIFY2(caught.startsWith(message), qPrintable(caught));
        QCOMPARE(wasRead, readFailure);
        QCOMPARE(wasWrite, !readFailure);
        QVERIFY(!QFileInfo::exists(dir.filePath(answer)));
    }
};

QTEST_GUILESS_MAIN(ExportSaveAsTest)
#include "export_save_as_test.moc"
