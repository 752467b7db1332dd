/*
 * Holds one report sheet's category and text, and sends them through the report service stamped
 * with the signed-in user, or with "anonymous" when there is none. The sheet writes through
 * setCategory and setText and redraws on changed. send raises the sending flag and emits changed,
 * and at its end emits sendFinished. The owner uses sendFinished to delete the controller once a
 * running send is done.
 */
#include "presentation/account/problem_report_controller.h"

#include "core/l10n/app_tr.h"
#include "core/utils/log.h"
#include "presentation/account/settings_ui.h"
#include "services/auth_service.h"
#include "services/problem_report_service.h"

#include <QPointer>

namespace norvel {

ProblemReportController::ProblemReportController(ProblemReportService &service, AuthService &auth, SettingsUi &ui,
                                                 QObject *parent)
    : QObject(parent), m_service(service), m_auth(auth), m_ui(ui)
{ }

void ProblemReportController::setCategory(const QString &category)
{
    // Unknown categories and repeats of the current one are dropped, so changed fires only on a
    // real switch.
    if (!categories.contains(category) || category == m_category)
        return;
    m_category = category;
    Q_EMIT changed();
}

void ProblemReportController::setText(const QString &text)
{
    QString cut = text.left(maxLength);
    // A high surrogate in the last kept place would be half a character. For example, with 501
    // UTF-16 units where index 499 is a high surrogate, only 499 are kept.
    if (cut.size() == maxLength && cut.back().isHighSurrogate())
        cut.chop(1);
    if (cut == m_text)
        return;
    m_text = cut;
    Q_EMIT changed();
}

QCoro::Task<void> ProblemReportController::send()
{
    const QString description = m_text.trimmed();
    if (description.isEmpty() || m_sending)
        co_return;
    m_sending = true;
    Q_EMIT changed();
    // The owner may delete the controller while the send is awaited, so each step after the await
    // checks this pointer first.
    QPointer<ProblemReportController> self(this);
    SettingsUi &ui = m_ui;
    try {
        const auto user = m_auth.currentUser();
        ProblemReport report;
        report.userId = user ? user->uid : QStringLiteral("anonymous");
        report.userEmail = user ? user->email.value_or(QString()) : QString();
        report.userName = user ? user->displayName.value_or(QString()) : QString();
        report.category = m_category;
        report.description = description;
        auto sending = m_service.send(report);
        co_await std::move(sending);
        if (!self)
            co_return;
        m_sending = false;
        Q_EMIT sendFinished();
        if (!ui.isShown())
            co_return;
        ui.closeReportSheet(*this);
        ui.showSnack(AppTr::t(QStringLiteral("reportSent")));
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        logLine(QStringLiteral("[Feedback] send failed: ") + error);
        if (!self)
            co_return;
        m_sending = false;
        Q_EMIT changed();
        Q_EMIT sendFinished();
        if (ui.isShown())
            ui.showSnack(AppTr::t(QStringLiteral("reportError")) + QStringLiteral(": ") + error);
    }
}

} // namespace norvel
