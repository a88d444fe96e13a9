/*
 * Shows the release details, the notice and a web address that can be clicked. WebAddress takes
 * the address from the configuration store or falls back to a built-in one, and the constructor
 * puts it into lbl5. The event filter on that label turns a left click into lbl5_Click, which
 * passes the address to the shell port and reports a failure to open it.
 */
#include "shell/about_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "config/config_store.h"
#include "pictures/pictures.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/window_helpers.h"

namespace kestrom::shell {

QString WebAddress(const config::ConfigStore& store) {
    try {
        // An empty value and a KestromError both lead to the built-in address, so a missing
        // setting does not keep the box from opening.
        const QString address = store.readValue(config::kProgramSection,
                                                QStringLiteral("WebAddress"), config::kValueBuffer);
        if (!address.isEmpty()) return address;
    } catch (const KestromError&) {
        // Not set: the built-in address.
    }
    return QStringLiteral("http://www.dunmarsh.example/kestrom");
}

frmAbout::frmAbout(const config::ConfigStore& store, Ports ports, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), ports_(ports) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("About Kestrom..."));

    auto* picture = new QLabel(this);
    picture->setPixmap(pictures::Pixmap(QStringLiteral("kestrom"), QSize(64, 64)));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* release = new QLabel(tr("Beta Release 1"), this);
    auto* version = new QLabel(tr("Version 1.0.05b For Linux"), this);
    auto* notice =
        new QLabel(tr("Copyright \u00A9 Dunmarsh. Kestrom is provided as is, without warranty of "
                      "any kind."),
                   this);
    notice->setWordWrap(true);
    lbl5 = new QLabel(WebAddress(store), this);
    lbl5->setObjectName(QStringLiteral("lbl5"));
    lbl5->setForegroundRole(QPalette::Link);
    // font() gives the label's current font, so the change is made on a copy and set back.
    QFont underlined = lbl5->font();
    underlined.setUnderline(true);
    lbl5->setFont(underlined);
    lbl5->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its mouse events are watched through eventFilter.
    lbl5->installEventFilter(this);
    cmd3dOK = new QPushButton(tr("&OK"), this);
    cmd3dOK->setObjectName(QStringLiteral("cmd3dOK"));
    cmd3dOK->setDefault(true);
    connect(cmd3dOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(picture, 0, 0, 4, 1);
    layout->addWidget(release, 0, 1);
    layout->addWidget(version, 1, 1);
    layout->addWidget(notice, 2, 1);
    layout->addWidget(lbl5, 3, 1);
    layout->addWidget(cmd3dOK, 4, 1, Qt::AlignRight);
    // The web address is a setting and shown whole, however long.
    FitToContents(*this, Twips(4572), Twips(3060));

    // Centred over the main window's client area.
    if (mainWindow != nullptr) {
        // geometry() leaves out the window frame. The dialog's size must be final by now: over a
        // client area at 100 that is 800 wide, a dialog 400 wide goes to 300.
        const QRect client = mainWindow->geometry();
        move(client.left() + (client.width() - width()) / 2,
             client.top() + (client.height() - height()) / 2);
    } else {
        CentreOnScreen(*this);
    }
}

void frmAbout::lbl5_Click() {
    ports_.ui.setPointer(nullptr, Pointer::Hourglass);
    const QString address = Trim(lbl5->text()).toLower();
    if (!ports_.shell.open(address)) {
        ReportError(ports_.ui, err::InvalidCall,
                    tr("The web address ") + address + tr(" could not be opened."),
                    QStringLiteral("lbl5_Click()"));
    }
    // Reached after a failure too, so the hourglass does not stay on.
    ports_.ui.setPointer(nullptr, Pointer::Default);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested before the cast, which is valid only for a mouse event. Returning true
    // keeps the release from the label; everything else takes the normal path.
    if (watched == lbl5 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lbl5_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kestrom::shell
