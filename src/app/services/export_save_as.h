#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace norvel {

class SaveFilePicker;

// Puts a copy of an exported file where the user wants it. The save dialog opens in the folder used last
// (a setting), else in the documents folder, with the file's own name.
class ExportSaveAs
{
public:
    explicit ExportSaveAs(SaveFilePicker &picker) : m_picker(picker) { }

    // The path written, or none when the user cancelled. A failed copy is thrown and leaves no part file.
    [[nodiscard]] QCoro::Task<std::optional<QString>> saveCopy(QString path);

    // Copies through a twin beside the target, renamed over it once whole.
    static void copyFile(const QString &from, const QString &to);

private:
    [[nodiscard]] QCoro::Task<QString> startFolder();

    SaveFilePicker &m_picker;
};

} // namespace norvel
