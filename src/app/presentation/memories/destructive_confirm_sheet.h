#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QPushButton;

namespace norvel {

// The floating card that confirms a permanent deletion: a title, one line and "Delete permanently".
class DestructiveConfirmSheet : public QWidget
{
    Q_OBJECT
public:
    DestructiveConfirmSheet(const QString &title, const QString &line, QWidget *parent = nullptr);

    // True only when confirmed; Cancel, a tap outside or a drag give false.
    [[nodiscard]] static QCoro::Task<bool> ask(QWidget *context, QString title, QString line);

    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};

} // namespace norvel
