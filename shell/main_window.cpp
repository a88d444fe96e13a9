/*
 * Builds the main window's menus, toolbar and three pages, and keeps each command's enabled state
 * in step with what the user has typed, chosen or started. Menus and toolbar are made from static
 * tables; a click passes an item index to a mnu..._Click slot, which runs the member function in
 * that table row. Signals from the pages, the resource tree and the message documents come back
 * through the connections made in wirePages. The constructor only builds; Form_Load then opens the
 * databases and fills the lists, and closing runs Form_Unload, which stops running work before the
 * databases close. The broadcast and the import wizard are handed in later, so code that uses them
 * tests for null first.
 */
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
#include "database/mail_lists.h"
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
#include "shell/help_sections.h"
#include "shell/list_manager_page.h"
#include "shell/message_documents.h"
#include "shell/resource_tree.h"
#include "shell/send_page.h"

namespace kestrom::shell {

namespace {

// Left to right, the order of the toolbar's buttons.
constexpr std::array<int, 11> kToolbarOrder = {0, 9, 1, 2, 3, 4, 5, 7, 8, 10, 6};

// A null object gives false, since qobject_cast passes null through. Classes derived from either
// box count as text boxes too.
bool IsTextControl(const QObject* o) {
    return qobject_cast<const QLineEdit*>(o) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(o) != nullptr;
}

// Tips only where the tip rule allows them.
class TipFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the event, so the control never shows its tip; false lets it
    // through. The cast below holds because the constructor installs this filter on widgets only.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!mitTIps_TipDisplay(widget->objectName(), widget->toolTip()).isEmpty()) return false;
        // A tip still on the screen from another control would otherwise stay up while the pointer
        // rests here.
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
    // A text box claims an editing key by accepting its ShortcutOverride. Swallowing the event
    // here leaves it unclaimed, so Qt goes on to match the key against the Edit menu's shortcuts.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Ctrl: Ctrl+V is diverted to the menu, while Ctrl+Shift+V
        // still reaches the box.
        return key->modifiers() == Qt::ControlModifier &&
               (key->key() == Qt::Key_X || key->key() == Qt::Key_C || key->key() == Qt::Key_V);
    }
};

// A control's mnemonic that a menu title shares (Alt+F for "&Filters" and
// "&File") opens the menu: the menu bar's mnemonics come first.
class MenuMnemonicsFirst : public QObject {
public:
    MenuMnemonicsFirst(QMenuBar* bar, QObject* parent) : QObject(parent), bar_(bar) {}
    // Qt sends a Shortcut event to the widget that owns the mnemonic and marks it ambiguous when
    // several owners share the key. A key with one owner passes through untouched.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (!shortcut->isAmbiguous()) return false;
        for (QAction* menu : bar_->actions()) {
            // The menu's mnemonic is worked out from its translated title, so the match follows
            // the language: "&File" gives Alt+F, which equals the key of "&Filters".
            if (menu->isEnabled() && menu->isVisible() &&
                QKeySequence::mnemonic(menu->text()) == shortcut->key()) {
                bar_->setActiveAction(menu);
                return true;
            }
        }
        // Ambiguous, but no usable menu shares the key: the controls settle it among themselves by
        // Qt's own rule.
        return false;
    }

private:
    // Not owned. The bar and this filter both belong to the window.
    QMenuBar* bar_;
};

// Runs the menu item's command; a separator runs nothing.
template <class Item, size_t N, class Window>
void RunMenuItem(Window& window, const Item (&items)[N], int index) {
    // N is taken from the table itself, so the limit follows its size: for the ten File items,
    // index 9 runs and 10 is ignored. The negative test comes first because the cast would turn -1
    // into a huge number.
    if (index < 0 || static_cast<size_t>(index) >= N) return;
    if (const auto command = items[index].command) (window.*command)();
}

}  // namespace

// Judges by the first four letters of the object name, in any case: "CoolBar(1)" and
// "CoolBarFrame" both give "cool" and keep their text, while "vsTab" gives an empty string.
// Renaming the toolbar's parts would silence their tips.
QString mitTIps_TipDisplay(const QString& controlName, const QString& tipText) {
    return controlName.left(4).toLower() == u"cool" ? tipText : QString();
}

// ---------------------------------------------------------------------------
// The menus and the toolbar, one line an item

struct frmMain::MenuItem {
    const char* caption;   // "-" for a separator
    const char* shortcut;  // as "Ctrl+X"; empty for none
    // Null for a separator, which RunMenuItem tests before it calls.
    void (frmMain::*command)();
};

