// Start-up: time from process start to the first frame, for a bare Qt Widgets window and for the program
// (NORVEL_STARTUP_PROBE=1: no splash minimum, no animations; the program reports its first frame of the
// root view and of the home view, then quits), in the same run, each run a fresh process with a fresh home.
// Also the peak memory (VmHWM) and the number of shared libraries mapped at the home view's first frame.
//
//   startup_bench [runs]        (default 10)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Report
{
    double ms = 0;
    double peakKb = 0;
    double libraries = 0;
};

// Starts `program` and collects "<what> <peak kB> <libraries>" lines with the time each arrived.
bool runOnce(const QString &program, const QProcessEnvironment &env, QMap<QByteArray, Report> &out)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    while (p.waitForReadyRead(30000) || p.canReadLine()) {
        while (p.canReadLine()) {
            const QList<QByteArray> parts = p.readLine().trimmed().split(' ');
            if (parts.size() >= 2)
                out.insert(parts[0], Report{t.nsecsElapsed() / 1e6, parts[1].toDouble(), parts.value(2).toDouble()});
        }
        if (p.state() == QProcess::NotRunning)
            break;
    }
    p.waitForFinished(10000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::vector<double> bare, root, home, peak, bareLibs, libs, barePeak;
    for (int i = 0; i < runs; ++i) {
        QMap<QByteArray, Report> b, ours;
        if (!runOnce(QStringLiteral(NORVEL_BARE_WINDOW), env, b) || !b.contains("root"))
            return 1;
        QTemporaryDir homeDir; // a new user every run
        QProcessEnvironment ourEnv = env;
        ourEnv.insert(QStringLiteral("NORVEL_HOME_OVERRIDE"), homeDir.path());
        ourEnv.insert(QStringLiteral("NORVEL_STARTUP_PROBE"), QStringLiteral("1"));
        if (!runOnce(QStringLiteral(NORVEL_PROGRAM), ourEnv, ours) || !ours.contains("root")
            || !ours.contains("home")) {
            std::fprintf(stderr, "run %d: the program did not report both views\n", i);
            return 1;
        }
        bare.push_back(b["root"].ms);
        barePeak.push_back(b["root"].peakKb);
        bareLibs.push_back(b["root"].libraries);
        root.push_back(ours["root"].ms);
        home.push_back(ours["home"].ms);
        peak.push_back(ours["home"].peakKb);
        libs.push_back(ours["home"].libraries);
    }
    const double mb = median(bare), mr = median(root), mh = median(home);
    std::printf("startup_bench: median of %d runs, process start -> first frame (splash minimum and animations off)\n",
                runs);
    std::printf("  bare Qt Widgets window:         %7.1f ms   peak %5.1f MiB   %3.0f libraries\n", mb,
                median(barePeak) / 1024, median(bareLibs));
    std::printf("  our root view:                  %7.1f ms   (%.2fx the bare window; goal 3x)\n", mr,
                mb > 0 ? mr / mb : 0);
    std::printf("  our home view:                  %7.1f ms   (goal 250 ms)\n", mh);
    std::printf("  our peak memory (VmHWM):        %7.1f MiB  (max %.1f; goal 60 MiB)\n", median(peak) / 1024,
                *std::max_element(peak.begin(), peak.end()) / 1024);
    std::printf("  shared libraries at home view:  %7.0f\n", median(libs));
    return 0;
}
