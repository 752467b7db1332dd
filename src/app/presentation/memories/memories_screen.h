#pragma once

#include <QWidget>

namespace norvel {

// The Notes tab.
class MemoriesScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MemoriesScreen(QWidget *parent = nullptr);
};

} // namespace norvel
