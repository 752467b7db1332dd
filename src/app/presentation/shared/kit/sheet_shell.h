#pragma once

#include <QWidget>

class QLabel;

namespace norvel {

// The frame of the quick picker sheets: a drag handle, a header with icon and title, and the body,
// in a panel no taller than maxHeightFraction of the window.
class SheetShell : public QWidget
{
    Q_OBJECT
public:
    SheetShell(const QString &title, const QString &iconName, QWidget *body, double maxHeightFraction,
               QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    double maxHeightFraction() const { return m_fraction; }
    QWidget *body() const { return m_body; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height comes from sizeHint (content, capped by the window), not from the wrapped title.
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void applyTheme();
    int naturalHeight() const;

    QString m_iconName;
    QLabel *m_icon;
    QLabel *m_title;
    QWidget *m_body;
    double m_fraction;
};

} // namespace norvel
