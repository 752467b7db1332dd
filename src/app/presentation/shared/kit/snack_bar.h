#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace norvel {

// A floating message near the bottom of the window that goes away by itself. A new one replaces the
// one showing.
class SnackBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int defaultDurationMs = 2000;

    static SnackBar *show(QWidget *context, const QString &text, int durationMs = defaultDurationMs);
    // A failure of something the user started: the translated prefix, ": " and the error text.
    static SnackBar *showError(QWidget *context, const QString &prefixKey, const QString &error,
                               int durationMs = defaultDurationMs);
    // The one showing in a window, or nullptr.
    static SnackBar *current(QWidget *context);

    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    SnackBar(QWidget *window, const QString &text, int durationMs);
    void relayout();

    QLabel *m_label;
    QTimer m_timer;
};

} // namespace norvel
