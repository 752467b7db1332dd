#pragma once

#include "presentation/shared/sheet_shell.h"

#include <QList>

namespace norvel {

class ProviderContainer;
class PickerOptionRow;

// System, light or dark; a tap stores the choice and closes the sheet.
class ThemePickerSheet : public SheetShell
{
    Q_OBJECT
public:
    explicit ThemePickerSheet(ProviderContainer &container, QWidget *parent = nullptr);
    const QList<PickerOptionRow *> &rows() const { return m_rows; }

private:
    void refresh();

    ProviderContainer &m_container;
    QList<PickerOptionRow *> m_rows;
};

} // namespace norvel