// "Resume broadcast..." came later: its index is the last, its place after
// Send Message.
const frmMain::MenuItem frmMain::kFileMenu[10] = {
    {QT_TR_NOOP("New Mail &List"), "", &frmMain::NewMailList},
    {"-", "", nullptr},
    {QT_TR_NOOP("&New Message"), "", &frmMain::NewMessage},
    {QT_TR_NOOP("&Save Message"), "", &frmMain::SaveMessage},
    {QT_TR_NOOP("Save Message &As..."), "", &frmMain::SaveMessageAs},
    {"-", "", nullptr},
    {QT_TR_NOOP("Send &Message"), "", &frmMain::SendMessage},
    {"-", "", nullptr},
    {QT_TR_NOOP("E&xit"), "", &frmMain::Exit},
    {QT_TR_NOOP("&Resume broadcast…"), "", &frmMain::ResumeBroadcast},
};
// The positions are fixed points for other code: item 0 is the Undo action handed to the message
// documents, and items 2 to 4 are named by rows of kToolbar. An item added in the middle shifts
// them all.
const frmMain::MenuItem frmMain::kEditMenu[5] = {
    {QT_TR_NOOP("&Undo"), "", &frmMain::Undo},
    {"-", "", nullptr},
    {QT_TR_NOOP("Cu&t"), "Ctrl+X", &frmMain::Cut},
    {QT_TR_NOOP("&Copy"), "Ctrl+C", &frmMain::Copy},
    {QT_TR_NOOP("&Paste"), "Ctrl+V", &frmMain::Paste},
};
// Items 0, 1 and 3 are also toolbar commands, and buildMenus sets the first state of 0, 1, 3 and 5
// by number, so a new item belongs at the end or those numbers must change with it.
const frmMain::MenuItem frmMain::kToolsMenu[6] = {
    {QT_TR_NOOP("&Import List Wizard"), "Ctrl+I", &frmMain::ImportWizard},
    {QT_TR_NOOP("&Export List Wizard"), "Ctrl+E", &frmMain::ExportWizard},
    {"-", "", nullptr},
    {QT_TR_NOOP("List &Properties"), "Ctrl+P", &frmMain::ListProperties},
    {"-", "", nullptr},
    {QT_TR_NOOP("&Options"), "", &frmMain::Options},
};
const frmMain::MenuItem frmMain::kHelpMenu[3] = {
    {QT_TR_NOOP("Kestrom Help &Topics"), "", &frmMain::HelpTopics},
    {"-", "", nullptr},
    {QT_TR_NOOP("&About Kestrom..."), "", &frmMain::About},
};

namespace {
// The desktop's standard keys of the File menu's items that have one; the
// usual Linux key where the platform's scheme has none (Quit on some).
struct StandardKey {
    // Index into kFileMenu and mnuFile, separators counted.
    int item;
    QKeySequence::StandardKey key;
    const char* otherwise;
};
// These items have an empty shortcut in kFileMenu; buildMenus gives them their keys from here
// after the menus exist.
constexpr StandardKey kFileKeys[] = {
    {2, QKeySequence::New, "Ctrl+N"},
    {3, QKeySequence::Save, "Ctrl+S"},
    {8, QKeySequence::Quit, "Ctrl+Q"},
};
}  // namespace

struct frmMain::ToolbarButton {
    // The untranslated text: buildToolbar translates it for the tip and keeps the original as the
    // button's "tag" property.
    const char* tag;
    const char* picture;
    const char* themeIcon;  // the desktop theme's icon of the command, if it has one
    // The menu item the button runs.
    const char* menu;
    // Together with the menu's name this forms the object name by which buildToolbar finds the
    // action, so it must count separators as the menu tables do.
    int item;
    // A button with rules of its own has an action of its own, which runs
    // the item through this handler; else it shares the item's action.
    void (frmMain::*ownAction)(int);
};

// The row number is the button's number, used by SetToolbarButton and CoolBarAction, and not its
// place on the bar; kToolbarOrder decides that. Button 9, New Mail List, stands second from the
// left.
const frmMain::ToolbarButton frmMain::kToolbar[11] = {
    {QT_TR_NOOP("New Message"), "new-message", "document-new", "mnuFile", 2,
     &frmMain::mnuFile_Click},
    {QT_TR_NOOP("Send Message Now"), "send-message", "mail-send", "mnuFile", 6, nullptr},
    {QT_TR_NOOP("Save"), "save", "document-save", "mnuFile", 3, &frmMain::mnuFile_Click},
    {QT_TR_NOOP("Cut"), "cut", "edit-cut", "mnuEdit", 2, nullptr},
    {QT_TR_NOOP("Copy"), "copy", "edit-copy", "mnuEdit", 3, nullptr},
    {QT_TR_NOOP("Paste"), "paste", "edit-paste", "mnuEdit", 4, nullptr},
    {QT_TR_NOOP("Help Topics"), "help-topics", "help-contents", "mnuHelp", 0, nullptr},
    {QT_TR_NOOP("Import Mail Lists"), "import-lists", nullptr, "mnuTools", 0, nullptr},
    {QT_TR_NOOP("Export Mail Lists"), "export-lists", nullptr, "mnuTools", 1, nullptr},
    {QT_TR_NOOP("New Mail List"), "new-list", nullptr, "mnuFile", 0, nullptr},
    {QT_TR_NOOP("Mail List Properties"), "list-properties", nullptr, "mnuTools", 3, nullptr},
};

