#pragma once

#include <QProxyStyle>

namespace norvel {

// Hides every character of a password field as "•", whatever the platform style would use.
class BulletPasswordStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

} // namespace norvel
