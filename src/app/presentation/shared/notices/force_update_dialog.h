#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace norvel {

class UrlLauncher;

// The blocking "Update required" dialog: it offers the store page and no way to close it.
class ForceUpdateDialog : public QDialog
{
    Q_OBJECT
public:
    ForceUpdateDialog(const QString &installed, const QString &cloud, UrlLauncher &launcher, QWidget *parent);

    QLabel *installedLabel() const { return m_installed; }
    QLabel *cloudLabel() const { return m_cloud; }
    QPushButton *storeButton() const { return m_store; }

public Q_SLOTS:
    void reject() override; // Escape and the back action do nothing

protected:
    void closeEvent(QCloseEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *m_installed;
    QLabel *m_cloud = nullptr;
    QPushButton *m_store;
    bool m_rounded = true;
};

} // namespace norvel
