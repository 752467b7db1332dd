#pragma once

#include <QAbstractButton>

#include <optional>

namespace norvel {

// One settings row: a rounded card with an icon, the title, the current value when there is one, and a
// chevron. The whole card is the tap target.
class SettingsTile : public QAbstractButton
{
    Q_OBJECT
public:
    SettingsTile(const QString &iconName, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return text(); }
    void setValue(std::optional<QString> value);
    std::optional<QString> value() const { return m_value; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_iconName;
    std::optional<QString> m_value;
};

} // namespace norvel