frmMain::frmMain(AppState& state, Ports ports, AvailableWindows windows)
    : state_(state), ports_(ports), windows_(std::move(windows)) {
    setObjectName(QStringLiteral("frmMain"));
    resize(Twips(9072), Twips(6012));
    // The menus come first: the toolbar looks up their actions by name, and the message documents
    // below take the Undo action by reference.
    buildMenus();
    buildToolbar();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 0, 4, 4);
    vsTab = new QTabWidget(central);
    vsTab->setObjectName(QStringLiteral("vsTab"));
    sendPage = new SendPage(windows_.attachments, vsTab);
    filtersPage = new filters::FiltersPage(state_.dbs, ports_.ui, ports_.clock, *this, vsTab);
    // The lambda reads broadcast_ at each call, because SetBroadcast fills it only after this page
    // has been made. Until then the answer is false.
    listManagerPage = new ListManagerPage(
        state_, ports_, *this, windows_, [this] { return broadcast_ && broadcast_->IsBusy(); },
        vsTab);
    const QStringList captions = {tr("&Send"), tr("&Filters"), tr("&List Manager")};
    // The Send page must stay at index 0, which vsTab_Switch treats as the message tab. The pages
    // are added before wirePages connects currentChanged, so adding them runs no tab switch.
    vsTab->addTab(sendPage, captions[0]);
    vsTab->addTab(filtersPage, captions[1]);
    vsTab->addTab(listManagerPage, captions[2]);
    layout->addWidget(vsTab, 1);
    setCentralWidget(central);

    const SendPage::Controls controls = sendPage->controls();
    // The tree and the documents work directly on the Send page's controls, so that page must
    // exist first, and both must exist before wirePages connects them.
    resourceTree_ = std::make_unique<ResourceTree>(state_, ports_.ui, *this, controls.tvResList,
                                                   controls.lstMail, controls.txtSend);
    documents_ = std::make_unique<MessageDocuments>(state_, ports_.ui, *this, *this,
                                                    controls.subject, controls.body, *mnuEdit[0]);
    wirePages();
    // F1 in this window and in every window it opens.
    new HelpKeys(ports_.help, HelpSections(), this);

    // Tips and mnemonics are judged on every control of the window; the
    // Edit keys on its text boxes.
    auto* tips = new TipFilter(this);
    auto* mnemonics = new MenuMnemonicsFirst(menuBar(), this);
    auto* editKeys = new EditKeysFilter(this);
    // The list is taken once, here. A control created later gets none of these filters unless it
    // is given them where it is made.
    for (QWidget* control : findChildren<QWidget*>()) {
        if (qobject_cast<QMenuBar*>(control) != nullptr || qobject_cast<QMenu*>(control)) {
            continue;
        }
        control->installEventFilter(tips);
        control->installEventFilter(mnemonics);
        if (IsTextControl(control)) control->installEventFilter(editKeys);
    }

    // The hourglass stays until Form_Load ends, on success or failure.
    ports_.ui.setPointer(this, Pointer::Hourglass);
    documents_->SetCaption();
}

frmMain::~frmMain() {
    // The pages' last signals, as they go, find nothing to act on.
    for (QObject* page :
         std::initializer_list<QObject*>{vsTab, sendPage, filtersPage, listManagerPage}) {
        // The pages are child widgets, deleted by the base class after resourceTree_ and
        // documents_ have already gone. A signal sent then would run a handler on destroyed
        // members.
        disconnect(page, nullptr, this, nullptr);
    }
}

