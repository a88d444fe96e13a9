#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/options.h"
#include "database/list_dialogs.h"
#include "export/export_wizard.h"
#include "filters/filters_page.h"
#include "import/wizard_launcher.h"
#include "mail/attachments_dialog.h"
#include "mail/broadcast.h"
#include "pictures/pictures.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/window_helpers.h"
#include "shell/about_dialog.h"
#include "shell/list_manager_page.h"
#include "shell/send_page.h"

namespace kestrom::shell {

namespace {

// Left to right, the order of the toolbar's buttons.
constexpr std::array<int, 11> kToolbarOrder = {0, 9, 1, 2, 3, 4, 5, 7, 8, 10, 6};

struct ToolbarCommand {
    const char* tag;
    const char* picture;
    const char* themeIcon;  // the desktop theme's icon of the command, if it has one
};
const ToolbarCommand kToolbar[] = {
    {"New Message", "new-message", "document-new"},
    {"Send Message Now", "send-message", "mail-send"},
    {"Save", "save", "document-save"},
    {"Cut", "cut", "edit-cut"},
    {"Copy", "copy", "edit-copy"},
    {"Paste", "paste", "edit-paste"},
    {"Help Topics", "help-topics", "help-contents"},
    {"Import Mail Lists", "import-lists", nullptr},
    {"Export Mail Lists", "export-lists", nullptr},
    {"New Mail List", "new-list", nullptr},
    {"Mail List Properties", "list-properties", nullptr},
};

bool IsTextControl(const QObject* o) {
    return qobject_cast<const QLineEdit*>(o) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(o) != nullptr;
}

// Tips only where the tip rule allows them.
class TipFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!mitTIps_TipDisplay(widget->objectName(), widget->toolTip()).isEmpty()) return false;
        QToolTip::hideText();
        event->ignore();
        return true;
    }
};

// Cut, Copy and Paste in a text box go through the Edit menu, which keeps
// Undo in step, rather than through the box's own keys.
class EditKeysFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        return key->modifiers() == Qt::ControlModifier &&
               (key->key() == Qt::Key_X || key->key() == Qt::Key_C || key->key() == Qt::Key_V);
    }
};

// A control's mnemonic that a menu title shares (Alt+F for "&Filters" and
// "&File") opens the menu: the menu bar's mnemonics come first.
class MenuMnemonicsFirst : public QObject {
public:
    MenuMnemonicsFirst(QMenuBar* bar, QObject* parent) : QObject(parent), bar_(bar) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (!shortcut->isAmbiguous()) return false;
        for (QAction* menu : bar_->actions()) {
            if (menu->isEnabled() && menu->isVisible() &&
                QKeySequence::mnemonic(menu->text()) == shortcut->key()) {
                bar_->setActiveAction(menu);
                return true;
            }
        }
        return false;
    }

private:
    QMenuBar* bar_;
};

}  // namespace

QString mitTIps_TipDisplay(const QString& controlName, const QString& tipText) {
    return controlName.left(4).toLower() == u"cool" ? tipText : QString();
}

frmMain::frmMain(AppState& state, Ports ports, AvailableWindows windows)
    : state_(state), ports_(ports), windows_(std::move(windows)) {
    setObjectName(QStringLiteral("frmMain"));
    resize(Twips(9072), Twips(6012));
    buildMenus();
    buildToolbar();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 0, 4, 4);
    vsTab = new QTabWidget(central);
    vsTab->setObjectName(QStringLiteral("vsTab"));
    sendPage = new SendPage(windows_.attachments, vsTab);
    filtersPage = new filters::FiltersPage(state_.dbs, ports_.ui, ports_.clock, *this, vsTab);
    listManagerPage = new ListManagerPage(state_, ports_, *this, windows_, vsTab);
    const QStringList captions = QStringLiteral("&Send|&Filters|&List Manager").split(u'|');
    vsTab->addTab(sendPage, captions[0]);
    vsTab->addTab(filtersPage, captions[1]);
    vsTab->addTab(listManagerPage, captions[2]);
    layout->addWidget(vsTab, 1);
    setCentralWidget(central);
    wirePages();

    // Tips and mnemonics are judged on every control of the window; the
    // Edit keys on its text boxes.
    auto* tips = new TipFilter(this);
    auto* mnemonics = new MenuMnemonicsFirst(menuBar(), this);
    auto* editKeys = new EditKeysFilter(this);
    for (QWidget* control : findChildren<QWidget*>()) {
        if (qobject_cast<QMenuBar*>(control) != nullptr || qobject_cast<QMenu*>(control)) {
            continue;
        }
        control->installEventFilter(tips);
        control->installEventFilter(mnemonics);
        if (IsTextControl(control)) control->installEventFilter(editKeys);
    }

    ports_.ui.setPointer(this, Pointer::Hourglass);
    SetCaption();
}

