#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace norvel {

struct BottomSheetOptions
{
    // Without scroll control a sheet takes at most 9/16 of the window height; with it, the whole height.
    bool scrollControlled = false;
    // False: neither a tap on the scrim, nor Escape, nor a drag closes it; only its own content does.
    bool dismissible = true;
    // Paints the panel (surface colour, curved top). Off when the content draws its own frame.
    bool paintPanel = true;
    bool showDragHandle = false;
    // Draggable extents, as fractions of the window height: the panel opens at initialExtent and a drag
    // resizes it between minExtent and maxExtent (dragged further down, a dismissible sheet closes).
    // 0 keeps the height of the content.
    double initialExtent = 0;
    double minExtent = 0;
    double maxExtent = 0;
};

// A modal sheet over the window: a dimmed scrim and a panel that rises from the bottom edge.
class BottomSheet : public QWidget
{
    Q_OBJECT
public:
    BottomSheet(QWidget *window, QWidget *content, BottomSheetOptions options);
    ~BottomSheet() override;

    // The sheet a widget sits in, or nullptr.
    static BottomSheet *of(const QWidget *w);
    // Opens the sheet; completes with the result given to close(), or an invalid value when dismissed.
    [[nodiscard]] static QCoro::Task<QVariant> show(QWidget *context, QWidget *content,
                                                    BottomSheetOptions options = {});

    QWidget *content() const { return m_content; }
    QRect panelGeometry() const;
    bool isClosing() const { return m_closing; }
    // The panel's share of the window height while it has draggable extents; 0 otherwise.
    double extent() const { return m_extent; }

public Q_SLOTS:
    void close(const QVariant &result = {});
    // Closes as a tap outside would, when the sheet is dismissible.
    void dismiss();

Q_SIGNALS:
    void closed(const QVariant &result);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();

    QWidget *m_content;
    BottomSheetOptions m_options;
    bool m_closing = false;
    bool hasExtents() const { return m_options.initialExtent > 0; }

    int m_dragStartY = -1;
    int m_dragOffset = 0;
    double m_extent = 0;
    double m_dragStartExtent = 0;
};

} // namespace norvel
