#pragma once

#include <QString>

namespace norvel {

// Crash reports of our own. Once installed, a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL), an
// uncaught exception (std::terminate, which also catches exceptions escaping event handlers and the event
// loop) and a fatal Qt message each leave one text file in the report folder:
//
//   crash-<start time>-<pid>.txt: the reason, the bound user id, the last lines of the report's log and a
//   backtrace.
//
// The file is opened when the reporter is installed and written with async-signal-safe calls only; a
// run that ends normally leaves nothing behind. The report's log holds the debug log's last lines and
// the lines given to log(); like the debug log it never carries secrets.
class CrashReporter
{
public:
    // Installs the handlers once per process; false when the folder cannot be used (nothing installed).
    static bool install(const QString &dir);
    static bool isInstalled();
    static QString reportDir();

    // The user id written into reports ("" clears it).
    static void setUserId(const QString &uid);
    // One line of the report's log; the last 64 lines are kept, each cut to 480 bytes.
    static void log(const QString &line);
    // Writes a report for an error that the program survives (reason and what), with the current backtrace.
    static void recordError(const QString &reason, const QString &what);
};

} // namespace norvel
