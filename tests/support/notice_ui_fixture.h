#pragma once

#include "cloud_account_fixture.h"
#include "config/admin_notice_providers.h"
#include "config/share_providers.h"
#include "core/utils/preference_keys.h"
#include "memory_secure_store.h"
#include "notice_fixtures.h"
#include "recording_url_launcher.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace norvel::test {

// The notice views' world: preferences in memory (one notice dismissed earlier), the fake cloud, a
// container whose URL launcher records, and a shown window. Header only: the support library links no
// widgets. init() calls setUp(), cleanup() tearDown().
class NoticeUiFixture
{
protected:
    std::unique_ptr<MemorySecureStoreGuard> m_prefs;
    std::unique_ptr<CloudAccountFixture> m_account;
    std::unique_ptr<ProviderContainer> m_c;
    std::unique_ptr<QWidget> m_window;
    std::shared_ptr<RecordingUrlLauncher> m_launcher;

    bool setUp()
    {
        m_prefs = std::make_unique<MemorySecureStoreGuard>();
        m_prefs->store->entries.insert(PrefKeys::dismissedNoticeIds, QStringLiteral("earlier"));
        m_account = std::make_unique<CloudAccountFixture>();
        m_c = std::make_unique<ProviderContainer>();
        m_launcher = std::make_shared<RecordingUrlLauncher>();
        m_c->overrideWith(urlLauncherProvider, [l = m_launcher](ProviderContainer &) { return l; });
        m_window = std::make_unique<QWidget>();
        m_window->resize(430, 800);
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    void tearDown()
    {
        m_window.reset();
        m_c.reset();
        m_account.reset();
        m_prefs.reset();
    }

    FakeCloud &cloud() { return m_account->cloud; }

    // Waits for the history to hold an answer and the dismissed ids to be read.
    bool historyLoaded()
    {
        auto &history = m_c->read(adminNoticeHistoryProvider);
        auto &dismissed = m_c->read(adminNoticeDismissedIdsProvider);
        return QTest::qWaitFor([&] { return !history.state().isLoading() && dismissed.isLoaded(); }, 10000);
    }
};

} // namespace norvel::test