// One generic lambda builds each menu from its table. It must fill the action arrays completely,
// since the lines after the calls index them directly.
void frmMain::buildMenus() {
    auto make = [this](const char* title, const char* name, const auto& items, auto& actions,
                       void (frmMain::*handler)(int)) {
        QMenu* menu = menuBar()->addMenu(tr(title));
        menu->setObjectName(QString::fromLatin1(name));
        int index = 0;
        for (const MenuItem& item : items) {
            QAction* action = nullptr;
            if (std::string_view(item.caption) == "-") {
                action = menu->addSeparator();
            } else {
                action = menu->addAction(tr(item.caption));
                // An empty string makes an empty key sequence, which means no shortcut.
                action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
                action->setIconVisibleInMenu(false);
                // The index is captured by value, so each action keeps the number it was created
                // with even though the counter moves on.
                connect(action, &QAction::triggered, this,
                        [this, handler, index] { (this->*handler)(index); });
            }
            // The name, such as "mnuFile(6)", is what buildToolbar searches for. Separators get
            // one too and take up a number.
            action->setObjectName(Indexed(QString::fromLatin1(name), index));
            actions[index++] = action;
        }
    };
    make(QT_TR_NOOP("&File"), "mnuFile", kFileMenu, mnuFile, &frmMain::mnuFile_Click);
    // Inserting an action the menu already holds moves it. Item 9 now shows between Send Message
    // (6) and the separator (7), but keeps index 9 in mnuFile, so its handler still runs row 9.
    menuBar()->findChild<QMenu*>(QStringLiteral("mnuFile"))->insertAction(mnuFile[7], mnuFile[9]);
    make(QT_TR_NOOP("&Edit"), "mnuEdit", kEditMenu, mnuEdit, &frmMain::mnuEdit_Click);
    make(QT_TR_NOOP("&Tools"), "mnuTools", kToolsMenu, mnuTools, &frmMain::mnuTools_Click);
    make(QT_TR_NOOP("&Help"), "mnuHelp", kHelpMenu, mnuHelp, &frmMain::mnuHelp_Click);
    for (const StandardKey& standard : kFileKeys) {
        // A platform may bind several keys to one command; all of them work. The table's own key
        // is used only when the list is empty.
        QList<QKeySequence> keys = QKeySequence::keyBindings(standard.key);
        if (keys.isEmpty()) keys << QKeySequence(QString::fromLatin1(standard.otherwise));
        mnuFile[standard.item]->setShortcuts(keys);
    }

    // First states. Items 6 and 9 wait for a message with recipients and for an unfinished
    // broadcast; Undo waits for an edit; List Properties waits for a chosen list. Items 6 and 3 of
    // Tools are later switched through the toolbar buttons that share their actions.
    mnuFile[0]->setEnabled(windows_.newMailList);
    mnuFile[6]->setEnabled(false);
    mnuFile[9]->setEnabled(false);
    mnuEdit[0]->setEnabled(false);
    mnuTools[0]->setEnabled(windows_.importWizard);
    mnuTools[1]->setEnabled(windows_.exportWizard);
    mnuTools[3]->setEnabled(false);
    mnuTools[5]->setEnabled(static_cast<bool>(windows_.showOptions));
}

void frmMain::buildToolbar() {
    CoolBarFrame = new QToolBar(this);
    CoolBarFrame->setObjectName(QStringLiteral("CoolBarFrame"));
    CoolBarFrame->setMovable(false);
    CoolBarFrame->setFloatable(false);
    CoolBarFrame->setContextMenuPolicy(Qt::PreventContextMenu);
    CoolBarFrame->setIconSize(QSize(22, 22));
    const QSize pictureSize(24, 24);
    for (int index : kToolbarOrder) {
        const ToolbarButton& command = kToolbar[index];
        // For most buttons this menu action is used as it is, so that switching the button also
        // switches the menu item.
        QAction* item =
            findChild<QAction*>(Indexed(QString::fromLatin1(command.menu), command.item));
        QAction* action = item;
        if (command.ownAction != nullptr) {
            // New Message and Save get a separate action, so the button can be off while the menu
            // item stays on. It takes no shortcut, which leaves the key to the menu item alone.
            action = new QAction(item->text(), this);
            action->setObjectName(Indexed(u"CoolBarAction", index));
            connect(action, &QAction::triggered, this,
                    [this, command] { (this->*command.ownAction)(command.item); });
        }
        CoolBarAction[index] = action;
        const QString tag = QString::fromLatin1(command.tag);
        const QIcon ours = pictures::CommandIcon(QString::fromLatin1(command.picture), pictureSize);
        // The desktop theme's icon wins where the theme has it; our own picture is the fallback,
        // and the only choice for rows without a theme name.
        action->setIcon(command.themeIcon != nullptr
                            ? QIcon::fromTheme(QString::fromLatin1(command.themeIcon), ours)
                            : ours);
        action->setToolTip(tr(command.tag));
        auto* button = new QToolButton(CoolBarFrame);
        button->setObjectName(Indexed(u"CoolBar", index));
        // The button takes its icon, tip and enabled state from the action and follows later
        // changes, so the code switches actions and never the buttons.
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        // A click must not take the focus away: Cut, Copy and Paste act on the text box that has
        // it at that moment.
        button->setFocusPolicy(Qt::NoFocus);
        button->setProperty("tag", tag);
        CoolBarFrame->addWidget(button);
        CoolBar[index] = button;
    }
    addToolBar(Qt::TopToolBarArea, CoolBarFrame);

    // Listed by button number, not by place on the bar. Send (1), Save (2) and List Properties
    // (10) start off because there is no text and no chosen list yet.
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
    // For shared actions this sets the menu item as well: entry 1 also holds mnuFile(6) off.
    for (int i = 0; i < 11; ++i) SetToolbarButton(i, enabled[i]);
}

