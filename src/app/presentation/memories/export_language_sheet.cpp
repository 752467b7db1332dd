/*
 * Offers one row per exportable language version of a note and closes the enclosing BottomSheet
 * with the chosen code. The constructor adds an "Original" row carrying sourceCode(), then one row
 * for each key of variantsByLang(), all inside a scroller. pick() skips the sheet for notes
 * without versions. It maps a dismissed sheet to nothing and any other result to its string.
 */
#include "presentation/memories/export_language_sheet.h"

#include "core/l10n/app_tr.h"
#include "core/theme/theme_controller.h"
#include "core/utils/recording_language.h"
#include "presentation/shared/kit/bottom_sheet.h"
#include "presentation/shared/kit/export_option_row.h"
#include "presentation/shared/kit/sheet_parts.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace norvel {

ExportLanguageSheet::ExportLanguageSheet(const MeetingNote &note, QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 12, 20, 20);
    v->setSpacing(8);
    SheetParts::addDragHandle(v, this, &EchoColors::border);
    v->addWidget(SheetParts::titleLabel(AppTr::t(QStringLiteral("exportLanguage")), this, 1.2));
    auto *hint = SheetParts::plainLabel(AppTr::t(QStringLiteral("exportLanguageHint")), this);
    SheetParts::setTextRole(hint, &EchoColors::textSecondary);
    v->addWidget(hint);

    // Many versions may not fit the sheet: the rows scroll so each one stays reachable.
    auto *scroll = SheetParts::rowScroller(this);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // Each row stores its code in the "langCode" property and closes the sheet with that code when
    // clicked.
    auto addRow = [&](const QString &icon, const QColor &color, const QString &label, const QString &code) {
        auto *row = new ExportOptionRow(icon, color, label, QString(), false, list);
        row->setProperty("langCode", code);
        connect(row, &QAbstractButton::clicked, this, [this, code] {
            // isClosing() makes a second click during the closing ignored, so the sheet is closed
            // only once.
            if (BottomSheet *sheet = BottomSheet::of(this); sheet && !sheet->isClosing())
                sheet->close(code);
        });
        rows->addWidget(row);
        m_rows << row;
    };
    addRow(QStringLiteral("star"), QColor::fromRgba(AppColors::amber400), AppTr::t(QStringLiteral("original")),
           sourceCode());
    for (const QString &code : note.variantsByLang().keys())
        addRow(QStringLiteral("globe"), QColor(), labelForLangCode(code), code);
    rows->addStretch(1);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
}

QString ExportLanguageSheet::labelForLangCode(const QString &code)
{
    // An empty code skips the lookup and returns an empty string.
    if (const RecordingLanguage *lang = recordingLanguageByCode(code); lang && !code.isEmpty())
        return lang->displayName;
    return code.toUpper();
}

QCoro::Task<std::optional<QString>> ExportLanguageSheet::pick(QWidget *context, MeetingNote note)
{
    // With no versions there is only the original to export, so the sheet is not shown at all.
    if (note.variantsByLang().isEmpty())
        co_return std::nullopt;
    const QVariant result = co_await BottomSheet::show(context, new ExportLanguageSheet(note), {});
    // A dismissed sheet gives an invalid variant, which becomes nullopt. An empty string would
    // never come back as a choice.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace norvel
