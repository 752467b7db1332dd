/*
 * Registers the feedback cadence and bubble notifiers with the container. The bubble is built from
 * the cadence notifier so it recomputes when the cadence changes.
 */
#pragma once

#include "config/cloud_providers.h"
#include "config/feedback_bubble_visible_notifier.h"
#include "config/feedback_cadence_notifier.h"
#include "core/utils/provider_container.h"

namespace norvel {

inline const Provider<FeedbackCadenceNotifier> feedbackCadenceProvider{
    "feedbackCadenceProvider", [](ProviderContainer &c) {
        // The store is captured by pointer and read through it on every poll, so it must live as
        // long as the notifier.
        DocumentStore *store = &c.read(documentStoreProvider);
        return std::make_shared<FeedbackCadenceNotifier>(
            [store] { return FeedbackCadenceNotifier::fetchFromStore(*store); });
    }};

inline const Provider<FeedbackBubbleVisibleNotifier> feedbackBubbleVisibleProvider{
    "feedbackBubbleVisibleProvider", [](ProviderContainer &c) {
        return std::make_shared<FeedbackBubbleVisibleNotifier>(c, c.read(feedbackCadenceProvider));
    }};

} // namespace norvel
