/*
 * Hands addresses and local files to the desktop, either through Qt's desktop services or, when an
 * opener command is known, by running that command as its own process, whose exit status decides
 * whether the failure handler is told.
 */
#include "core/utils/url_launcher.h"

#include "core/utils/log.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace norvel {

SystemUrlLauncher::SystemUrlLauncher(QStringList opener) : m_opener(std::move(opener))
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Only when no opener was given: xdg-open is looked up on the path, and if it is not found
    // launch() falls back to desktop services.
    if (m_opener.isEmpty()) {
        const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!xdgOpen.isEmpty())
            m_opener = QStringList(xdgOpen);
    }
#endif
}

bool SystemUrlLauncher::openUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The scheme is lowercased first, so HTTPS passes; an invalid address or any other scheme is
    // refused with false, and the failure handler is not told.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("mailto")))
        return false;
    return launch(url);
}

bool SystemUrlLauncher::openLocalFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    return launch(QUrl::fromLocalFile(path));
}

bool SystemUrlLauncher::launch(const QUrl &url)
{
    const FailureHandler onFailure = failureHandler();
    if (m_opener.isEmpty()) {
        const bool opened = QDesktopServices::openUrl(url);
        if (!opened && onFailure)
            onFailure(url);
        return opened;
    }
    // Unparented, so an opener that keeps running (a browser started in the foreground) is not killed
    // with us; it is deleted once it ends.
    auto *process = new QProcess;
    process->setProgram(m_opener.first());
    // An absolute path, so a file name that starts with "-" is never read as an option.
    process->setArguments(m_opener.mid(1) << (url.isLocalFile() ? QFileInfo(url.toLocalFile()).absoluteFilePath()
                                                                : url.toString(QUrl::FullyEncoded)));
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    // Always logged, but the handler is told only within answerLimitMs of the start, so an opener
    // that fails much later does not surprise the user.
    const auto fail = [onFailure, url, since] {
        logLine(QStringLiteral("[Launcher] no program opened a ") + url.scheme() + QStringLiteral(" address"));
        if (onFailure && since->elapsed() < answerLimitMs)
            onFailure(url);
    };
    QObject::connect(process, &QProcess::finished, process, [process, fail](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            fail();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished(), which reports them;
        // FailedToStart is not, so it is reported and freed here.
        if (error != QProcess::FailedToStart)
            return;
        fail();
        process->deleteLater();
    });
    process->start();
    // True only means the opener was started; its failure arrives later through the handler.
    return true;
}

} // namespace norvel
