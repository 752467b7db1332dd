/*
 * Stores the playback speed as decimal text and restores it only when that text parses to one of
 * the four listed speeds; otherwise the parser gives no value.
 */
#include "config/playback_speed_notifier.h"

#include "core/utils/preference_keys.h"

namespace norvel {

namespace {

std::optional<double> parseSpeed(const QString &stored)
{
    bool ok = false;
    const double v = stored.toDouble(&ok);
    // Exact comparison works because stored text comes from speedText: "1.25" parses back to
    // exactly 1.25.
    if (!ok || !PlaybackSpeedNotifier::speeds().contains(v))
        return std::nullopt;
    return v;
}

} // namespace

const QList<double> &PlaybackSpeedNotifier::speeds()
{
    static const QList<double> list{1.0, 1.25, 1.5, 2.0};
    return list;
}

QString PlaybackSpeedNotifier::speedText(double speed)
{
    // Format 'g' drops a trailing zero, so 2.0 prints "2" and gets ".0" appended, while 1.25 stays
    // "1.25".
    QString s = QString::number(speed, 'g', 15);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    return s;
}

PlaybackSpeedNotifier::PlaybackSpeedNotifier()
    : StoredSettingNotifier(1.0, PrefKeys::playbackSpeed, Parser(&parseSpeed))
{ }

QCoro::Task<void> PlaybackSpeedNotifier::cycle()
{
    const auto &list = speeds();
    const qsizetype at = list.indexOf(state());
    // indexOf gives -1 for a speed not in the list. From 2.0 at index 3, (3 + 1) % 4 is 0, so the
    // next speed is 1.0.
    const double next = at < 0 ? 1.0 : list.at((at + 1) % list.size());
    return publishAndStore(next, speedText(next));
}

} // namespace norvel
