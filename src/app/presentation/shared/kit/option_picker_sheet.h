#pragma once

#include "presentation/shared/kit/sheet_shell.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>

namespace norvel {

class NotifierBase;
class PickerOptionRow;

// A quick picker: one row per option, the current one marked; a tap stores the choice and closes the
// sheet. The theme, auto-stop and language pickers are this sheet with their own options.
class OptionPickerSheet : public SheetShell
{
    Q_OBJECT
public:
    struct Option
    {
        QString id; // the row's object name, compared with current()
        QString label; // a translation key, or the text itself when the options are not translated
        QString icon = {}; // none: no icon
    };

    struct Spec
    {
        QString titleKey;
        QString icon;
        double maxHeightFraction = 0.55;
        bool scrolls = false; // a long list scrolls inside the sheet
        bool translatedLabels = true; // labels are translation keys
        QList<Option> options;
        std::function<QString()> current;
        std::function<QCoro::Task<void>(QString id)> store;
        // Waits for the choice to be stored before closing (the language, which the sheet's own texts
        // follow); otherwise the sheet closes at once and the store runs on.
        bool closeAfterStored = false;
        // Changes of these refresh the marks and the texts.
        QList<NotifierBase *> watched;
    };

    explicit OptionPickerSheet(Spec spec, QWidget *parent = nullptr);
    const QList<PickerOptionRow *> &rows() const { return m_rows; }

private:
    void refresh();
    [[nodiscard]] QCoro::Task<void> choose(QString id);

    Spec m_spec;
    QList<PickerOptionRow *> m_rows;
};

} // namespace norvel