void frmMain::wirePages() {
    // Qt reports only the new page, so currentTab_ remembers the one being left. It is updated
    // before the switch runs.
    connect(vsTab, &QTabWidget::currentChanged, this, [this](int page) {
        const int old = currentTab_;
        currentTab_ = page;
        vsTab_Switch(old, page);
    });
    connect(sendPage, &SendPage::textChanged, this, &frmMain::txtSend_Change);
    connect(sendPage, &SendPage::attachClicked, this, &frmMain::cmdAttach_Click);

    ResourceTree* tree = resourceTree_.get();
    connect(tree, &ResourceTree::listPropertiesTarget, this,
            [this](QWidget* control) { SetListPropertiesTarget(control); });
    connect(tree, &ResourceTree::recipientAdded, this, [this] {
        // Sending needs both a body and a recipient. The first recipient added to a written
        // message turns the command on; further ones change nothing.
        if (!documents_->body().isEmpty() && !sendWanted_) SetSendCommand(true);
    });
    connect(tree, &ResourceTree::recipientsRemoved, this, [this] {
        // Only the loss of the last recipient turns the command off.
        if (!resourceTree_->hasRecipients() && sendWanted_) SetSendCommand(false);
    });
    connect(tree, &ResourceTree::messageChosen, documents_.get(), &MessageDocuments::LoadMessage);

    // The Filters page's Mail List boxes answer as the List Manager's does.
    connect(filtersPage, &filters::FiltersPage::listSelected, this,
            [this](QListWidget* list, const QString& name) {
                // The name is set before the command is enabled, because ListProperties opens its
                // dialog for CurrentListName.
                state_.CurrentListName = name;
                SetListPropertiesTarget(list);
            });
    connect(filtersPage, &filters::FiltersPage::listDoubleClicked, mnuTools[3], &QAction::trigger);
    connect(filtersPage, &filters::FiltersPage::listFocusLost, this, [this] {
        // Opening the properties dialog also takes the focus from the list. The target is kept
        // then, so that ListProperties can give the focus back to it.
        if (!state_.PropertiesDialogOpen) SetListPropertiesTarget(nullptr);
    });

    ListManagerPage* lists = listManagerPage;
    connect(lists, &ListManagerPage::listPropertiesTarget, this,
            [this](QWidget* control) { SetListPropertiesTarget(control); });
    // Requests from the page trigger the menu's own action, so both ways run the same command.
    connect(lists, &ListManagerPage::newMailListRequested, mnuFile[0], &QAction::trigger);
    connect(lists, &ListManagerPage::mailListRenamed, tree, &ResourceTree::MailListRenamed);
    connect(lists, &ListManagerPage::mailListDeleted, tree, &ResourceTree::MailListDeleted);
}

void frmMain::SetHideSplash(std::function<void()> hideSplash) {
    hideSplash_ = std::move(hideSplash);
}

void frmMain::SetBroadcast(mail::Broadcast* broadcast) {
    broadcast_ = broadcast;
    QueueResumeOffer();
}

// Called both by SetBroadcast and at the end of Form_Load, in whichever order they happen; the
// call that finds both conditions met queues the offer.
void frmMain::QueueResumeOffer() {
    SetResumeCommand();
    // The order of the tests matters: the exchange is reached only when the window is loaded and
    // has its broadcast, so an early call does not use up the single offer.
    if (!loaded_ || !broadcast_ || std::exchange(resumeOffered_, true)) return;
    // Once the window shows.
    QMetaObject::invokeMethod(this, &frmMain::OfferResume, Qt::QueuedConnection);
}

// Not owned. While it is null, the Import List Wizard command does nothing.
void frmMain::SetImportWizard(import::ImportWizardLauncher* launcher) { importWizard_ = launcher; }

// Except for buttons 0 and 2, the action is shared with a menu item, which changes with it.
void frmMain::SetToolbarButton(int index, bool enabled) {
    CoolBarAction[index]->setEnabled(enabled);
}

// The wish is stored even when sending is unavailable or busy, so setSendBusy can bring the button
// back to the right state when the broadcast ends.
void frmMain::SetSendCommand(bool enabled) {
    sendWanted_ = enabled;
    SetToolbarButton(1, enabled && windows_.send && !sendBusy_);
}

