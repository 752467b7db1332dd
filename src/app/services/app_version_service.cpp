/*
 * Reads this build's version and build number once, from the test reader or from NORVEL_VERSION
 * and NORVEL_BUILD_NUMBER, and weighs them against the highest version the account has recorded in
 * the cloud. stampVersion writes the last_seen fields on every stamp and raises
 * max_semver/max_build only when this copy is newer, inside one transaction.
 * fetchHighestKnownVersion reads those maxima back and keeps max_semver, and isForceUpdateRequired
 * compares them with this copy. The document path comes from metaDocument; with no uid all three
 * cloud operations return early, and they log failures instead of throwing.
 */
#include "services/app_version_service.h"

#include "core/utils/log.h"
#include "services/cloud_auth.h"
#include "services/document_store.h"
#include "services/document_transaction.h"

#include <QStringList>

namespace norvel {

void AppVersionService::setPackageInfoReaderForTesting(std::function<PackageInfo()> reader)
{
    m_reader = std::move(reader);
    // Dropping the cached info makes the next ensureInfo call use the new reader.
    m_info.reset();
}

AppVersionService::PackageInfo AppVersionService::ensureInfo()
{
    // Kept once read; a failed read is tried again next time.
    if (!m_info)
        m_info
            = m_reader ? m_reader() : PackageInfo{QStringLiteral(NORVEL_VERSION), QStringLiteral(NORVEL_BUILD_NUMBER)};
    return *m_info;
}

QCoro::Task<QString> AppVersionService::currentVersion()
{
    const PackageInfo info = ensureInfo();
    co_return info.buildNumber.isEmpty() ? info.version : info.version + QLatin1Char('+') + info.buildNumber;
}

QCoro::Task<QString> AppVersionService::currentSemver()
{
    co_return ensureInfo().version;
}

QCoro::Task<int> AppVersionService::currentBuild()
{
    bool ok = false;
    const int build = ensureInfo().buildNumber.toInt(&ok);
    // An empty or non-numeric build such as "12a" gives 0.
    co_return ok ? build : 0;
}

void AppVersionService::setUidReaderForTesting(std::function<std::optional<QString>()> reader)
{
    m_uid = std::move(reader);
}

std::optional<QString> AppVersionService::metaDocument(std::optional<QString> uid) const
{
    // A uid passed in wins. Otherwise the test reader, when set, fully replaces the signed-in
    // user, even when it returns none.
    if (!uid) {
        if (m_uid)
            uid = m_uid();
        else if (const auto user = m_auth.currentUser())
            uid = user->uid;
    }
    // An empty uid counts as none, so no path with an empty segment is built.
    if (!uid || uid->isEmpty())
        return std::nullopt;
    return DocumentStore::documentPath(
        {QStringLiteral("users"), *uid, QStringLiteral("meta"), QStringLiteral("app_version")});
}

int AppVersionService::compareSemver(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    // A missing or non-numeric piece counts as 0: "1.2" equals "1.2.0", and "1.0.1-beta" equals
    // "1.0.0" because "1-beta" does not parse.
    const auto piece = [](const QStringList &parts, int i) {
        if (i >= parts.size())
            return 0;
        bool ok = false;
        const int v = parts[i].toInt(&ok);
        return ok ? v : 0;
    };
    for (int i = 0; i < 3; ++i) {
        const int d = piece(pa, i) - piece(pb, i);
        if (d != 0)
            return d;
    }
    return 0;
}

namespace {

// The stamp's transaction body. Its inputs are parameters, so the coroutine frame owns them: a capturing
// coroutine lambda would read them from a closure that may be gone before it ends.
[[nodiscard]] QCoro::Task<void> stampIn(DocumentTransaction &tx, QString path, QString v, int b)
{
    // The read goes through tx, so the maxima decided below come from the document as this
    // transaction sees it.
    const std::optional<Document> doc = co_await tx.get(path);
    // With no document or no stored fields the baseline is 0.0.0 build 0, so any version above
    // 0.0.0 raises the maxima.
    QString storedVersion = QStringLiteral("0.0.0");
    qint64 storedBuild = 0;
    if (doc) {
        const QVariant semver = doc->fields.value(QStringLiteral("max_semver"));
        const QVariant build = doc->fields.value(QStringLiteral("max_build"));
        if (semver.isValid() && !semver.isNull()) {
            // A field of another type throws before merge is reached; stampVersion catches and
            // logs it.
            if (semver.metaType() != QMetaType::fromType<QString>())
                throw AppVersionFormatException("max_semver is not text");
            storedVersion = semver.toString();
        }
        if (build.isValid() && !build.isNull()) {
            // Only a qint64 is accepted, so a build stored with any other integer type also
            // throws.
            if (build.metaType() != QMetaType::fromType<qint64>())
                throw AppVersionFormatException("max_build is not an integer");
            storedBuild = build.toLongLong();
        }
    }
    const int cmp = AppVersionService::compareSemver(v, storedVersion);
    // Example: with 1.2.0 build 12 stored, 1.2.0 build 13 raises. 1.1.9 build 99 does not, because
    // the build is weighed only when the versions are equal.
    const bool raise = cmp > 0 || (cmp == 0 && storedBuild < b);
    // The last_seen fields go into every stamp, whether or not the maxima rise.
    QVariantMap fields{{QStringLiteral("last_seen_semver"), v},
                       {QStringLiteral("last_seen_build"), qint64(b)},
                       {QStringLiteral("last_seen_at"), DocumentStore::serverTimestamp()}};
    if (raise) {
        fields.insert(QStringLiteral("max_semver"), v);
        fields.insert(QStringLiteral("max_build"), qint64(b));
    }
    tx.merge(path, fields);
}

} // namespace

QCoro::Task<void> AppVersionService::stampVersion(std::optional<QString> uid, WriteCheck check)
{
    const std::optional<QString> path = metaDocument(uid);
    // With no account there is nothing to stamp, and the store is never touched.
    if (!path)
        co_return;
    try {
        // Inside the try, so a throwing package reader is logged too.
        const QString v = co_await currentSemver();
        const int b = co_await currentBuild();
        // Named before it is awaited: GCC 12 mishandles temporaries inside a co_await.
        auto stamping
            = m_store.runTransaction([path = *path, v, b](DocumentTransaction &tx) { return stampIn(tx, path, v, b); },
                                     DocumentStore::defaultTransactionAttempts, check);
        co_await std::move(stamping);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[AppVersion] stampVersion failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<std::optional<AppVersionService::KnownVersion>> AppVersionService::fetchHighestKnownVersion()
{
    const std::optional<QString> path = metaDocument();
    if (!path)
        co_return std::nullopt;
    // Checked after the await, so m_maxSemver is not written once the watch reports the service
    // gone.
    const LifeToken::Watch alive = m_life.watch();
    try {
        const std::optional<Document> doc = co_await m_store.get(*path);
        if (!doc || !alive)
            co_return std::nullopt;
        const QVariant semver = doc->fields.value(QStringLiteral("max_semver"));
        const QVariant build = doc->fields.value(QStringLiteral("max_build"));
        // A document without max_semver means no known version, even when max_build is set.
        if (!semver.isValid() || semver.isNull())
            co_return std::nullopt;
        if (semver.metaType() != QMetaType::fromType<QString>())
            throw AppVersionFormatException("max_semver is not text");
        // max_build may be absent; build.toLongLong() then gives 0.
        if (build.isValid() && !build.isNull() && build.metaType() != QMetaType::fromType<qint64>())
            throw AppVersionFormatException("max_build is not an integer");
        // Kept for maxSemver().
        m_maxSemver = semver.toString();
        co_return KnownVersion{int(build.toLongLong()), semver.toString()};
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[AppVersion] fetchHighestKnownVersion failed: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> AppVersionService::isForceUpdateRequired()
{
    // A watch of its own, because this coroutine still reads members after
    // fetchHighestKnownVersion returns.
    const LifeToken::Watch alive = m_life.watch();
    const std::optional<KnownVersion> known = co_await fetchHighestKnownVersion();
    if (!known || !alive)
        co_return false;
    try {
        const QString v = co_await currentSemver();
        const int b = co_await currentBuild();
        const int cmp = compareSemver(known->semver, v);
        // Example: recorded 1.3.0 against this 1.2.9 gives true. Both at 1.2.9 with recorded build
        // 14 against 12 gives true. Equal versions and builds give false.
        co_return cmp > 0 || (cmp == 0 && known->build > b);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[AppVersion] isForceUpdateRequired failed: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

} // namespace norvel
