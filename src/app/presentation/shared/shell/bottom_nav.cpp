/*
 * The bottom bar of three equal cells, each a NavItem built from a label key, an icon name and a
 * tutorial anchor. A tap only reports the cell's index through the callback; the selection moves
 * only when the owner calls setCurrentIndex. The bar repaints when the theme changes, and
 * retranslate reloads the labels.
 */
#include "presentation/shared/shell/bottom_nav.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "presentation/shared/shell/nav_item.h"
#include "services/tutorial_keys.h"

#include <QHBoxLayout>
#include <QPainter>

namespace norvel {

namespace {
struct Cell
{
    const char *labelKey;
    const char *icon;
    // Refers to a TutorialKeys string rather than copying it.
    const QString &anchor;
};
} // namespace

BottomNav::BottomNav(int currentIndex, std::function<void(int)> onTap, QWidget *parent)
    : QWidget(parent), m_currentIndex(currentIndex), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("BottomNav"));
    const Cell cells[] = {{"record", "mic", TutorialKeys::navCapture},
                          {"notes", "article", TutorialKeys::navMemories},
                          {"more", "more_horiz", TutorialKeys::navAccount}};
    auto *layout = new QHBoxLayout(this);
    // The one-pixel top margin leaves the line painted by paintEvent uncovered by the cells.
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        auto *item = new NavItem(cells[i].anchor, QString::fromLatin1(cells[i].icon),
                                 AppTr::t(QString::fromLatin1(cells[i].labelKey)), this);
        item->setSelected(i == m_currentIndex);
        item->setOnTap([this, i] {
            if (m_onTap)
                m_onTap(i);
        });
        layout->addWidget(item, 1);
        m_items.append(item);
    }
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void BottomNav::setCurrentIndex(int index)
{
    // An index outside 0 to 2 leaves no cell selected.
    m_currentIndex = index;
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setSelected(i == index);
}

void BottomNav::retranslate()
{
    // Must list the keys in the same order as the constructor's cells.
    static const char *keys[] = {"record", "notes", "more"};
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setLabel(AppTr::t(QString::fromLatin1(keys[i])));
}

void BottomNav::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), colors().navBar);
    // A one-pixel line in the background colour separates the bar from the content above it.
    p.fillRect(QRect(0, 0, width(), 1), colors().background);
}

} // namespace norvel