// RefocusControl is a QPointer and turns null by itself if the control is destroyed before the
// dialog closes.
void frmMain::SetListPropertiesTarget(QWidget* control) {
    RefocusControl = control;
    SetToolbarButton(10, control != nullptr && windows_.listProperties);
}

// ---------------------------------------------------------------------------
// Loading and closing

// Placed again when it first shows: only then has it grown to what its
// pages need.
void frmMain::showEvent(QShowEvent* event) {
    // Once only, so that a window hidden and shown again stays where the user has moved it.
    if (!placed_) {
        placed_ = true;
        FitOnScreen(*this);
        CentreOnScreen(*this);
    }
    QMainWindow::showEvent(event);
}

bool frmMain::Form_Load() {
    try {
        // Placed now for the dialogs that open over it before it shows.
        CentreOnScreen(*this);
        // Everything below reads the databases, so they open first. A failure raised here goes to
        // the catch, which reports it and ends the load.
        RaiseIfFailed(database::OpenDatabases(state_.dbs));
        // A list whose import or filter was killed has no properties row.
        database::RepairListProperties(state_.dbs, ports_.ui, ports_.clock);
        // Comes after the repair, so the lists are read with their properties rows in place. This
        // call reports its own errors, so a failure in it does not stop the load.
        GetResourceList();
        filtersPage->Prepare();
        listManagerPage->SetAdminInstructions();
        state_.MessageName = QStringLiteral("untitled");
        documents_->SetCaption();
        config::GetAppConfig(state_.store, ports_.ui, [this] {
            // The splash goes before the Options dialog opens, so as not to cover it.
            if (hideSplash_) hideSplash_();
            if (windows_.showOptions) windows_.showOptions();
        });
        ports_.ui.setPointer(this, Pointer::Default);
        // Set before the offer is queued, since QueueResumeOffer tests it. After a failed load it
        // stays false, and closeEvent then closes without the unload steps.
        loaded_ = true;
        QueueResumeOffer();
        return true;
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, QStringLiteral("frmMain!Form_Load()"), Icon::Critical);
        database::CloseDatabases(state_.dbs);
        ports_.ui.setPointer(this, Pointer::Default);
        return false;
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Form_Unload returns true to keep the window open, the reverse of what its name may suggest.
    if (loaded_ && Form_Unload()) {
        event->ignore();
        return;
    }
    // A second close now skips the unload steps, and a resume offer still waiting in the event
    // queue finds nothing to do.
    loaded_ = false;
    event->accept();
}

// True means quitting may go on. A running broadcast is asked about first, and its question is the
// only one shown even if an import holds a list too.
bool frmMain::QuitWhileBusy() {
    QString text;
    if (broadcast_ && broadcast_->IsBusy()) {
        text =
            tr("A message is being sent to the Mail Lists. If you quit now, the broadcast stops; "
               "the recipients the server has accepted stay marked as sent, and File, \"Resume "
               "broadcast…\" sends to the others later.\n"
               "Do you want to stop the broadcast and quit Kestrom?");
    } else if (database::AnyListHeld(state_.dbs, database::ListUse::Import)) {
        text =
            tr("A Mail List is open in the Mail List Import Wizard. If you quit now, the import "
               "ends; the addresses imported so far stay in the list.\n"
               "Do you want to quit Kestrom?");
    } else {
        return true;
    }
    return ports_.ui.messageBox(text, tr("Kestrom"), Icon::Question, Buttons::YesNo, Answer::No) ==
           Answer::Yes;
}

// True when closing is cancelled.
bool frmMain::Form_Unload() {
    if (!QuitWhileBusy()) return true;
    // These two error numbers are passed over in silence. Others are shown, and the unload then
    // continues with its next step.
    auto report = [this](const KestromError& e) {
        if (e.number() == err::ObjectNotSet || e.number() == err::ObjectInvalid) return;
        ReportError(ports_.ui, e, QStringLiteral("Form_Unload()"), Icon::Critical);
    };
    try {
        if (documents_->changed()) {
            const Answer answer = documents_->AskSaveChanges();
            // Cancel leaves before anything has been stopped, so a broadcast or an import goes on
            // undisturbed.
            if (answer == Answer::Cancel) return true;
            // A cancelled name dialog closes without saving.
            bool cancelled = false;
            if (answer == Answer::Yes) {
                RaiseIfFailed(documents_->SaveMessage(state_.MessageName, cancelled));
            }
        }
    } catch (const KestromError& e) {
        report(e);
    }
    // Nothing may run on the databases once they close.
    if (broadcast_) broadcast_->Cancel();
    if (importWizard_ != nullptr) importWizard_->Close();
    listManagerPage->CancelRuns();
    // A try block of its own, so the databases are closed even after an error while saving. An
    // error here is shown, but the window still closes.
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
        // Reached from the menu and also from the two toolbar buttons that have actions of their
        // own, so errors from both get the same box.
        RunMenuItem(*this, kFileMenu, Index);
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, tr("File Error"));
    }
}

