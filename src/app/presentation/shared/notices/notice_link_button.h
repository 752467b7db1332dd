#pragma once

#include <QPushButton>

namespace norvel {

// "Learn more" under a notice: asks for the notice's link to be opened.
class NoticeLinkButton : public QPushButton
{
    Q_OBJECT
public:
    NoticeLinkButton(QString actionUrl, QWidget *parent = nullptr);

    QString actionUrl() const { return m_url; }

Q_SIGNALS:
    void openRequested(const QString &url);

private:
    QString m_url;
};

} // namespace norvel
