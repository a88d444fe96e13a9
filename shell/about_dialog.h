#pragma once

#include <QDialog>

#include "platform/ports.h"

class QLabel;
class QPushButton;

namespace kestrom::config {
class ConfigStore;
}

namespace kestrom::shell {

// The About box; its web address comes from the settings.
class frmAbout : public QDialog {
    Q_OBJECT

public:
    frmAbout(const config::ConfigStore& store, Ports ports, QWidget* mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lbl5_Click();

    QLabel* lbl5 = nullptr;
    QPushButton* cmd3dOK = nullptr;
    Ports ports_;
};

// The maker's web address shown in the About box: the Program section's
// "WebAddress" value, or the built-in address when it is not set.
QString WebAddress(const config::ConfigStore& store);

}  // namespace kestrom::shell
