#pragma once

#include <QWidget>

namespace norvel {

// The More tab.
class AccountScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AccountScreen(QWidget *parent = nullptr);
};

} // namespace norvel
