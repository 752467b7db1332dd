#pragma once

#include <QList>
#include <QWidget>

class QPushButton;

namespace norvel {

class FaqItem;

// Help and FAQ: a card that leads to the AI key guide (closing the sheet with true), then five sections
// of questions that open and close one by one.
class HelpFaqSheet : public QWidget
{
    Q_OBJECT
public:
    explicit HelpFaqSheet(QWidget *parent = nullptr);

    QPushButton *keyCard() const { return m_keyCard; }
    const QList<FaqItem *> &items() const { return m_items; }

private:
    QPushButton *m_keyCard;
    QList<FaqItem *> m_items;
};

} // namespace norvel
