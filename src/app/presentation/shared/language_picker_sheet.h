#pragma once

#include "presentation/shared/sheet_shell.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace norvel {

class ProviderContainer;
class PickerOptionRow;

// The 20 UI languages by native name in a scrolling list; the choice is stored before the sheet closes.
class LanguagePickerSheet : public SheetShell
{
    Q_OBJECT
public:
    explicit LanguagePickerSheet(ProviderContainer &container, QWidget *parent = nullptr);
    const QList<PickerOptionRow *> &rows() const { return m_rows; }

private:
    void refresh();
    QCoro::Task<void> choose(QString code);

    ProviderContainer &m_container;
    QList<PickerOptionRow *> m_rows;
};

} // namespace norvel
