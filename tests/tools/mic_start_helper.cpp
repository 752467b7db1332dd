// Starts a recording from the default input and ends the program at once with status 3; the input test
// starts it as a separate process to see the program end while the input's start is still held.
// Prints "OPENING" when the input had delivered nothing yet, else "CAPTURING".
#include "coro_test.h"
#include "fake_audio_platform.h"
#include "services/audio_service.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace norvel;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    test::FakeAudioPlatform platform;
    AudioService audio(platform);
    test::runTask(audio.startRecording(true));
    out << (audio.capturing() ? "CAPTURING" : "OPENING") << Qt::endl;
    return 3;
}
