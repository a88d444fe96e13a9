#pragma once

#include <QObject>

#include "platform/ui.h"

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace kestrom {
class MainWindowLink;
}

namespace kestrom::shell {

struct AppState;

// The message in the editor as a document: its name in the window's
// caption, its changed state, New Message, Save and Save As with the name
// dialog, and loading a saved message. The main window owns it and runs its
// commands; the changed state is the window's modified flag.
class MessageDocuments : public QObject {
    Q_OBJECT

public:
    MessageDocuments(AppState& state, Ui& ui, MainWindowLink& main, QWidget& window,
                     QLineEdit& subject, QPlainTextEdit& body, QAction& undo,
                     QObject* parent = nullptr);

    void SetNewMessage();
    // 0 or an error number; cancelled tells whether the user cancelled the
    // name dialog, when nothing was stored.
    int SaveMessage(const QString& name, bool& cancelled);
    // Save (under the message's name) or Save As: the message is unchanged
    // afterwards unless the name dialog was cancelled; a failure is thrown.
    void Save(bool asNewName);
    Answer AskSaveChanges();
    // The saved message at that position of MessageCache into the editor.
    void LoadMessage(int position);
    void SetCaption();

    // The text change rules for the changed state and Undo.
    void TextChanged(int index);
    // Undo goes off, and the next change leaves it off.
    void DisableUndo();
    bool changed() const { return MessageChanged; }

    QString subject() const;
    QString body() const;

private:
    void SetMessageChanged(bool changed);

    AppState& state_;
    Ui& ui_;
    MainWindowLink& main_;
    QWidget& window_;
    QLineEdit& txtSubject;
    QPlainTextEdit& txtBody;
    QAction& mnuUndo;
    bool MessageChanged = false;
    bool IgnoreTextChange = false;
    bool SuppressUndoEnable = false;
};

}  // namespace kestrom::shell
