#pragma once

#include "fake_cloud.h"

#include <QString>
#include <QVariantMap>

#include <functional>

namespace norvel::test {

// Admin notices in the fake cloud, as the operators publish them.
namespace NoticeFixtures {

// A notice's fields: published secondsAgo before now (a store timestamp), no expiry.
QVariantMap notice(const QString &severity, const QString &title, const QString &body, qint64 secondsAgo);
// Writes admin_notices/{id}.
void put(FakeCloud &cloud, const QString &id, const QVariantMap &fields);

// 60 notices: the newest five are "expired" (expired in 2020), "stale" (8 days old, no expiry),
// "archived", "capital" (severity "Critical") and "malformed" (a timestamp in expires_at); then 55
// "filler-NN" (00 newest), nine days old or more with an expiry a year ahead, severities info, warning,
// critical in turn. The history then lists archived, capital and filler-00 … filler-44 (47 notices).
void seedHistory(FakeCloud &cloud);
// The same through any writer of documents (the real store emulator's, for one).
void seedHistory(const std::function<void(const QString &path, const QVariantMap &fields)> &write);
inline constexpr int listedAfterSeed = 47;

} // namespace NoticeFixtures

} // namespace norvel::test
