/*
 * Writes crash reports from state prepared in advance. install() opens the pending file, fixes its
 * final name, warms backtrace() and hooks fatal signals, std::terminate, Qt messages and exit.
 * Every fatal path goes through writeFatal(), which writes the body once with plain write() calls,
 * syncs, closes and renames the pending file to its crash name; onExit() unlinks it instead after
 * a normal end. The ring of the last 64 log lines is fed by log() and by each non-fatal Qt message
 * and copied into every report. recordError() writes a separate report for a survived error and
 * leaves the pending file alone.
 */
#include "core/utils/crash_reporter.h"

#include "core/utils/app_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvel {

namespace {

constexpr int kRingLines = 64;
constexpr int kLineBytes = 480;
constexpr int kPathBytes = 4096;
constexpr int kFrames = 64;

// Everything a signal handler reads lives in fixed buffers prepared in advance.
char g_uid[256] = {0};
char g_ring[kRingLines][kLineBytes] = {{0}};
// Counts lines ever logged; a line goes to slot count % 64, so the counter only grows and the
// newest 64 lines sit at its last 64 values.
std::atomic<unsigned> g_ringNext{0};
// Holds -1 whenever there is no pending file to write: before install and after a report or a
// normal exit.
int g_fd = -1;
char g_pendingPath[kPathBytes] = {0};
char g_finalPath[kPathBytes] = {0};
// Set by the first of writeFatal() or onExit(), so the pending file is written or removed once
// only.
std::atomic<bool> g_reported{false};
std::atomic<bool> g_installed{false};
QString g_dir;
QtMessageHandler g_previousHandler = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
char g_altStack[64 * 1024];
const int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void put(int fd, const char *s)
{
    if (!s)
        return;
    size_t n = std::strlen(s);
    // Loops over partial writes; an error or a zero-byte write drops the rest of the string, since
    // a handler has nowhere to report it.
    while (n > 0) {
        const ssize_t w = ::write(fd, s, n);
        if (w <= 0)
            return;
        s += w;
        n -= size_t(w);
    }
}

void putNumber(int fd, long long v)
{
    char buf[32];
    int i = 31;
    buf[i] = 0;
    const bool neg = v < 0;
    // The negation is done in unsigned arithmetic so the most negative value also converts; -42
    // gives u = 42, the digits "42", then "-42".
    unsigned long long u = neg ? 0ULL - (unsigned long long)v : (unsigned long long)v;
    do {
        buf[--i] = char('0' + u % 10);
        u /= 10;
    } while (u && i > 1);
    if (neg)
        buf[--i] = '-';
    put(fd, buf + i);
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "signal";
    }
}

void copyLine(char *dst, const QByteArray &src)
{
    // Lines are cut to 479 bytes to keep room for the terminating zero; a cut can fall inside a
    // multi-byte UTF-8 character.
    const qsizetype n = std::min<qsizetype>(src.size(), kLineBytes - 1);
    std::memcpy(dst, src.constData(), size_t(n));
    dst[n] = 0;
}

void writeBody(int fd, const char *reason, const char *detail, long long sig)
{
    put(fd, "Norvel crash report\nreason: ");
    put(fd, reason);
    if (sig > 0) {
        put(fd, " ");
        put(fd, signalName(int(sig)));
        put(fd, " (");
        putNumber(fd, sig);
        put(fd, ")");
    }
    put(fd, "\n");
    if (detail && *detail) {
        put(fd, "detail: ");
        put(fd, detail);
        put(fd, "\n");
    }
    put(fd, "user: ");
    put(fd, g_uid);
    put(fd, "\npid: ");
    putNumber(fd, ::getpid());
    put(fd, "\ntime: ");
    putNumber(fd, (long long)::time(nullptr));
    put(fd, "\nlog:\n");
    const unsigned next = g_ringNext.load();
    // Only the last 64 counts are read, oldest first: with next = 70 the loop prints counts 6 to
    // 69, that is slots 6 to 63, then 0 to 5.
    for (unsigned i = next > kRingLines ? next - kRingLines : 0; i < next; ++i) {
        put(fd, "  ");
        put(fd, g_ring[i % kRingLines]);
        put(fd, "\n");
    }
    put(fd, "backtrace:\n");
    void *frames[kFrames];
    // backtrace_symbols_fd writes the symbol lines straight to the descriptor, without the
    // allocation that backtrace_symbols needs.
    const int n = ::backtrace(frames, kFrames);
    ::backtrace_symbols_fd(frames, n, fd);
}

// The fatal report: written once, into the file opened at install, then moved to its final name.
void writeFatal(const char *reason, const char *detail, int sig)
{
    // exchange lets only the first fatal path write; a second signal or a nested failure returns
    // at once.
    if (g_reported.exchange(true) || g_fd < 0)
        return;
    writeBody(g_fd, reason, detail, sig);
    ::fsync(g_fd);
    ::close(g_fd);
    g_fd = -1;
    ::rename(g_pendingPath, g_finalPath);
}

