#pragma once

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>

namespace norvel {

class NotifierBase;

// A stored setting as a control sees it: its value, how a choice is stored, and what announces a change
// (the setting and whatever else the control's texts follow, such as the UI language).
template<class T>
struct SettingBinding
{
    std::function<T()> current;
    std::function<QCoro::Task<void>(T)> store;
    QList<NotifierBase *> watched;
};

} // namespace norvel
