#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace norvel {
class MeetingNote;
}

// Shared set-up of the fuzz targets.
namespace norvel::fuzz {

// Once per process: a core application (worker threads, event loops), log lines dropped (millions of
// runs would flood the terminal), and NORVEL_HOME_OVERRIDE on a private scratch folder so every file
// the code under test writes stays there.
void setUp();
QString scratchDir();
// Writes the bytes to scratchDir()/name and returns the path.
QString writeFile(const QString &name, QByteArrayView bytes);
// A broken invariant: prints what and the detail, then aborts, so libFuzzer keeps the input.
[[noreturn]] void fault(const char *what, QByteArrayView detail = {});
// A note that was read is written so that it reads again equal (same hash too), and is written again
// byte for byte the same; a fault otherwise.
void checkNoteRoundTrip(const MeetingNote &note);

} // namespace norvel::fuzz
