#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace norvel {

// What the trash page asks of its widgets: the destructive confirmation sheet and the snack bar.
class TrashUi
{
public:
    virtual ~TrashUi() = default;
    // True only when the user confirms; cancel, a tap outside or a drag give false.
    [[nodiscard]] virtual QCoro::Task<bool> confirmDestructive(QString title, QString line) = 0;
    virtual void showSnack(const QString &text) = 0;
};

} // namespace norvel
