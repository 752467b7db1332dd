#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QVariant>

#include <optional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;
class QPushButton;

namespace norvel {

// A dialog in the app's theme: surface colour, rounded corners, a title, a body and text buttons.
class ThemedDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ThemedDialog(QWidget *parent);

    void setTitle(const QString &title);
    // Shown as plain text.
    void setMessage(const QString &message);
    void setBodyWidget(QWidget *body);
    void setIcon(const QString &iconName, const QColor &color);
    // A button that closes the dialog with the given result. A colour marks it (red for destructive).
    QPushButton *addAction(const QString &text, const QVariant &result, std::optional<QColor> color = std::nullopt);

    // Opens the dialog window-modal; completes with the chosen action's result, or none when dismissed.
    [[nodiscard]] QCoro::Task<std::optional<QVariant>> run();

    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    bool roundedCorners() const { return m_rounded; }

    // Where the panel is drawn: inside a margin for its shadow when the screen can show one.
    QRect panelRect() const;

protected:
    bool event(QEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void applyTheme();
    // Grows the dialog to the height its content needs at its width.
    void fitHeight(bool keepCentre);

    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_message;
    QVBoxLayout *m_body;
    QHBoxLayout *m_actions;
    std::optional<QVariant> m_result;
    bool m_rounded = true;
    QPointer<QWidget> m_scrim; // over the window behind while shown
};

struct ConfirmSpec
{
    QString title;
    QString message;
    QString cancelText; // answers false
    QString confirmText; // answers true
    bool destructive = false;
};

// true confirmed, false cancelled, none dismissed.
[[nodiscard]] QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget *parent, ConfirmSpec spec);

} // namespace norvel