void frmMain::mnuEdit_Click(int Index) { RunMenuItem(*this, kEditMenu, Index); }

void frmMain::mnuTools_Click(int Index) { RunMenuItem(*this, kToolsMenu, Index); }

void frmMain::mnuHelp_Click(int Index) { RunMenuItem(*this, kHelpMenu, Index); }

void frmMain::NewMailList() {
    if (!windows_.newMailList) return;
    database::frmNewList dialog(state_.dbs, ports_.ui, ports_.clock, *this);
    ports_.ui.showModal(dialog);
}

void frmMain::NewMessage() { documents_->SetNewMessage(); }

void frmMain::SaveMessage() { documents_->Save(false); }

void frmMain::SaveMessageAs() { documents_->Save(true); }

void frmMain::SendMessage() {
    if (!windows_.send || !broadcast_) return;
    ports_.ui.setPointer(this, Pointer::Hourglass);
    broadcast_->SendCurrentMessage();
}

void frmMain::ResumeBroadcast() {
    if (!broadcast_) return;
    broadcast_->ShowResume();
    // The user may have finished or left the broadcast in that window, so the menu item is judged
    // again.
    SetResumeCommand();
}

void frmMain::OfferResume() {
    // Tested again because this runs later, from the event queue: the window may have closed or a
    // send may have begun since it was queued.
    if (!loaded_ || !broadcast_ || sendBusy_ || !broadcast_->HasUnfinished()) return;
    if (hideSplash_) hideSplash_();
    ResumeBroadcast();
}

// Depends on state that sends no signal here, so it must be called after each change:
// SetBroadcast, Form_Load, setSendBusy and ResumeBroadcast do so.
void frmMain::SetResumeCommand() {
    mnuFile[9]->setEnabled(loaded_ && broadcast_ && !sendBusy_ && broadcast_->HasUnfinished());
}

// Goes through closeEvent, so the questions about running work and unsaved changes are asked as
// for the window's close button.
void frmMain::Exit() { close(); }

QWidget* frmMain::focusedTextControl() const {
    QWidget* focus = QApplication::focusWidget();
    // A text box in another window, such as an open dialog, does not count; the Edit commands act
    // on this window alone.
    return focus != nullptr && focus->window() == this && IsTextControl(focus) ? focus : nullptr;
}

namespace {
// The Edit command on the focused text box, when one is.
template <class Line, class Plain>
void OnTextBox(QWidget* control, Line line, Plain plain) {
    // At most one of the two casts succeeds. With a null control both give null and nothing runs.
    if (auto* l = qobject_cast<QLineEdit*>(control)) (l->*line)();
    if (auto* p = qobject_cast<QPlainTextEdit*>(control)) (p->*plain)();
}
}  // namespace

void frmMain::Undo() {
    OnTextBox(focusedTextControl(), &QLineEdit::undo, &QPlainTextEdit::undo);
    documents_->DisableUndo();
}

void frmMain::Cut() {
    OnTextBox(focusedTextControl(), &QLineEdit::cut, &QPlainTextEdit::cut);
    mnuEdit[0]->setEnabled(true);
}

void frmMain::Copy() {
    OnTextBox(focusedTextControl(), &QLineEdit::copy, &QPlainTextEdit::copy);
    // Copy ends the chance to undo an earlier Cut or Paste, but leaves the documents alone when
    // Undo is already off.
    if (mnuEdit[0]->isEnabled()) documents_->DisableUndo();
}

void frmMain::Paste() {
    OnTextBox(focusedTextControl(), &QLineEdit::paste, &QPlainTextEdit::paste);
    mnuEdit[0]->setEnabled(true);
}

void frmMain::ImportWizard() {
    if (windows_.importWizard && importWizard_ != nullptr) importWizard_->Show();
}

void frmMain::ExportWizard() {
    if (windows_.exportWizard)
        exports::ShowExportWizard(state_.dbs, ports_.ui, ports_.clock, *this);
}

