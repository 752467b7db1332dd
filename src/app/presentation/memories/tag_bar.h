#pragma once

#include "core/utils/tag_bar_pills.h"

#include <QScrollArea>

#include <functional>

class QAbstractButton;
class QHBoxLayout;

namespace norvel {

// The library's row of tag pills: "All", up to eight tags and "+n" for the rest.
class TagBar : public QScrollArea
{
    Q_OBJECT
public:
    explicit TagBar(QWidget *parent = nullptr);

    void setPills(const QList<TagPill> &pills);
    const QList<TagPill> &pills() const { return m_pills; }
    QList<QAbstractButton *> buttons() const;
    // Relabels the pills in the current UI language.
    void retranslate();
    // Restyles the pills in the current theme.
    void applyTheme();

    std::function<void()> onAll;
    std::function<void(const QString &)> onTag;
    std::function<void()> onMore;

    // The look of a pill: selected (accent tint), "more" (muted) or plain; shared with the tag sheet.
    static QString pillStyle(bool selected, bool more);

private:
    QWidget *m_row;
    QHBoxLayout *m_layout;
    QList<TagPill> m_pills;
};

} // namespace norvel
