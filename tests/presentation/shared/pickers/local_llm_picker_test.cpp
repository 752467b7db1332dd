/*
 * Tests the picker that chooses where local AI runs. view() reduces its rows to enabled, selected
 * and reason values so whole lists compare at once. The picker gets its rows from a
 * LocalLLMController built over the container's collaborators. BoundPicker shows one outside any
 * sheet and wires the picker's choice callback to the controller, so capability changes reach the
 * rows. Capabilities come from a probe of the local platform, which the tests wait for, delay with
 * a fake platform, or overwrite directly.
 */
#include "config/app_service_providers.h"
#include "config/local_llm_backend_notifier.h"
#include "config/local_llm_collaborators.h"
#include "core/utils/preference_keys.h"
#include "coro_test.h"
#include "fake_local_llm_platform.h"
#include "memory_secure_store.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/pickers/local_llm_chip.h"
#include "presentation/shared/pickers/local_llm_controller.h"
#include "presentation/shared/pickers/local_llm_picker.h"
#include "sheet_fixture.h"

#include <QCoro/QCoroTimer>
#include <QtTest>

using namespace norvel;
using namespace norvel::test;

namespace {
struct RowView
{
    bool enabled;
    bool selected;
    std::optional<QString> reason;
    // Defaulted equality lets QCOMPARE compare single rows and whole lists.
    bool operator==(const RowView &) const = default;
};

QList<RowView> view(const LocalLLMPicker *p)
{
    QList<RowView> out;
    // Rows are read in their shown order, so index 1 is the on-device row in these tests.
    for (const LocalLLMBackendRow *r : p->rows())
        out << RowView{r->isEnabled(), r->isSelected(), r->reason()};
    return out;
}
} // namespace

class LocalLLMPickerTest : public QObject, public SheetFixture
{
    Q_OBJECT

    // A picker shown outside a sheet, kept current by its own controller.
    struct BoundPicker
    {
        LocalLLMController controller;
        LocalLLMPicker picker;
        // The controller is declared before the picker, so it is already built when the picker's
        // callback captures this and later calls choose.
        explicit BoundPicker(ProviderContainer &c)
            : controller(localLLMCollaborators(c)), picker([this](LocalLLMBackend b) { return controller.choose(b); })
        {
            controller.bindPicker(&picker);
        }
    };

private slots:
    void init() { QVERIFY(setUpSheetWindow()); }

    void cleanup() { tearDownSheetWindow(); }

    // This host has no on-device engine: the on-device row is disabled without a reason line.
    void hostWithoutOnDeviceModel()
    {
        LocalLLMChip chip(m_window.get());
        // attach returns the controller now tied to the chip, whose label follows the stored
        // backend.
        LocalLLMController *controller = LocalLLMController::attach(&chip, localLLMCollaborators(*m_c));
        // Waits for the capabilities probe so the rows reflect a finished probe.
        QTRY_VERIFY(m_c->read(localLLMCapabilitiesProvider).state().has_value());
        QCOMPARE(chip.label(), QStringLiteral("Auto"));
        QVERIFY(!chip.hasOnDeviceLook());

        bool done = false;
        auto task = flagWhenDone(controller->showPicker(m_window.get()), &done);
        auto *picker = m_window->findChild<LocalLLMPicker *>();
        QVERIFY(picker);
        // With no stored choice the first row is selected and the chip reads "Auto". The on-device
        // row is disabled with no reason, and the third row stays enabled.
        QCOMPARE(view(picker), (QList<RowView>{{true, true, {}}, {false, false, {}}, {true, false, {}}}));
        // A disabled row is drawn at 0.45 opacity.
        QCOMPARE(picker->rows().at(1)->opacity(), 0.45);

        // A disabled row ignores taps.
        QTest::mouseClick(picker->rows().at(1), Qt::LeftButton);
        QTest::qWait(30);
        QVERIFY(!done);

        // Tapping the third row stores "cloud", ends the picker and relabels the chip.
        QTest::mouseClick(picker->rows().at(2), Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(m_c->read(localLLMBackendProvider).state(), LocalLLMBackend::cloud);
        QCOMPARE(m_store->store->entries.value(PrefKeys::localLlmBackend), QStringLiteral("cloud"));
        QCOMPARE(chip.label(), QStringLiteral("Cloud"));
    }

    void storedOnDeviceChoiceStays()
    {
        // A stored on-device choice is kept although this host has no on-device engine, so the
        // disabled row stays selected.
        m_store->store->entries.insert(PrefKeys::localLlmBackend, QStringLiteral("geminiNano"));
        LocalLLMChip chip(m_window.get());
        LocalLLMController::attach(&chip, localLLMCollaborators(*m_c));
        QTRY_COMPARE(m_c->read(localLLMBackendProvider).state(), LocalLLMBackend::geminiNano);
        QTRY_VERIFY(m_c->read(localLLMCapabilitiesProvider).state().has_value());
        QCOMPARE(chip.label(), QStringLiteral("On-device"));
        QVERIFY(chip.hasOnDeviceLook());
        BoundPicker bound(*m_c);
        const LocalLLMPicker &picker = bound.picker;
        QCOMPARE(view(&picker), (QList<RowView>{{true, false, {}}, {false, true, {}}, {true, false, {}}}));
    }

    // While the probe waits there are no capabilities: the on-device row is disabled without a reason.
    void waitingProbeLeavesNoCapabilities()
    {
        auto platform = std::make_shared<FakeLocalLLMPlatform>();
        // The probe answers after 200 ms with on-device available, so the row starts disabled and
        // turns enabled once the answer arrives.
        platform->onProbe = []() -> QCoro::Task<QVariant> {
            QTimer timer;
            timer.start(200);
            co_await timer;
            co_return QVariantMap{{"geminiNano", true}};
        };
        m_c->overrideWith(localLLMPlatformProvider, [platform](ProviderContainer &) { return platform; });
        BoundPicker bound(*m_c);
        const LocalLLMPicker &picker = bound.picker;
        QVERIFY(!m_c->read(localLLMCapabilitiesProvider).state());
        QCOMPARE(view(&picker).at(1), (RowView{false, false, {}}));
        QTRY_COMPARE(view(&picker).at(1), (RowView{true, false, {}}));
    }

    void reasonShowsOnTheDisabledRow()
    {
        auto &caps = m_c->read(localLLMCapabilitiesProvider);
        QTRY_VERIFY(caps.state().has_value());
        LocalLLMCapabilities c = *caps.state();
        c.geminiNanoUnavailableReason = QStringLiteral("Needs a newer phone");
        // Writing the capabilities directly updates the bound picker at once, with no wait.
        caps.setState(c);
        BoundPicker bound(*m_c);
        const LocalLLMPicker &picker = bound.picker;
        QCOMPARE(view(&picker).at(1), (RowView{false, false, QStringLiteral("Needs a newer phone")}));
        // Marking the engine available enables the row.
        c.geminiNano = true;
        caps.setState(c);
        QCOMPARE(view(&picker).at(1).enabled, true);
    }
};

QTEST_MAIN(LocalLLMPickerTest)
#include "local_llm_picker_test.moc"
