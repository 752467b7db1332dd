#pragma once

#include "presentation/account/settings_ui.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace norvel {

class ProviderContainer;
class SettingsController;
class SettingsTile;

// The settings tab of the More tab: every user setting as a row showing its value, the support rows and
// the footer. The values follow the providers; the flows are the controller's, this answers its dialogs.
class SettingsTab : public QWidget, private SettingsUi
{
    Q_OBJECT
public:
    explicit SettingsTab(ProviderContainer &container, QWidget *parent = nullptr);
    ~SettingsTab() override;

    // Seams the More tab fills: the sync card shown on top while signed in, the cloud-sync switch, the
    // notifications page and the account tab.
    void setSyncCard(QWidget *card);
    void setToggleCloudSync(std::function<void()> toggle) { m_toggleCloudSync = std::move(toggle); }
    void setOpenNotifications(std::function<void()> open) { m_openNotifications = std::move(open); }
    void setShowAccountTab(std::function<void()> show) { m_showAccountTab = std::move(show); }

    SettingsController &controller() const { return *m_controller; }
    SettingsTile *row(const QString &objectName) const;

private:
    SettingsTile *addRow(QVBoxLayout *col, const QString &name, const QString &icon, const QString &titleKey,
                         std::function<void()> tap);
    void refresh();
    void retranslate();

    // SettingsUi
    bool isShown() const override;
    void showSnack(const QString &text) override;
    void popToFirstPage() override;
    [[nodiscard]] QCoro::Task<void> showConsentSheet() override;
    [[nodiscard]] QCoro::Task<KeyAnswer> askApiKey(QString initialKey, bool canRemove) override;
    [[nodiscard]] QCoro::Task<bool> showApiKeyGuide() override;
    [[nodiscard]] QCoro::Task<bool> showHelpFaq() override;
    [[nodiscard]] QCoro::Task<bool> askSignInToReport() override;
    void showAccountTab() override;
    [[nodiscard]] QCoro::Task<void> showReportSheet(ProblemReportController &report) override;
    void closeReportSheet(ProblemReportController &report) override;

    SettingsController *m_controller;
    QWidget *m_syncSlot;
    QList<QPair<SettingsTile *, QString>> m_titled;
    QList<QPair<QLabel *, QString>> m_labels;
    std::function<void()> m_toggleCloudSync;
    std::function<void()> m_openNotifications;
    std::function<void()> m_showAccountTab;
};

} // namespace norvel
