#pragma once

#include <QStringList>
#include <QUrl>

#include <functional>

namespace norvel {

// Opens a web or mail address in the system's browser or mail program, or an exported file in the program
// registered for its type. The address is handed over as one argument, never through a shell. Tests
// install a recording fake.
class UrlLauncher
{
public:
    using FailureHandler = std::function<void(const QUrl &)>;

    virtual ~UrlLauncher() = default;
    // False when the address was refused or nothing could open it.
    virtual bool openUrl(const QUrl &url) = 0;
    // A local file (an export, or its folder).
    virtual bool openLocalFile(const QString &path) = 0;

    // Told whenever no program could open an address: the user hears of it instead of nothing happening.
    void setFailureHandler(FailureHandler handler) { m_onFailure = std::move(handler); }

protected:
    const FailureHandler &failureHandler() const { return m_onFailure; }

private:
    FailureHandler m_onFailure;
};

// The desktop's launcher: https and mailto only, and local files. On Linux the desktop's opener is run and
// its exit status read, since the toolkit reports success as soon as the opener has started, even when no
// program is registered for the address.
class SystemUrlLauncher : public UrlLauncher
{
public:
    // How long the opener's answer is waited for; an opener still running then has handed the address over.
    static constexpr int answerLimitMs = 15000;

    // The opener command (program and leading arguments); empty uses the desktop's own.
    explicit SystemUrlLauncher(QStringList opener = {});

    bool openUrl(const QUrl &url) override;
    bool openLocalFile(const QString &path) override;

private:
    bool launch(const QUrl &url);

    QStringList m_opener;
};

} // namespace norvel
