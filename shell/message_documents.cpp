/*
 * Ties the subject and body boxes to one named message: it starts, loads and stores it, and keeps
 * the window's caption and modified flag in step. SetNewMessage() and Save() both store through
 * SaveMessage(), which hands the row to StoreMessage() and then has the main window refresh its
 * resource list. The name lives in the shared AppState, while private flags steer how
 * TextChanged() treats a change. The class connects no signals itself, so its owner must call
 * TextChanged() when the boxes change.
 */
#include "shell/message_documents.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/main_window_link.h"
#include "platform/text.h"
#include "shell/app_state.h"
#include "shell/message_store.h"
#include "shell/save_as_dialog.h"

namespace kestrom::shell {

namespace {
// SetCaption() shows untitled for an empty name, so that word, in upper or lower case, counts as
// no name too.
bool HasNoName(const QString& name) { return name.isEmpty() || name.toLower() == u"untitled"; }
}  // namespace

MessageDocuments::MessageDocuments(AppState& state, Ui& ui, MainWindowLink& main, QWidget& window,
                                   QLineEdit& subject, QPlainTextEdit& body, QAction& undo,
                                   QObject* parent)
    : QObject(parent),
      state_(state),
      ui_(ui),
      main_(main),
      window_(window),
      txtSubject(subject),
      txtBody(body),
      mnuUndo(undo) {}

QString MessageDocuments::subject() const { return txtSubject.text(); }

QString MessageDocuments::body() const { return txtBody.toPlainText(); }

void MessageDocuments::SetMessageChanged(bool changed) {
    MessageChanged = changed;
    // The attribute alone: the caption has no place for a modified mark.
    window_.setAttribute(Qt::WA_WindowModified, changed);
}

// SuppressUndoEnable is used up by the first change of any index, while IgnoreTextChange is
// cleared by a change of the body, index 1, or at the end of LoadMessage(). Index 2 never sets the
// changed state.
void MessageDocuments::TextChanged(int index) {
    if ((index == 0 || index == 1) && !IgnoreTextChange) SetMessageChanged(true);
    if (SuppressUndoEnable) {
        SuppressUndoEnable = false;
    } else if (IgnoreTextChange) {
        if (index == 1) IgnoreTextChange = false;
    } else {
        mnuUndo.setEnabled(true);
    }
}

void MessageDocuments::DisableUndo() {
    mnuUndo.setEnabled(false);
    SuppressUndoEnable = true;
}

Answer MessageDocuments::AskSaveChanges() {
    return ui_.messageBox(tr("Your message has changed. Do you wish to save the changes now?"),
                          tr("Kestrom"), Icon::Question, Buttons::YesNoCancel, Answer::Yes);
}

void MessageDocuments::SetNewMessage() {
    ui_.setPointer(&window_, Pointer::Hourglass);
    try {
        if (MessageChanged) {
            const Answer answer = AskSaveChanges();
            if (answer == Answer::Cancel) {
                ui_.setPointer(&window_, Pointer::Default);
                return;
            }
            if (answer == Answer::Yes) {
                bool cancelled = false;
                // A failed save becomes an exception here, so the clearing below is skipped and
                // the text stays in the editor.
                RaiseIfFailed(SaveMessage(state_.MessageName, cancelled));
                if (cancelled) {
                    ui_.setPointer(&window_, Pointer::Default);
                    return;
                }
            }
        }
        txtSubject.clear();
        // Clearing the subject may just have enabled Undo, so the switch-off comes after it; the
        // one change it ignores is then the clearing of the body.
        if (mnuUndo.isEnabled()) DisableUndo();
        txtBody.clear();
        state_.MessageName.clear();
        SetCaption();
        // Comes after the two clear() calls, because TextChanged() counts them as edits.
        SetMessageChanged(false);
    } catch (const KestromError& e) {
        ReportError(ui_, e, QStringLiteral("SetNewMessage()"));
    }
    ui_.setPointer(&window_, Pointer::Default);
}

// The name passed in only decides whether the dialog is shown; the row is stored under
// state_.MessageName. A KestromError comes back as a number and is not thrown.
int MessageDocuments::SaveMessage(const QString& name, bool& cancelled) {
    cancelled = false;
    try {
        const QString remembered = state_.MessageName;
        if (HasNoName(name)) {
            frmSaveAS dialog(state_.MessageName, ui_, &window_);
            // Closed without OK, by whatever means, stores nothing.
            if (ui_.showModal(dialog) != QDialog::Accepted) {
                cancelled = true;
                return 0;
            }
            state_.MessageName = dialog.name();
        }
        RaiseIfFailed(
            StoreMessage(state_.dbs, state_.MessageName, txtSubject.text(), txtBody.toPlainText()));
        main_.GetResourceList();
        if (state_.MessageName != remembered) SetCaption();
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

void MessageDocuments::Save(bool asNewName) {
    bool cancelled = false;
    // An empty name makes SaveMessage() show the dialog, which is how Save As differs from Save.
    RaiseIfFailed(SaveMessage(asNewName ? QString() : state_.MessageName, cancelled));
    if (!cancelled) SetMessageChanged(false);
}

void MessageDocuments::LoadMessage(int position) {
    ui_.setPointer(nullptr, Pointer::Hourglass);
    // Positions count from 1 and entry 0 is unused, so a cache of size 4 accepts 1 to 3; any other
    // position leaves the editor as it was.
    if (position > 0 && static_cast<size_t>(position) < state_.MessageCache.size()) {
        const MessageRecord& entry = state_.MessageCache[position];
        IgnoreTextChange = true;
        txtSubject.setText(Trim(entry.subject));
        txtBody.setPlainText(Trim(entry.body));
        // Loading is no edit, also when the body was already the same text.
        IgnoreTextChange = false;
        state_.MessageName = Trim(entry.name);
        SetCaption();
    }
    ui_.setPointer(nullptr, Pointer::Default);
}

void MessageDocuments::SetCaption() {
    const QString name =
        state_.MessageName.isEmpty() ? QStringLiteral("untitled") : state_.MessageName;
    window_.setWindowTitle(tr("Kestrom  -  [") + name + u']');
}

}  // namespace kestrom::shell
