#pragma once

#include <QColor>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace norvel {

// One question of the FAQ: a tap on its header shows or hides the answer, on its own.
class FaqItem : public QWidget
{
    Q_OBJECT
public:
    // An invalid iconColor draws the icon in the theme's tertiary text colour.
    FaqItem(const QString &question, const QString &answer, const QString &iconName, const QColor &iconColor,
            QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void toggle();
    QAbstractButton *header() const { return m_header; }
    QLabel *answerLabel() const { return m_answer; }
    QLabel *questionLabel() const { return m_question; }
    QLabel *iconLabel() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void showChevron();
    bool m_expanded = false;
    QAbstractButton *m_header;
    QLabel *m_icon;
    QLabel *m_question;
    QLabel *m_chevron;
    QLabel *m_answer;
};

} // namespace norvel
