#pragma once

#include "core/utils/life_token.h"
#include "services/monthly_usage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace norvel {

// The account's cloud usage record does not read as a month of counters.
class UsageRecordFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class CloudAuth;
class DocumentStore;

// The usage counters of the current month, kept in the preference store and mirrored to the signed-in
// account's cloud record.
//
// Loads, counts and resets run one at a time, so a count never races a load that replaces the record.
class UsageService
{
public:
    UsageService(CloudAuth &auth, DocumentStore &store);
    ~UsageService();

    // Reads the local and the cloud record and merges them; nothing when already loaded unless forced.
    [[nodiscard]] QCoro::Task<void> load(bool force = false);
    [[nodiscard]] QCoro::Task<void> incrementRecording(UsageSource source);
    [[nodiscard]] QCoro::Task<void> incrementGeminiSummary();
    [[nodiscard]] QCoro::Task<void> addTokenUsage(qint64 audioInput, qint64 output, UsageSource source);
    // Forgets the record in memory (the local data wipe after a sign-out or an account change), so an old
    // account's counters never reach the next account's cloud record.
    [[nodiscard]] QCoro::Task<void> reset();

    // Completes with true once an account's local data may be used (any wipe of another account's data
    // is over), false when the account changed meanwhile. A count for a signed-in account whose record is
    // not loaded yet waits for it, then loads that account's record first. Unset: no wait.
    using AccountGate = std::function<QCoro::Task<bool>(QString uid)>;
    void setAccountGate(AccountGate gate) { m_accountGate = std::move(gate); }

    static qint64 estimateAudioTokens(qint64 seconds) { return seconds * 32; }

    // The record of the current month.
    MonthlyUsage current = MonthlyUsage::fresh(MonthlyUsage::currentMonthKey());
    bool isLoaded = false;

private:
    class Gate;
    [[nodiscard]] QCoro::Task<void> acquire();
    void release();
    // Holds the acquired gate until the scope ends, however it ends; a service already gone is left alone.
    class GateHold
    {
    public:
        GateHold(UsageService &service, LifeToken::Watch alive) : m_service(service), m_alive(std::move(alive)) { }
        GateHold(const GateHold &) = delete;
        GateHold &operator=(const GateHold &) = delete;
        ~GateHold()
        {
            if (m_alive)
                m_service.release();
        }

    private:
        UsageService &m_service;
        LifeToken::Watch m_alive;
    };

    [[nodiscard]] QCoro::Task<void> loadLocked(bool force);
    [[nodiscard]] QCoro::Task<void> readyForCurrentAccount();
    [[nodiscard]] QCoro::Task<void> count(std::function<void(MonthlyUsage &)> raise);
    void ensureCurrentMonth();
    std::optional<QString> signedInUid() const;
    [[nodiscard]] QCoro::Task<void> save();

    CloudAuth &m_auth;
    DocumentStore &m_store;
    std::unique_ptr<Gate> m_gate;
    bool m_busy = false;
    AccountGate m_accountGate;
    // The account whose cloud record was merged into `current` (none: loaded signed out, or not loaded).
    // The cloud write goes to this account only, and only while it is still the signed-in one.
    std::optional<QString> m_loadedUid;
    LifeToken m_life;
};

} // namespace norvel
