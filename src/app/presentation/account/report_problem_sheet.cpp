/*
 * Draws one ProblemReportController as a sheet: a chip for each category, a four-line description
 * field with a character counter, and a send button that turns into a spinner. The widgets write
 * into the controller through chip taps, typing and send taps. The controller's changed signal,
 * like a theme change, calls refresh, which redraws the chips, counter and button from the
 * controller's state alone. The send task is started without being awaited, so its end shows up
 * only through changed or through the sheet being closed.
 */
#include "presentation/account/report_problem_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/echo_colors.h"
#include "core/theme/theme_controller.h"
#include "core/utils/unawaited.h"
#include "presentation/account/problem_report_controller.h"
#include "presentation/shared/kit/busy_spinner.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

namespace norvel {

ReportProblemSheet::ReportProblemSheet(ProblemReportController &report, QWidget *parent)
    : QWidget(parent), m_report(report)
{
    setObjectName(QStringLiteral("ReportProblemSheet"));
    // The accent is read once here and captured by the style code below; it does not follow the
    // theme.
    const QColor accent = QColor::fromRgba(AppColors::primary);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 10, 20, 20);
    col->setSpacing(12);
    SheetParts::addDragHandle(col, this, &EchoColors::textMuted, 40);
    auto *title = SheetParts::styledLabel(AppTr::t(QStringLiteral("reportProblem")), this, 20, QFont::DemiBold,
                                          &EchoColors::textPrimary);
    title->setObjectName(QStringLiteral("title"));
    col->addWidget(title);
    auto *hint = SheetParts::plainLabel(AppTr::t(QStringLiteral("reportProblemHint")), this);
    SheetParts::setTextRole(hint, &EchoColors::textSecondary);
    col->addWidget(hint);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const QString &category : ProblemReportController::categories) {
        const QString labelKey = QStringLiteral("category_") + category; // category_bug, _feature, _other
        auto *chip = new QPushButton(AppTr::t(labelKey), this);
        // The object name is the category itself, which both chip() and refresh match against the
        // controller's category.
        chip->setObjectName(category);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, category] { m_report.setCategory(category); });
        m_chips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch();
    col->addLayout(chips);

    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("description"));
    m_field->setPlaceholderText(AppTr::t(QStringLiteral("describeProblem")));
    m_field->setTabChangesFocus(true);
    const int line = m_field->fontMetrics().lineSpacing();
    // Leaves room for four lines plus the padding and border set in the style sheet.
    m_field->setFixedHeight(line * 4 + 20);
    followTheme(m_field, [f = m_field, accent] {
        const EchoColors &c = colors();
        f->setStyleSheet(QStringLiteral("QPlainTextEdit{background:%1;color:%2;border:1px solid %3;border-radius:10px;"
                                        "padding:6px;}QPlainTextEdit:focus{border:1px solid %4;}")
                             .arg(c.background.name(), c.textPrimary.name(), c.border.name(), accent.name()));
    });
    // The field is filled before the textChanged connection is made, so loading the stored text
    // does not write it back to the controller.
    m_field->setPlainText(m_report.text());
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        // setText may cut the text: pasting 600 characters keeps only the first 500.
        m_report.setText(m_field->toPlainText());
        // Past the limit the field shows what the report keeps.
        if (m_field->toPlainText() != m_report.text()) {
            // Blocking the field's signals stops setPlainText from running this handler again. The
            // cursor then goes to the end, where the cut happened.
            QSignalBlocker block(m_field);
            m_field->setPlainText(m_report.text());
            m_field->moveCursor(QTextCursor::End);
        }
        refresh();
    });
    col->addWidget(m_field);
    m_counter = new QLabel(this);
    m_counter->setAlignment(Qt::AlignRight);
    SheetParts::setTextRole(m_counter, &EchoColors::textTertiary);
    col->addWidget(m_counter);

    m_send = new QPushButton(AppTr::t(QStringLiteral("sendReport")), this);
    m_send->setObjectName(QStringLiteral("sendReport"));
    m_send->setFixedHeight(44);
    m_send->setCursor(Qt::PointingHandCursor);
    m_send->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:%3;border:none;border-radius:12px;font-weight:600;}"
                       "QPushButton:disabled{background:%2;}")
            .arg(accent.name(), AppColors::withAlpha(AppColors::primary, 120).name(QColor::HexArgb),
                 AppColors::css(AppColors::white)));
    // A layout on the button itself centres the spinner over it.
    auto *spinnerRow = new QHBoxLayout(m_send);
    m_spinner = new BusySpinner(m_send, 20, QColor::fromRgba(AppColors::white));
    spinnerRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The task runs on its own. send itself ignores a tap while a send is in progress, and the
    // button is disabled then as well.
    connect(m_send, &QPushButton::clicked, this, [this] { unawaited(m_report.send()); });
    col->addWidget(m_send);

    connect(&m_report, &ProblemReportController::changed, this, &ReportProblemSheet::refresh);
    // Chip styles take their colours from the theme, so a theme change redraws them.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &ReportProblemSheet::refresh);
    refresh();
}

QPushButton *ReportProblemSheet::chip(const QString &category) const
{
    // A linear search over the chips; an unknown category gives nullptr.
    for (auto *c : m_chips)
        if (c->objectName() == category)
            return c;
    return nullptr;
}

void ReportProblemSheet::refresh()
{
    const EchoColors &c = colors();
    const QColor accent = QColor::fromRgba(AppColors::primary);
    for (auto *chip : m_chips) {
        const bool selected = chip->objectName() == m_report.category();
        chip->setStyleSheet(
            selected ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:16px;"
                                      "padding:6px 14px;font-weight:600;}")
                           .arg(accent.name(), AppColors::css(AppColors::white))
                     : QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:16px;"
                                      "padding:6px 14px;}")
                           .arg(c.surface.name(), c.textSecondary.name(), c.border.name()));
    }
    // The counter counts UTF-16 units, the same unit setText cuts by, so it reads 500/500 at the
    // limit.
    m_counter->setText(QStringLiteral("%1/%2").arg(m_report.text().size()).arg(ProblemReportController::maxLength));
    const bool sending = m_report.isSending();
    m_send->setEnabled(!sending);
    // The label is emptied while sending so that only the spinner shows on the disabled button.
    m_send->setText(sending ? QString() : AppTr::t(QStringLiteral("sendReport")));
    m_spinner->setVisible(sending);
}

} // namespace norvel
