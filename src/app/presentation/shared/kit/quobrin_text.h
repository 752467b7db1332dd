#pragma once

#include <QLabel>

namespace norvel {

// The maker's one-line logo: the prefix, then "QuObRiN" with its capitals in the accent red.
class QuObRiNText : public QLabel
{
    Q_OBJECT
public:
    QuObRiNText(const QString &prefix, double fontSize, double letterSpacing, QWidget *parent = nullptr);

    // The line as (text, colour) runs, for the current theme.
    QList<QPair<QString, QColor>> runs() const;

private:
    void rebuild();

    QString m_prefix;
};

} // namespace norvel
