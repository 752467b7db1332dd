/*
 * Stores the completed flags of the main tour and the memories tips in secure storage, and shows
 * either tour through one presenter function installed for the whole process. Each tour is a list
 * of TourTarget steps built from translated texts. present keeps only the steps whose anchors are
 * on screen and hands them to the presenter. The presenter's done and skip callbacks both mark the
 * tour complete.
 */
#include "services/tutorial_service.h"

#include "core/utils/preference_keys.h"
#include "core/utils/secure_storage.h"
#include "core/utils/unawaited.h"
#include "services/tutorial_keys.h"

namespace norvel {

namespace {
TutorialService::Presenter &presenter()
{
    // One presenter is shared by every TutorialService; it stays empty until setPresenter installs
    // one.
    static TutorialService::Presenter p;
    return p;
}

TourTarget target(TourTextSide side, QString description, const QString &anchor, TourShape shape, QString title)
{
    // identify and anchor both take the anchor string; the parameters are rearranged into the
    // struct's field order.
    return TourTarget{anchor, anchor, shape, side, std::move(title), std::move(description)};
}
} // namespace

QCoro::Task<void> TutorialService::load()
{
    const LifeToken::Watch alive = m_life.watch();
    const auto main = co_await secureStorage().read(PrefKeys::tutorialMainCompleted);
    const auto tips = co_await secureStorage().read(PrefKeys::tutorialMemoriesTip);
    // If the service was destroyed during the reads, the flags are not touched.
    if (!alive)
        co_return;
    // Anything but the exact text "true", including an absent value, leaves the flag false.
    mainCompleted = main == QLatin1String("true");
    memoriesTipDone = tips == QLatin1String("true");
}

QList<TourTarget> TutorialService::buildMainTourTargets(const Tr &tr)
{
    // The list order is the order the tour walks through, from the mic button to the account tab.
    return {
        target(TourTextSide::above, tr(QStringLiteral("tutMicDesc")), TutorialKeys::micButton, TourShape::circle,
               tr(QStringLiteral("tutMicTitle"))),
        target(TourTextSide::below, tr(QStringLiteral("tutModeDesc")), TutorialKeys::modeSelector,
               TourShape::roundedRect, tr(QStringLiteral("tutModeTitle"))),
        target(TourTextSide::below, tr(QStringLiteral("tutLangDesc")), TutorialKeys::languagePicker,
               TourShape::roundedRect, tr(QStringLiteral("tutLangTitle"))),
        target(TourTextSide::above, tr(QStringLiteral("tutMemoriesDesc")), TutorialKeys::navMemories,
               TourShape::roundedRect, tr(QStringLiteral("tutMemoriesTitle"))),
        target(TourTextSide::above, tr(QStringLiteral("tutAccountDesc")), TutorialKeys::navAccount,
               TourShape::roundedRect, tr(QStringLiteral("tutAccountTitle"))),
    };
}

QList<TourTarget> TutorialService::buildMemoriesTips(const Tr &tr)
{
    return {
        target(TourTextSide::below, tr(QStringLiteral("tutSearchDesc")), TutorialKeys::searchBar,
               TourShape::roundedRect, tr(QStringLiteral("tutSearchTitle"))),
        target(TourTextSide::below, tr(QStringLiteral("tutSyncDesc")), TutorialKeys::syncButton, TourShape::circle,
               tr(QStringLiteral("tutSyncTitle"))),
    };
}

bool TutorialService::present(QObject *context, QList<TourTarget> steps, const Tr &tr, std::function<void()> onDone,
                              std::function<void()> onSkip)
{
    // Filtering keeps the list's order; a step whose anchor is detached or hidden at this moment
    // is dropped without affecting the others.
    QList<TourTarget> shown;
    for (const TourTarget &t : steps) {
        if (TutorialKeys::isOnScreen(t.anchor))
            shown.append(t);
    }
    // When nothing is shown, neither callback ever runs, so the tour's completed flag stays unset
    // and the tour can be shown again later.
    if (shown.isEmpty() || !presenter())
        return false;
    presenter()(context, std::move(shown), tr(QStringLiteral("skip")), std::move(onDone), std::move(onSkip));
    return true;
}

void TutorialService::showMainTour(QObject *context, std::function<void()> onFinish, Tr tr)
{
    present(
        context, buildMainTourTargets(tr), tr,
        [this, onFinish] {
            // Skipping and finishing both mark the tour complete, but only finishing the last step
            // runs onFinish.
            unawaited(completeMainTour());
            if (onFinish)
                onFinish();
        },
        [this] { unawaited(completeMainTour()); });
}

void TutorialService::showMemoriesTips(QObject *context, Tr tr)
{
    present(
        context, buildMemoriesTips(tr), tr, [this] { unawaited(completeMemoriesTip()); },
        [this] { unawaited(completeMemoriesTip()); });
}

QCoro::Task<void> TutorialService::completeMainTour()
{
    mainCompleted = true;
    co_await secureStorage().write(PrefKeys::tutorialMainCompleted, QStringLiteral("true"));
}

QCoro::Task<void> TutorialService::completeMemoriesTip()
{
    memoriesTipDone = true;
    co_await secureStorage().write(PrefKeys::tutorialMemoriesTip, QStringLiteral("true"));
}

QCoro::Task<void> TutorialService::resetAll()
{
    mainCompleted = false;
    memoriesTipDone = false;
    co_await secureStorage().remove(PrefKeys::tutorialMainCompleted);
    co_await secureStorage().remove(PrefKeys::tutorialMemoriesTip);
    // The note-detail tip key is removed too, although no flag for it is held here.
    co_await secureStorage().remove(PrefKeys::tutorialNoteDetailTip);
}

void TutorialService::setPresenter(Presenter p)
{
    // Replaces any earlier presenter; installing an empty function stops every tour from showing.
    presenter() = std::move(p);
}

} // namespace norvel
