/*
 * Reads, writes and removes text entries under one service name in the platform keychain. Each
 * operation is a coroutine that starts a QtKeychain job and resumes when the job finishes. A
 * failure throws SecureStoreException with the job's message; a missing entry reads as nullopt and
 * counts as removed.
 */
#include "core/utils/keychain_backend.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace norvel {

namespace {

// The caller's unique_ptr owns the job, so auto-delete is off and error() can still be read after
// finished. The insecure fallback is off, so an entry never lands outside the keychain.
template<class JobT>
[[nodiscard]] QCoro::Task<void> runJob(JobT *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

KeychainBackend::KeychainBackend(QString service) : m_service(std::move(service))
{ }

QString KeychainBackend::defaultServiceName()
{
    const QString s = qEnvironmentVariable("NORVEL_KEYCHAIN_SERVICE");
    return s.isEmpty() ? QStringLiteral("Norvel") : s;
}

QCoro::Task<std::optional<QString>> KeychainBackend::read(QString key)
{
    std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    co_await runJob(job.get());
    // A missing entry is no error: it reads as nullopt.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw SecureStoreException(job->errorString().toStdString());
    co_return job->textData();
}

QCoro::Task<void> KeychainBackend::write(QString key, QString value)
{
    std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError)
        throw SecureStoreException(job->errorString().toStdString());
}

QCoro::Task<void> KeychainBackend::remove(QString key)
{
    std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    co_await runJob(job.get());
    // Removing an entry that is not there succeeds.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecureStoreException(job->errorString().toStdString());
}

} // namespace norvel
