#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace kestrom::mail {

// What the sending windows need of the main window, which implements it.
class SendHost {
public:
    virtual ~SendHost() = default;

    // The window they centre over and set the pointer of.
    virtual QWidget* mainWindow() = 0;
    // The Mail Lists in the recipients box, in order.
    virtual QStringList recipientLists() = 0;
    virtual QString subject() = 0;         // txtSend(0)
    virtual QString body() = 0;            // txtSend(1)
    virtual QString attachmentList() = 0;  // txtSend(2)
    virtual void setAttachmentList(const QString& list) = 0;
    virtual QString messageName() = 0;
    // While a broadcast runs the Send command is off; afterwards the main
    // window's own rules decide again.
    virtual void setSendBusy(bool busy) = 0;
    // Lists and their properties changed: the recipients panel and the
    // resource tree are shown afresh.
    virtual void refreshLists() = 0;
};

}  // namespace kestrom::mail