void onSignal(int sig)
{
    // After the report the signal is raised again, so the process still ends by that signal.
    writeFatal("fatal signal", nullptr, sig);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void onTerminate()
{
    // Rethrowing the current exception is the only way to reach its what(); anything not derived
    // from std::exception keeps this text.
    QByteArray what = "unknown exception";
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &ex) {
            what = ex.what();
        } catch (...) { }
    }
    writeFatal("uncaught exception", what.constData(), 0);
    ::signal(SIGABRT, SIG_DFL);
    // SIGABRT was reset first, so abort() ends the process without entering onSignal; g_reported
    // would also stop a second report.
    std::abort();
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A fatal message goes straight into the report; every other message only feeds the ring.
    if (type == QtFatalMsg) {
        const QByteArray text = message.toUtf8();
        writeFatal("fatal error", text.constData(), 0);
    } else {
        const unsigned slot = g_ringNext.fetch_add(1);
        copyLine(g_ring[slot % kRingLines], message.toUtf8());
    }
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
    } else {
        // Qt's own output, as without a handler (qt_message_output would call this handler again).
        const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
        put(STDERR_FILENO, text.constData());
    }
}

void onExit()
{
    // A normal end: the prepared file goes away unused.
    if (g_reported.exchange(true) || g_fd < 0)
        return;
    ::close(g_fd);
    g_fd = -1;
    ::unlink(g_pendingPath);
}

void copyPath(char *dst, const QString &path)
{
    const QByteArray b = QFile::encodeName(path);
    const qsizetype n = std::min<qsizetype>(b.size(), kPathBytes - 1);
    std::memcpy(dst, b.constData(), size_t(n));
    dst[n] = 0;
}

} // namespace

bool CrashReporter::install(const QString &dir)
{
    if (g_installed.load())
        return true;
    if (!QFileInfo(dir).isDir() && !AppPaths::ensurePrivateDir(dir))
        return false;
    // Prepared files of runs that died without a report (killed) are empty: remove them.
    for (const QFileInfo &f : QDir(dir).entryInfoList({QStringLiteral(".pending-*")}, QDir::Files | QDir::Hidden)) {
        // For ".pending-1234.txt" the complete base name is ".pending-1234" and the part after the
        // first hyphen is 1234.
        const pid_t pid = pid_t(f.completeBaseName().section(QLatin1Char('-'), 1).toLongLong());
        // An empty file is removed only when its pid is not this process and either fails to parse
        // or kill(pid, 0) fails, as it does for a pid no longer running; non-empty files stay.
        if (f.size() == 0 && pid != ::getpid() && (pid <= 0 || ::kill(pid, 0) != 0))
            QFile::remove(f.absoluteFilePath());
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString pid = QString::number(::getpid());
    // Both paths are encoded now into fixed buffers, because the handlers cannot allocate or call
    // into Qt.
    copyPath(g_pendingPath, dir + QStringLiteral("/.pending-") + pid + QStringLiteral(".txt"));
    // The final name carries this run's start time and pid, so the fatal report of this run gets
    // the name fixed here.
    copyPath(g_finalPath, dir + QStringLiteral("/crash-") + stamp + QLatin1Char('-') + pid + QStringLiteral(".txt"));
    g_fd = ::open(g_pendingPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (g_fd < 0)
        return false;
    g_dir = dir;

    // backtrace() loads its unwinder on first use; do that now, not inside a signal handler.
    void *warm[2];
    ::backtrace(warm, 2);

    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof(g_altStack);
    ::sigaltstack(&ss, nullptr); // a stack overflow still gets its report
    struct sigaction sa
    { };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND restores the default action on entry, so a fault inside the handler ends the
    // process instead of entering it again.
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
    g_previousTerminate = std::set_terminate(onTerminate);
    g_previousHandler = qInstallMessageHandler(onMessage);
    // onExit runs on a normal exit and removes the unused pending file.
    std::atexit(onExit);
    g_installed = true;
    return true;
}

bool CrashReporter::isInstalled()
{
    return g_installed.load();
}

QString CrashReporter::reportDir()
{
    return g_dir;
}

void CrashReporter::setUserId(const QString &uid)
{
    // The id is cut to 255 bytes so the buffer always ends in a zero; the memset clears what a
    // longer earlier id left behind.
    const QByteArray b = uid.toUtf8().left(int(sizeof(g_uid)) - 1);
    std::memset(g_uid, 0, sizeof(g_uid));
    std::memcpy(g_uid, b.constData(), size_t(b.size()));
}

void CrashReporter::log(const QString &line)
{
    const unsigned slot = g_ringNext.fetch_add(1);
    copyLine(g_ring[slot % kRingLines], line.toUtf8());
}

void CrashReporter::recordError(const QString &reason, const QString &what)
{
    if (!g_installed.load())
        return;
    // The millisecond stamp and the counter keep the names of this process's reports apart; O_EXCL
    // makes open fail rather than overwrite, and the report is then dropped.
    static std::atomic<int> count{0};
    const QString path = g_dir + QStringLiteral("/crash-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz")) + QLatin1Char('-')
        + QString::number(::getpid()) + QLatin1Char('-') + QString::number(++count) + QStringLiteral(".txt");
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeBody(fd, reason.toUtf8().constData(), what.toUtf8().constData(), 0);
    ::fsync(fd);
    ::close(fd);
}

} // namespace norvel
