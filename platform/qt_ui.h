#pragma once

#include <QPointer>
#include <QString>

#include "platform/help_viewer.h"
#include "platform/shell.h"
#include "platform/ui.h"

class QTextBrowser;

namespace kestrom {

class QtUi final : public Ui {
public:
    Answer messageBox(const QString& text, const QString& title, Icon icon, Buttons buttons,
                      Answer defaultButton) override;
    void beep() override;
    void setPointer(QWidget* window, Pointer pointer) override;
    int showModal(QDialog& dialog) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter) override;
};

// Shows an HTML help file in a window of the program; topics are anchors
// named "topic<number>", the contents page the anchor "contents".
class QtHelpViewer final : public HelpViewer {
public:
    explicit QtHelpViewer(QString helpFile);
    ~QtHelpViewer() override;
    bool showContents() override;
    bool showTopic(int topic) override;
    bool showSection(const QString& anchor) override;

private:
    class HideWatcher;
    // The help window becomes a window of the owner, or stands alone when
    // the owner is nullptr.
    void BelongTo(QWidget* owner);

    QString helpFile_;
    QPointer<QTextBrowser> window_;
};

class QtShell final : public Shell {
public:
    bool open(const QString& target) override;
};

}  // namespace kestrom
