/*
 * A settings UI that counts how often each dialog was shown and answers from queues the test
 * fills, taking the first answer each time.
 */
#pragma once

#include "presentation/account/settings_ui.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace norvel::test {

// Answers the settings tab's dialogs from queues and records what was shown.
class RecordingSettingsUi : public SettingsUi
{
public:
    // isShown() reports this value; a test clears it to act as if the tab were hidden.
    bool shown = true;
    QStringList snacks;
    int pops = 0;
    int consentSheets = 0;
    int guides = 0;
    int faqs = 0;
    int accountTabs = 0;

    // Holds one entry for each key dialog asked, with the arguments it was opened with.
    struct KeyDialog
    {
        QString initialKey;
        bool canRemove = false;
    };
    QList<KeyDialog> keyDialogs;
    QList<KeyAnswer> keyAnswers; // taken in order; dismissed when empty
    QList<bool> guideAnswers; // "Set Up API Key"?
    QList<bool> faqAnswers; // key card?
    QList<bool> signInAnswers; // "Sign In"?
    int signInDialogs = 0;
    // Plays the report sheet while it is open; the sheet closes when this returns.
    std::function<QCoro::Task<void>(ProblemReportController &)> onReportSheet;
    int reportSheets = 0;
    int reportSheetsClosed = 0;

    bool isShown() const override { return shown; }
    void showSnack(const QString &text) override { snacks << text; }
    void popToFirstPage() override { ++pops; }
    QCoro::Task<void> showConsentSheet() override
    {
        ++consentSheets;
        co_return;
    }
    QCoro::Task<KeyAnswer> askApiKey(QString initialKey, bool canRemove) override
    {
        keyDialogs.append({initialKey, canRemove});
        co_return keyAnswers.isEmpty() ? KeyAnswer{} : keyAnswers.takeFirst();
    }
    QCoro::Task<bool> showApiKeyGuide() override
    {
        ++guides;
        // An empty queue answers false, the same as declining.
        co_return !guideAnswers.isEmpty() && guideAnswers.takeFirst();
    }
    QCoro::Task<bool> showHelpFaq() override
    {
        ++faqs;
        co_return !faqAnswers.isEmpty() && faqAnswers.takeFirst();
    }
    QCoro::Task<bool> askSignInToReport() override
    {
        ++signInDialogs;
        // An empty queue answers false, so the report is not pursued through sign-in.
        co_return !signInAnswers.isEmpty() && signInAnswers.takeFirst();
    }
    void showAccountTab() override { ++accountTabs; }
    QCoro::Task<void> showReportSheet(ProblemReportController &report) override
    {
        ++reportSheets;
        // Without onReportSheet the sheet returns at once. closeReportSheet only counts and does
        // not stop a hook that is playing.
        if (onReportSheet) {
            auto playing = onReportSheet(report);
            co_await std::move(playing);
        }
    }
    void closeReportSheet(ProblemReportController &) override { ++reportSheetsClosed; }
};

} // namespace norvel::test
