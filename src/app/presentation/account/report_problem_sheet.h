#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace norvel {

class BusySpinner;
class ProblemReportController;

// The report sheet: category chips, the description (at most 500 characters, with a counter) and
// "Send Report", which shows a spinner while the report is on its way. It draws the report's state.
class ReportProblemSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ReportProblemSheet(ProblemReportController &report, QWidget *parent = nullptr);

    ProblemReportController &report() const { return m_report; }
    QPushButton *chip(const QString &category) const;
    QPlainTextEdit *field() const { return m_field; }
    QPushButton *sendButton() const { return m_send; }
    QLabel *counter() const { return m_counter; }

private:
    void refresh();

    ProblemReportController &m_report;
    QList<QPushButton *> m_chips;
    QPlainTextEdit *m_field;
    QLabel *m_counter;
    QPushButton *m_send;
    BusySpinner *m_spinner;
};

} // namespace norvel
