#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace norvel {

class AuthService;
class ProblemReportService;
class SettingsUi;

// One open report sheet's state and its send: category, text, sending flag. Lives from the sheet's
// opening until it closes, or until a send still running then has finished.
class ProblemReportController : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxLength = 500;
    static inline const QStringList categories{QStringLiteral("bug"), QStringLiteral("feature"),
                                               QStringLiteral("other")};

    ProblemReportController(ProblemReportService &service, AuthService &auth, SettingsUi &ui,
                            QObject *parent = nullptr);

    QString category() const { return m_category; }
    void setCategory(const QString &category);
    QString text() const { return m_text; }
    // Cut to maxLength, never inside a surrogate pair.
    void setText(const QString &text);
    bool isSending() const { return m_sending; }

    // Sends the trimmed text; a blank one sends nothing and says nothing. A second call while sending
    // does nothing.
    [[nodiscard]] QCoro::Task<void> send();

Q_SIGNALS:
    void changed();
    void sendFinished();

private:
    ProblemReportService &m_service;
    AuthService &m_auth;
    SettingsUi &m_ui;
    QString m_category = QStringLiteral("bug");
    QString m_text;
    bool m_sending = false;
};

} // namespace norvel
