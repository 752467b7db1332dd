// Exports a note with a three-hour transcript (about 150,000 characters, mixed scripts) to PDF and
// DOCX and prints the time of each, the file sizes and peak memory, beside the time LibreOffice takes
// to turn the same DOCX into a PDF. Run by hand: build/bench/export_bench
#include "recording_clipboard.h"
#include "recording_share_sink.h"
#include "recording_url_launcher.h"
#include "services/share_service.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace norvel;
using namespace norvel::test;

namespace {
// ru_maxrss is counted in kilobytes on Linux, so dividing by 1024 gives megabytes. The value is
// the peak over the whole run, including both exports.
long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Three hours of speech: lines of about 100 characters, mostly English with Japanese, Korean,
// Chinese and Arabic ones mixed in.
QString threeHourTranscript()
{
    // Each entry already carries a speaker prefix. Lines are appended in turn and each is followed
    // by a newline.
    const QStringList lines = {
        QStringLiteral(
            "Speaker 1: Let's go through the quarterly numbers once more and agree on the next steps today."),
        QStringLiteral(
            "Speaker 2: 来週までに予算案を確認して、関係者全員に共有することにしましょう。よろしくお願いします。"),
        QStringLiteral(
            "Speaker 3: 다음 회의 전까지 일정과 예산을 다시 검토하고 결과를 팀에 공유하겠습니다. 감사합니다."),
        QStringLiteral("Speaker 4: 我们需要在月底之前完成预算审核，并把最终方案发给所有相关负责人确认。谢谢大家。"),
        QStringLiteral("Speaker 5: سنراجع الميزانية مرة أخرى قبل الاجتماع القادم ونرسل النتائج إلى الفريق بأكمله."),
    };
    QString t;
    int i = 0;
    // The loop stops once the size, counted in UTF-16 code units, reaches 150,000. The result can
    // overshoot by up to one line plus its newline.
    while (t.size() < 150000)
        t += lines[i++ % lines.size()] + QLatin1Char('\n');
    return t;
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    RecordingShareSink sink;
    RecordingUrlLauncher launcher;
    RecordingClipboard clipboard;
    ShareService::Options options;
    // Any file the service writes through this folder lands in the temporary directory and is
    // deleted with it.
    options.exportFolder = [&] { return dir.path(); };
    ShareService service(sink, launcher, clipboard, options);

    const QString transcript = threeHourTranscript();
    QList<MeetingPoint> points;
    // Twelve points alternate by parity: even i gives "decision" and odd i gives "action", e.g. i
    // = 3 yields "action" with "Point 3: …".
    for (int i = 0; i < 12; ++i)
        points << MeetingPoint{i % 2 ? QStringLiteral("action") : QStringLiteral("decision"),
                               QStringLiteral("Point %1: follow up on the budget review with finance").arg(i)};
    const MeetingNote note({.transcript = transcript,
                            .title = QStringLiteral("Quarterly planning (three hours)"),
                            .summary = QStringLiteral("A long planning meeting.\nBudget, hiring and the roadmap."),
                            .points = points,
                            .participants = {QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Chen")},
                            .tags = {QStringLiteral("planning"), QStringLiteral("budget")},
                            .category = QStringLiteral("planning"),
                            .durationSeconds = 10800.0,
                            .recordedAt = DateTime::local(2026, 3, 2, 9, 0)});
    std::printf("transcript: %lld characters\n", qint64(transcript.size()));

    // The first PDF export also loads the fonts; the second shows the steady cost.
    for (int round = 1; round <= 2; ++round) {
        // A fresh timer each round, so round 1 includes whatever the first PDF build loads and
        // round 2 shows the repeat cost.
        QElapsedTimer t;
        t.start();
        // The document comes back as bytes in memory, so the timing covers building the PDF but no
        // file write.
        const QByteArray pdf = service.fileBytes(u"pdf", note);
        std::printf("PDF  export %d: %6lld ms, %8lld bytes\n", round, t.elapsed(), qint64(pdf.size()));
    }
    QElapsedTimer t;
    t.start();
    const QByteArray docx = service.fileBytes(u"docx", note);
    std::printf("DOCX export:   %6lld ms, %8lld bytes\n", t.elapsed(), qint64(docx.size()));
    // Peak resident memory here covers both PDF rounds and the DOCX export.
    std::printf("peak memory:   %ld MB\n", peakRssMb());

    const QString docxPath = dir.path() + QStringLiteral("/bench.docx");
    QFile f(docxPath);
    // Exit code 1 unless the full DOCX reaches disk, since LibreOffice must convert exactly the
    // bytes just timed.
    if (!f.open(QIODevice::WriteOnly) || f.write(docx) != docx.size())
        return 1;
    f.close();
    // Without soffice on the search path, the run ends with exit code 0 after printing the export
    // figures.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        std::printf("LibreOffice: not installed, no comparison\n");
        return 0;
    }
    QProcess office;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME points at the temporary directory, so LibreOffice builds its user profile there. The
    // measured time therefore includes setting up a fresh profile.
    env.insert(QStringLiteral("HOME"), dir.path());
    office.setProcessEnvironment(env);
    t.restart();
    office.start(QStringLiteral("soffice"),
                 {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                  QStringLiteral("--outdir"), dir.path(), docxPath});
    // Waits up to 300,000 ms, five minutes, for the conversion. The time printed is whatever
    // elapsed until the wait returned.
    office.waitForFinished(300000);
    std::printf("LibreOffice DOCX -> PDF: %lld ms (exit %d, includes its start-up)\n", t.elapsed(), office.exitCode());
    return 0;
}
