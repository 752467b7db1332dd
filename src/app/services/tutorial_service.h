#pragma once

#include "core/utils/life_token.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

class QObject;

namespace norvel {

enum class TourShape { circle, roundedRect };
// The side of the control on which a step's text shows.
enum class TourTextSide { above, below };

// One step of a guided tour.
struct TourTarget
{
    QString identify; // the anchor's text form
    QString anchor; // a TutorialKeys anchor
    TourShape shape = TourShape::roundedRect;
    TourTextSide side = TourTextSide::below;
    QString title;
    QString description;

    bool operator==(const TourTarget &) const = default;
};

// Remembers which guided tour was finished or skipped, and shows the tours.
class TutorialService
{
public:
    using Tr = std::function<QString(const QString &key)>;
    // Draws a tour over the context's window: onDone after the last step, onSkip for the skip button.
    // The interface layer installs it; without one, no tour shows.
    using Presenter = std::function<void(QObject *context, QList<TourTarget> steps, QString skipLabel,
                                         std::function<void()> onDone, std::function<void()> onSkip)>;

    // Reads both flags; a flag counts only when stored as "true".
    [[nodiscard]] QCoro::Task<void> load();

    void showMainTour(QObject *context, std::function<void()> onFinish, Tr tr);
    void showMemoriesTips(QObject *context, Tr tr);

    static QList<TourTarget> buildMainTourTargets(const Tr &tr);
    static QList<TourTarget> buildMemoriesTips(const Tr &tr);

    // Set the flag at once, then store it (not waited for by the tours).
    [[nodiscard]] QCoro::Task<void> completeMainTour();
    [[nodiscard]] QCoro::Task<void> completeMemoriesTip();
    [[nodiscard]] QCoro::Task<void> resetAll();

    static void setPresenter(Presenter presenter);

    bool mainCompleted = false;
    bool memoriesTipDone = false;

private:
    LifeToken m_life;

    // Shows the steps whose anchors are on screen; false when none is.
    static bool present(QObject *context, QList<TourTarget> steps, const Tr &tr, std::function<void()> onDone,
                        std::function<void()> onSkip);
};

} // namespace norvel
