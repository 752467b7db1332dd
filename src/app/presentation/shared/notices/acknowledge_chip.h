#pragma once

#include <QColor>
#include <QPushButton>

namespace norvel {

// The only way to put a critical notice of the banner away: a small "Acknowledge" text button.
class AcknowledgeChip : public QPushButton
{
    Q_OBJECT
public:
    AcknowledgeChip(const QColor &color, QWidget *parent = nullptr);
};

} // namespace norvel
