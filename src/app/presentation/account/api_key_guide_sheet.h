#pragma once

#include <QWidget>

class QPushButton;

namespace norvel {

// The six steps to a free AI key, a note on where the key is kept, and "Set Up API Key", which closes
// the sheet with true so the key dialog opens next.
class ApiKeyGuideSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ApiKeyGuideSheet(QWidget *parent = nullptr);

    QPushButton *setUpButton() const { return m_setUp; }

private:
    QPushButton *m_setUp;
};

} // namespace norvel
