#pragma once

#include <QMap>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace norvel {

// Every tag with its number of notes, as they were when the sheet opened. A chip sets or clears the
// filter and closes the sheet; its × asks to remove the tag from every note.
class AllTagsSheet : public QWidget
{
    Q_OBJECT
public:
    AllTagsSheet(const QStringList &tags, const std::optional<QString> &filter, const QMap<QString, int> &counts,
                 QWidget *parent = nullptr);

    QStringList chipTexts() const;
    // "#", the tag, " (", its count and ")".
    static QString chipLabel(const QString &tag, int count);

Q_SIGNALS:
    // A chip was tapped; the sheet closes after.
    void tagChosen(const QString &tag);
    void removeEverywhereRequested(const QString &tag, int count);
};

} // namespace norvel