frmMain::~frmMain() = default;

void frmMain::buildMenus() {
    struct Item {
        const char* caption;
        QKeySequence shortcut;
    };
    auto make = [this](const char* title, const char* name, std::initializer_list<Item> items,
                       auto& actions, void (frmMain::*handler)(int)) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(title));
        menu->setObjectName(QString::fromLatin1(name));
        int index = 0;
        for (const Item& item : items) {
            QAction* action = nullptr;
            if (std::string_view(item.caption) == "-") {
                action = menu->addSeparator();
            } else {
                action = menu->addAction(QString::fromUtf8(item.caption));
                action->setShortcut(item.shortcut);
                action->setIconVisibleInMenu(false);
                connect(action, &QAction::triggered, this,
                        [this, handler, index] { (this->*handler)(index); });
            }
            action->setObjectName(Indexed(QString::fromLatin1(name), index));
            actions[index++] = action;
        }
    };
    make("&File", "mnuFile",
         {{"New Mail &List", {}},
          {"-", {}},
          {"&New Message", {}},
          {"&Save Message", {}},
          {"Save Message &As...", {}},
          {"-", {}},
          {"Send &Message", {}},
          {"-", {}},
          {"E&xit", {}}},
         mnuFile, &frmMain::mnuFile_Click);
    make("&Edit", "mnuEdit",
         {{"&Undo", {}},
          {"-", {}},
          {"Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X)},
          {"&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
          {"&Paste", QKeySequence(Qt::CTRL | Qt::Key_V)}},
         mnuEdit, &frmMain::mnuEdit_Click);
    make("&Tools", "mnuTools",
         {{"&Import List Wizard", QKeySequence(Qt::CTRL | Qt::Key_I)},
          {"&Export List Wizard", QKeySequence(Qt::CTRL | Qt::Key_E)},
          {"-", {}},
          {"List &Properties", QKeySequence(Qt::CTRL | Qt::Key_P)},
          {"-", {}},
          {"&Options", {}}},
         mnuTools, &frmMain::mnuTools_Click);
    make("&Help", "mnuHelp", {{"Kestrom Help &Topics", {}}, {"-", {}}, {"&About Kestrom...", {}}},
         mnuHelp, &frmMain::mnuHelp_Click);

    mnuFile[0]->setEnabled(windows_.newMailList);
    mnuFile[6]->setEnabled(false);
    mnuEdit[0]->setEnabled(false);
    mnuTools[0]->setEnabled(windows_.importWizard);
    mnuTools[1]->setEnabled(windows_.exportWizard);
    mnuTools[3]->setEnabled(false);
    mnuTools[5]->setEnabled(static_cast<bool>(windows_.showOptions));
}

void frmMain::buildToolbar() {
    CoolBarAction = {nullptr,    mnuFile[6],  nullptr,     mnuEdit[2], mnuEdit[3], mnuEdit[4],
                     mnuHelp[0], mnuTools[0], mnuTools[1], mnuFile[0], mnuTools[3]};
    // New Message and Save run the File menu's commands through actions of
    // their own.
    for (const auto& [button, command] : {std::pair{0, 2}, std::pair{2, 3}}) {
        auto* action = new QAction(mnuFile[command]->text(), this);
        action->setObjectName(Indexed(u"CoolBarAction", button));
        connect(action, &QAction::triggered, this, [this, command] { mnuFile_Click(command); });
        CoolBarAction[button] = action;
    }

    CoolBarFrame = new QToolBar(this);
    CoolBarFrame->setObjectName(QStringLiteral("CoolBarFrame"));
    CoolBarFrame->setMovable(false);
    CoolBarFrame->setFloatable(false);
    CoolBarFrame->setContextMenuPolicy(Qt::PreventContextMenu);
    CoolBarFrame->setIconSize(QSize(22, 22));
    const QSize pictureSize(24, 24);
    for (int index : kToolbarOrder) {
        const ToolbarCommand& command = kToolbar[index];
        QAction* action = CoolBarAction[index];
        const QString tag = QString::fromLatin1(command.tag);
        const QIcon ours = pictures::CommandIcon(QString::fromLatin1(command.picture), pictureSize);
        action->setIcon(command.themeIcon != nullptr
                            ? QIcon::fromTheme(QString::fromLatin1(command.themeIcon), ours)
                            : ours);
        action->setToolTip(tag);
        auto* button = new QToolButton(CoolBarFrame);
        button->setObjectName(Indexed(u"CoolBar", index));
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setProperty("tag", tag);
        CoolBarFrame->addWidget(button);
        CoolBar[index] = button;
    }
    addToolBar(Qt::TopToolBarArea, CoolBarFrame);

    const bool enabled[] = {true,
                            false,
                            false,
                            true,
                            true,
                            true,
                            true,
                            windows_.importWizard,
                            windows_.exportWizard,
                            windows_.newMailList,
                            false};
    for (int i = 0; i < 11; ++i) SetToolbarButton(i, enabled[i]);
}

void frmMain::wirePages() {
    connect(vsTab, &QTabWidget::currentChanged, this, [this](int page) {
        const int old = currentTab_;
        currentTab_ = page;
        vsTab_Switch(old, page);
    });

    SendPage* send = sendPage;
    connect(send, &SendPage::textChanged, this, &frmMain::txtSend_Change);
    connect(send, &SendPage::nodeClicked, this, &frmMain::tvResList_NodeClick);
    connect(send, &SendPage::nodeDoubleClicked, this, &frmMain::tvResList_DblClick);
    connect(send, &SendPage::treeKeyReleased, this, &frmMain::tvResList_KeyUp);
    connect(send, &SendPage::treeFocusLeft, this, &frmMain::tvResList_LostFocus);
    connect(send, &SendPage::recipientsKeyReleased, this, &frmMain::lstMail_KeyUp);
    connect(send, &SendPage::recipientsDoubleClicked, this, &frmMain::lstMail_DblClick);
    connect(send, &SendPage::droppedOnRecipients, this, &frmMain::lstMail_DragDrop);
    connect(send, &SendPage::droppedOnText, this, &frmMain::txtSend_DragDrop);
    connect(send->cmdAttach, &QPushButton::clicked, this, &frmMain::cmdAttach_Click);

    // The Filters page's Mail List boxes answer as the List Manager's does.
    connect(filtersPage, &filters::FiltersPage::listSelected, this,
            [this](QListWidget* list, const QString& name) {
                state_.CurrentListName = name;
                SetListPropertiesTarget(list);
            });
    connect(filtersPage, &filters::FiltersPage::listDoubleClicked, mnuTools[3], &QAction::trigger);
    connect(filtersPage, &filters::FiltersPage::listFocusLost, this, [this] {
        if (!state_.PropertiesDialogOpen) SetListPropertiesTarget(nullptr);
    });

    ListManagerPage* lists = listManagerPage;
    connect(lists, &ListManagerPage::listPropertiesTarget, this,
            [this](QWidget* control) { SetListPropertiesTarget(control); });
    connect(lists, &ListManagerPage::newMailListRequested, mnuFile[0], &QAction::trigger);
    connect(lists, &ListManagerPage::mailListRenamed, this, &frmMain::MailListRenamed);
    connect(lists, &ListManagerPage::mailListDeleted, this, &frmMain::MailListDeleted);
    lists->isSending = [this] { return broadcast_ && broadcast_->IsBusy(); };
}

void frmMain::SetBroadcast(mail::Broadcast* broadcast) { broadcast_ = broadcast; }

void frmMain::SetImportWizard(import::ImportWizardLauncher* launcher) { importWizard_ = launcher; }

void frmMain::SetToolbarButton(int index, bool enabled) {
    CoolBarAction[index]->setEnabled(enabled);
}

void frmMain::SetSendCommand(bool enabled) {
    sendWanted_ = enabled;
    SetToolbarButton(1, enabled && windows_.send && !sendBusy_);
}

void frmMain::SetListPropertiesTarget(QWidget* control) {
    RefocusControl = control;
    SetToolbarButton(10, control != nullptr && windows_.listProperties);
}

// ---------------------------------------------------------------------------
// Loading and closing

bool frmMain::Form_Load() {
    try {
        CentreOnScreen(*this);
        RaiseIfFailed(database::OpenDatabases(state_.dbs));
        GetResourceList();
        filtersPage->Prepare();
        listManagerPage->SetAdminInstructions();
        state_.MessageName = QStringLiteral("untitled");
        SetCaption();
        config::GetAppConfig(state_.store, ports_.ui, [this] {
            if (hideSplash) hideSplash();
            if (windows_.showOptions) windows_.showOptions();
        });
        ports_.ui.setPointer(this, Pointer::Default);
        loaded_ = true;
        return true;
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, QStringLiteral("frmMain!Form_Load()"), Icon::Critical);
        database::CloseDatabases(state_.dbs);
        ports_.ui.setPointer(this, Pointer::Default);
        return false;
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (loaded_ && Form_Unload()) {
        event->ignore();
        return;
    }
    loaded_ = false;
    event->accept();
}

// True when closing is cancelled.
bool frmMain::Form_Unload() {
    auto report = [this](const KestromError& e) {
        if (e.number() == err::ObjectNotSet || e.number() == err::ObjectInvalid) return;
        ReportError(ports_.ui, e, QStringLiteral("Form_Unload()"), Icon::Critical);
    };
    try {
        if (MessageChanged) {
            const Answer answer = AskSaveChanges();
            if (answer == Answer::Cancel) return true;
            // A cancelled name dialog closes without saving.
            bool cancelled = false;
            if (answer == Answer::Yes) RaiseIfFailed(SaveMessage(state_.MessageName, cancelled));
        }
    } catch (const KestromError& e) {
        report(e);
    }
    // Nothing may run on the databases once they close.
    if (broadcast_) broadcast_->Cancel();
    if (importWizard_ != nullptr) importWizard_->Close();
    try {
        RaiseIfFailed(database::CloseDatabases(state_.dbs));
    } catch (const KestromError& e) {
        report(e);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Menus

void frmMain::mnuFile_Click(int Index) {
    try {
        switch (Index) {
            case 0:
                if (windows_.newMailList) {
                    database::frmNewList dialog(state_.dbs, ports_.ui, ports_.clock, *this);
                    ports_.ui.showModal(dialog);
                }
                break;
            case 2:
                SetNewMessage();
                break;
            case 3:
            case 4: {
                bool cancelled = false;
                RaiseIfFailed(SaveMessage(Index == 3 ? state_.MessageName : QString(), cancelled));
                if (!cancelled) MessageChanged = false;
                break;
            }
            case 6:
                if (!windows_.send || !broadcast_) break;
                ports_.ui.setPointer(this, Pointer::Hourglass);
                broadcast_->SendCurrentMessage();
                break;
            case 8:
                close();
                break;
            default:
                break;
        }
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, QStringLiteral("File Error"));
    }
}

QWidget* frmMain::focusedTextControl() const {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && focus->window() == this && IsTextControl(focus) ? focus : nullptr;
}

void frmMain::mnuEdit_Click(int Index) {
    QWidget* control = focusedTextControl();
    auto act = [control](auto line, auto plain) {
        if (auto* l = qobject_cast<QLineEdit*>(control)) (l->*line)();
        if (auto* p = qobject_cast<QPlainTextEdit*>(control)) (p->*plain)();
    };
    switch (Index) {
        case 0:
            act(&QLineEdit::undo, &QPlainTextEdit::undo);
            mnuEdit[0]->setEnabled(false);
            SuppressUndoEnable = true;
            break;
        case 2:
            act(&QLineEdit::cut, &QPlainTextEdit::cut);
            mnuEdit[0]->setEnabled(true);
            break;
        case 3:
            act(&QLineEdit::copy, &QPlainTextEdit::copy);
            if (mnuEdit[0]->isEnabled()) {
                mnuEdit[0]->setEnabled(false);
                SuppressUndoEnable = true;
            }
            break;
        case 4:
            act(&QLineEdit::paste, &QPlainTextEdit::paste);
            mnuEdit[0]->setEnabled(true);
            break;
        default:
            break;
    }
}

void frmMain::mnuTools_Click(int Index) {
    switch (Index) {
        case 0:
            if (windows_.importWizard && importWizard_ != nullptr) importWizard_->Show();
            break;
        case 1:
            if (windows_.exportWizard)
                exports::ShowExportWizard(state_.dbs, ports_.ui, ports_.clock, *this);
            break;
        case 3:
            if (!windows_.listProperties) break;
            state_.PropertiesDialogOpen = true;
            ports_.ui.setPointer(this, Pointer::Hourglass);
            {
                database::frmProps dialog(state_.dbs, ports_.ui, state_.CurrentListName, this);
                ports_.ui.showModal(dialog);
            }
            ports_.ui.setPointer(this, Pointer::Default);
            if (RefocusControl) RefocusControl->setFocus();
            state_.PropertiesDialogOpen = false;
            break;
        case 5:
            ports_.ui.setPointer(this, Pointer::Hourglass);
            if (windows_.showOptions) windows_.showOptions();
            ports_.ui.setPointer(this, Pointer::Default);
            break;
        default:
            break;
    }
}

void frmMain::mnuHelp_Click(int Index) {
    if (Index == 0) {
        ports_.help.showContents();  // a viewer's failure shows nothing
    } else if (Index == 2) {
        frmAbout about(state_.store, ports_, this);
        ports_.ui.showModal(about);
    }
}

// ---------------------------------------------------------------------------
// Pages and commands

void frmMain::vsTab_Switch(int OldTab, int NewTab) {
    try {
        if (NewTab == 0) {
            SetMessageTabCommands(true, false);
        } else {
            SetMessageTabCommands(false, OldTab == 0);
        }
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, QStringLiteral("vsTab_Switch()"));
    }
}

void frmMain::SetMessageTabCommands(bool entering, bool leaving) {
    if (entering) {
        SetToolbarButton(0, true);
        if (!sendPage->txtSubject->text().isEmpty() ||
            !sendPage->txtBody->toPlainText().isEmpty()) {
            SetToolbarButton(2, true);
        }
        for (int i = 2; i <= 4; ++i) mnuFile[i]->setEnabled(state_.SavedFileMenuState[i]);
        return;
    }
    SetToolbarButton(0, false);
    if (CoolBarAction[2]->isEnabled()) SetToolbarButton(2, false);
    for (int i = 2; i <= 4; ++i) {
        if (leaving) state_.SavedFileMenuState[i] = mnuFile[i]->isEnabled();
        mnuFile[i]->setEnabled(false);
    }
}

void frmMain::txtSend_Change(int Index) {
    if ((Index == 0 || Index == 1) && !IgnoreTextChange) MessageChanged = true;

    const bool empty =
        sendPage->txtSubject->text().isEmpty() && sendPage->txtBody->toPlainText().isEmpty();
    if (empty == CoolBarAction[2]->isEnabled()) SetToolbarButton(2, !empty);

    if (Index == 1) {
        SetSendCommand(!sendPage->txtBody->toPlainText().isEmpty() &&
                       sendPage->lstMail->count() > 0);
    }

    if (SuppressUndoEnable) {
        SuppressUndoEnable = false;
    } else if (IgnoreTextChange) {
        if (Index == 1) IgnoreTextChange = false;
    } else {
        mnuEdit[0]->setEnabled(true);
    }
}

void frmMain::cmdAttach_Click() {
    if (windows_.attachments) mail::cmdAttach_Click(*this, ports_.ui);
}

// ---------------------------------------------------------------------------
// What the sending windows read and change

QStringList frmMain::recipientLists() {
    QStringList names;
    for (int i = 0; i < sendPage->lstMail->count(); ++i)
        names << sendPage->lstMail->item(i)->text();
    return names;
}

QString frmMain::subject() { return sendPage->txtSubject->text(); }

QString frmMain::body() { return sendPage->txtBody->toPlainText(); }

QString frmMain::attachmentList() { return sendPage->txtAttachments->text(); }

void frmMain::setAttachmentList(const QString& list) { sendPage->txtAttachments->setText(list); }

QString frmMain::messageName() { return state_.MessageName; }

void frmMain::setSendBusy(bool busy) {
    sendBusy_ = busy;
    SetToolbarButton(1, sendWanted_ && windows_.send && !busy);
}

void frmMain::refreshLists() {
    sendPage->lstMail->viewport()->update();
    sendPage->tvResList->viewport()->update();
}

void frmMain::SetCaption() {
    const QString name =
        state_.MessageName.isEmpty() ? QStringLiteral("untitled") : state_.MessageName;
    setWindowTitle(QStringLiteral("Kestrom  -  [") + name + u']');
}

}  // namespace kestrom::shell
