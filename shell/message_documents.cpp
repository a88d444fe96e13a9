// The message in the editor as a document: new, save, save as, load.

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "shell/main_window.h"
#include "shell/message_store.h"
#include "shell/save_as_dialog.h"
#include "shell/send_page.h"
#include "shell/tree_nodes.h"

namespace kestrom::shell {

namespace {
bool HasNoName(const QString& name) { return name.isEmpty() || name.toLower() == u"untitled"; }
}  // namespace

Answer frmMain::AskSaveChanges() {
    return ports_.ui.messageBox(
        QStringLiteral("Your message has changed. Do you wish to save the changes now?"),
        QStringLiteral("Kestrom"), Icon::Question, Buttons::YesNoCancel, Answer::Yes);
}

void frmMain::SetNewMessage() {
    ports_.ui.setPointer(this, Pointer::Hourglass);
    try {
        if (MessageChanged) {
            const Answer answer = AskSaveChanges();
            if (answer == Answer::Cancel) {
                ports_.ui.setPointer(this, Pointer::Default);
                return;
            }
            if (answer == Answer::Yes) {
                bool cancelled = false;
                RaiseIfFailed(SaveMessage(state_.MessageName, cancelled));
                if (cancelled) {
                    ports_.ui.setPointer(this, Pointer::Default);
                    return;
                }
            }
        }
        sendPage->txtSubject->clear();
        if (mnuEdit[0]->isEnabled()) {
            mnuEdit[0]->setEnabled(false);
            SuppressUndoEnable = true;
        }
        sendPage->txtBody->clear();
        state_.MessageName.clear();
        SetCaption();
        MessageChanged = false;
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, QStringLiteral("SetNewMessage()"));
    }
    ports_.ui.setPointer(this, Pointer::Default);
}

int frmMain::SaveMessage(const QString& name, bool& cancelled) {
    cancelled = false;
    try {
        const QString remembered = state_.MessageName;
        if (HasNoName(name)) {
            frmSaveAS dialog(state_.MessageName, ports_.ui, this);
            // Closed without OK, by whatever means, stores nothing.
            if (ports_.ui.showModal(dialog) != QDialog::Accepted) {
                cancelled = true;
                return 0;
            }
            state_.MessageName = dialog.name();
        }
        RaiseIfFailed(StoreMessage(state_.dbs, state_.MessageName, sendPage->txtSubject->text(),
                                   sendPage->txtBody->toPlainText()));
        GetResourceList();
        if (state_.MessageName != remembered) SetCaption();
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

void frmMain::LoadMessage(QTreeWidgetItem* Node) {
    ports_.ui.setPointer(nullptr, Pointer::Hourglass);
    const int position = NodePosition(Node);
    if (position > 0 && static_cast<size_t>(position) < state_.MessageCache.size()) {
        const MessageRecord& entry = state_.MessageCache[position];
        IgnoreTextChange = true;
        sendPage->txtSubject->setText(Trim(entry.subject));
        sendPage->txtBody->setPlainText(Trim(entry.body));
        // Loading is no edit, also when the body was already the same text.
        IgnoreTextChange = false;
        state_.MessageName = Trim(entry.name);
        SetCaption();
    }
    ports_.ui.setPointer(nullptr, Pointer::Default);
}

}  // namespace kestrom::shell
