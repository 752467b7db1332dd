#pragma once

#include "presentation/account/settings_ui.h"
#include "presentation/shared/kit/themed_dialog.h"

class QLineEdit;
class QPushButton;

namespace norvel {

// Where the user enters, replaces or removes an own AI key. The field hides what is typed, offers no
// copy, cut or drag, and tells input methods the text is sensitive; the key is held nowhere else.
class ApiKeyDialog : public ThemedDialog
{
    Q_OBJECT
public:
    ApiKeyDialog(QWidget *parent, const QString &initialKey, bool canRemove);

    // Shows the dialog until it closes; the field is emptied before this returns.
    [[nodiscard]] QCoro::Task<SettingsUi::KeyAnswer> ask();

    QLineEdit *field() const { return m_field; }
    QPushButton *guideButton() const { return m_guide; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field;
    QPushButton *m_guide;
    QPushButton *m_remove = nullptr;
    QPushButton *m_save;
    QPushButton *m_cancel;
    bool m_guideChosen = false;
};

} // namespace norvel