void frmMain::ListProperties() {
    if (!windows_.listProperties) return;
    // Must be set before the dialog opens: the list loses its focus then, and the flag keeps that
    // from clearing the target.
    state_.PropertiesDialogOpen = true;
    ports_.ui.setPointer(this, Pointer::Hourglass);
    {
        // The block destroys the dialog before the pointer is restored and the focus moves back.
        database::frmProps dialog(state_.dbs, ports_.ui, state_.CurrentListName, this);
        ports_.ui.showModal(dialog);
    }
    ports_.ui.setPointer(this, Pointer::Default);
    // The flag is lowered only after this, so focus changes caused here still leave the target in
    // place.
    if (RefocusControl) RefocusControl->setFocus();
    state_.PropertiesDialogOpen = false;
}

void frmMain::Options() {
    ports_.ui.setPointer(this, Pointer::Hourglass);
    if (windows_.showOptions) windows_.showOptions();
    ports_.ui.setPointer(this, Pointer::Default);
}

void frmMain::HelpTopics() {
    ports_.help.showContents();  // a viewer's failure shows nothing
}

void frmMain::About() {
    frmAbout about(state_.store, ports_, this);
    ports_.ui.showModal(about);
}

// ---------------------------------------------------------------------------
// Pages and commands

void frmMain::vsTab_Switch(int OldTab, int NewTab) {
    try {
        if (NewTab == 0) {
            SetMessageTabCommands(true, false);
        } else {
            // The menu states are saved only when the Send page is the one left. Going from page 1
            // to 2 passes false; saving then would store the items as disabled and they would stay
            // so on return.
            SetMessageTabCommands(false, OldTab == 0);
        }
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, QStringLiteral("vsTab_Switch()"));
    }
}

void frmMain::SetMessageTabCommands(bool entering, bool leaving) {
    if (entering) {
        SetToolbarButton(0, true);
        // Save comes back on if either the subject or the body holds text, the same rule
        // txtSend_Change applies.
        if (!documents_->subject().isEmpty() || !documents_->body().isEmpty()) {
            SetToolbarButton(2, true);
        }
        // Items 2 to 4 are New Message, Save Message and Save Message As. They return to the
        // states stored on leaving, not simply to enabled.
        for (int i = 2; i <= 4; ++i) mnuFile[i]->setEnabled(state_.SavedFileMenuState[i]);
        return;
    }
    SetToolbarButton(0, false);
    if (CoolBarAction[2]->isEnabled()) SetToolbarButton(2, false);
    for (int i = 2; i <= 4; ++i) {
        // Stored before the next line disables the item. If Save was off and Save As on, that same
        // pair comes back on return.
        if (leaving) state_.SavedFileMenuState[i] = mnuFile[i]->isEnabled();
        mnuFile[i]->setEnabled(false);
    }
}

void frmMain::txtSend_Change(int Index) {
    const bool empty = documents_->subject().isEmpty() && documents_->body().isEmpty();
    // Equal values mean the button is in the wrong state: empty text with Save on, or text with
    // Save off. When they differ it is already right and is left alone.
    if (empty == CoolBarAction[2]->isEnabled()) SetToolbarButton(2, !empty);
    // Sending depends on the body and the recipients, so a change in the other box does not touch
    // the Send command.
    if (Index == 1) {
        SetSendCommand(!documents_->body().isEmpty() && resourceTree_->hasRecipients());
    }
    documents_->TextChanged(Index);
}

void frmMain::cmdAttach_Click() {
    if (windows_.attachments) mail::cmdAttach_Click(*this, ports_.ui);
}

// ---------------------------------------------------------------------------
// The lists, and what the sending windows read and change

void frmMain::GetResourceList() {
    // The tree is built first, then the two pages refresh. The first failure is shown and the
    // steps after it are skipped, so callers need not catch it.
    try {
        resourceTree_->BuildTree();
        filtersPage->RefreshFilterLists();
        listManagerPage->RefreshMailLists();
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, QStringLiteral("GetResourceList()"));
    }
}

void frmMain::GetMailListTree(QTreeWidget& tree) { resourceTree_->GetMailListTree(tree); }

void frmMain::GetMailListTree(QListWidget& list) { resourceTree_->GetMailListTree(list); }

QStringList frmMain::recipientLists() { return resourceTree_->recipientLists(); }

QString frmMain::subject() { return documents_->subject(); }

QString frmMain::body() { return documents_->body(); }

QString frmMain::attachmentList() { return sendPage->attachmentList(); }

void frmMain::setAttachmentList(const QString& list) { sendPage->setAttachmentList(list); }

QString frmMain::messageName() { return state_.MessageName; }

void frmMain::setSendBusy(bool busy) {
    sendBusy_ = busy;
    // Switches the button without touching sendWanted_. If the user empties the body during a
    // send, txtSend_Change clears the wish and the button stays off afterwards.
    SetToolbarButton(1, sendWanted_ && windows_.send && !busy);
    SetResumeCommand();
}

void frmMain::refreshLists() { resourceTree_->repaint(); }

}  // namespace kestrom::shell
