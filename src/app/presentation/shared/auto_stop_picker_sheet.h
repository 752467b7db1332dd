#pragma once

#include "presentation/shared/sheet_shell.h"

#include <QList>

namespace norvel {

class ProviderContainer;
class PickerOptionRow;

// The seven auto-stop limits; a stored limit that is none of them leaves every row unmarked.
class AutoStopPickerSheet : public SheetShell
{
    Q_OBJECT
public:
    explicit AutoStopPickerSheet(ProviderContainer &container, QWidget *parent = nullptr);
    const QList<PickerOptionRow *> &rows() const { return m_rows; }

private:
    void refresh();

    ProviderContainer &m_container;
    QList<PickerOptionRow *> m_rows;
};

} // namespace norvel
