/*
 * Shared helpers for the fuzz targets: setUp creates, once per process, a QCoreApplication, a
 * message handler and a scratch folder that serves as the program's home through
 * NORVEL_HOME_OVERRIDE. scratchDir and writeFile read the scratch pointer, so setUp must run
 * first. fault prints and aborts so the fuzzer counts the input as a crash, and checkNoteRoundTrip
 * uses it to demand that a note survives writing, reading, hashing and rewriting unchanged.
 */
#include "fuzz_support.h"

#include "core/utils/json_value.h"
#include "data/models/meeting_note.h"
#include "data/models/note_json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace norvel::fuzz {

namespace {
// Null until setUp runs, which also makes it the guard that keeps setUp to a single run.
QTemporaryDir *g_scratch = nullptr;

// Drops every message except fatal ones, which are printed before the abort.
void dropMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}
} // namespace

void setUp()
{
    if (g_scratch)
        return;
    // These are static because QCoreApplication keeps references to argc and argv for as long as
    // it lives.
    static int argc = 1;
    static char name[] = "norvel_fuzz";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives as long as the process
    qInstallMessageHandler(dropMessage);
    g_scratch = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/norvel-fuzz-XXXXXX"));
    if (!g_scratch->isValid())
        fault("cannot create the scratch folder");
    qputenv("NORVEL_HOME_OVERRIDE", QFile::encodeName(g_scratch->path() + QStringLiteral("/home")));
    // The folder goes when the process ends normally; a crash leaves it for the look at the input.
    std::atexit([] { delete g_scratch; });
}

// Precondition: setUp has run; before that g_scratch is null.
QString scratchDir()
{
    return g_scratch->path();
}

QString writeFile(const QString &name, QByteArrayView bytes)
{
    const QString path = scratchDir() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes.data(), bytes.size()) != bytes.size())
        fault("cannot write a scratch file", QFile::encodeName(path));
    return path;
}

void fault(const char *what, QByteArrayView detail)
{
    std::fprintf(stderr, "\n*** %s\n", what);
    // Prints at most 4000 bytes of the detail.
    if (!detail.isEmpty())
        std::fprintf(stderr, "%.*s\n", int(std::min<qsizetype>(detail.size(), 4000)), detail.data());
    std::fflush(stderr);
    std::abort();
}

void checkNoteRoundTrip(const MeetingNote &note)
{
    const QByteArray written = note.toJson();
    MeetingNote again;
    try {
        again = MeetingNote::fromJson(JsonValue::parse(written));
    } catch (const std::exception &e) {
        fault(e.what(), written);
    }
    if (again != note)
        fault("the note read back differs from the one written",
              written + "\n" + note.toString().toUtf8() + "\n" + again.toString().toUtf8());
    if (qHash(again) != qHash(note))
        fault("equal notes hash differently", written);
    // Writing the re-read note must give the first bytes again, so the written form is a fixed
    // point.
    if (again.toJson() != written)
        fault("the note is written differently the second time", written + "\n" + again.toJson());
}

} // namespace norvel::fuzz
