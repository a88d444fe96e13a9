#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace kestrom {

enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Answer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };
enum class Pointer { Default, Hourglass };

// Everything that would block a test or needs a person: message boxes, the
// beep, the mouse pointer, modal windows and the file dialogs.
class Ui {
public:
    virtual ~Ui() = default;

    // A message box; defaultButton is the answer Enter gives (Answer::Ok
    // stands for the first button of the set).
    virtual Answer messageBox(const QString& text, const QString& title, Icon icon,
                              Buttons buttons = Buttons::Ok, Answer defaultButton = Answer::Ok) = 0;
    virtual void beep() = 0;
    // window nullptr means the whole screen.
    virtual void setPointer(QWidget* window, Pointer pointer) = 0;
    // Shows the dialog modal and returns its result code.
    virtual int showModal(QDialog& dialog) = 0;
    // Empty text when the user cancels. A save dialog asks nothing about an
    // existing file and gives a name typed without an extension the first
    // filter's.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filter) = 0;
};

}  // namespace kestrom
