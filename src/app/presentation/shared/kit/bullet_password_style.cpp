/*
 * Answers the password-character hint with one fixed character and passes every other hint to the
 * wrapped style unchanged.
 */
#include "presentation/shared/kit/bullet_password_style.h"

namespace norvel {

int BulletPasswordStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                   QStyleHintReturn *returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return 0x2022;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace norvel
