#pragma once

#include "presentation/shared/kit/bottom_sheet.h"

#include <QWidget>

namespace norvel {

class ExportOptionRow;

// The bubble's list of shortcuts. A tap closes the sheet with the action's number
// (FeedbackBubble::QuickAction); the bubble runs it once the sheet is gone.
class QuickActionsSheet : public QWidget
{
    Q_OBJECT
public:
    explicit QuickActionsSheet(QWidget *parent = nullptr);

    static BottomSheetOptions sheetOptions();
    QList<ExportOptionRow *> rows() const { return m_rows; }

private:
    QList<ExportOptionRow *> m_rows;
};

} // namespace norvel
