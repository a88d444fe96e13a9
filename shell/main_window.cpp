#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/options.h"
#include "database/db_tool.h"
#include "database/list_dialogs.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/window_helpers.h"
#include "shell/about_dialog.h"
#include "shell/artwork.h"
#include "shell/toolbar_button.h"

namespace kestrom::shell {

namespace {

// Left to right, the order of the toolbar's buttons.
constexpr std::array<int, 11> kToolbarOrder = {0, 9, 1, 2, 3, 4, 5, 7, 8, 10, 6};

const char* const kToolbarTags[] = {
    "New Message",
    "Send Message Now",
    "Save",
    "Cut",
    "Copy",
    "Paste",
    "Help Topics",
    "Import Mail Lists",
    "Export Mail Lists",
    "New Mail List",
    "Mail List Properties",
};

QString Indexed(const char* name, int index) {
    return QString::fromLatin1(name) + u'(' + QString::number(index) + u')';
}

bool IsTextControl(const QObject* o) {
    return qobject_cast<const QLineEdit*>(o) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(o) != nullptr;
}

}  // namespace

frmMain::frmMain(AppState& state, Ports ports, AvailableWindows windows)
    : state_(state), ports_(ports), windows_(std::move(windows)) {
    setObjectName(QStringLiteral("frmMain"));
    resize(Twips(9072), Twips(6012));
    buildMenus();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 0, 4, 4);
    buildToolbar();
    layout->addWidget(CoolBarFrame);

    vsTab = new QTabWidget(central);
    vsTab->setObjectName(QStringLiteral("vsTab"));
    const QStringList captions = QStringLiteral("&Send|&Filters|&List Manager").split(u'|');
    for (int i = 0; i < 3; ++i) {
        vsTabFace[i] = new QWidget(vsTab);
        vsTabFace[i]->setObjectName(Indexed("vsTabFace", i));
        vsTab->addTab(vsTabFace[i], captions[i]);
    }
    layout->addWidget(vsTab, 1);
    setCentralWidget(central);

    buildSendPage();
    buildFiltersPage();
    buildListManagerPage();

    connect(vsTab, &QTabWidget::currentChanged, this, [this](int page) {
        const int old = currentTab_;
        currentTab_ = page;
        vsTab_Switch(old, page);
    });
    qApp->installEventFilter(this);
    ports_.ui.setPointer(this, Pointer::Hourglass);
    SetCaption();
}

frmMain::~frmMain() { qApp->removeEventFilter(this); }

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
                connect(action, &QAction::triggered, this,
                        [this, handler, index] { (this->*handler)(index); });
            }
            action->setObjectName(Indexed(name, index));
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
    CoolBarFrame = new QFrame(this);
    CoolBarFrame->setObjectName(QStringLiteral("CoolBarFrame"));
    CoolBarFrame->setFixedHeight(Twips(480));
    auto* strip = new QHBoxLayout(CoolBarFrame);
    strip->setContentsMargins(2, 2, 2, 2);
    strip->setSpacing(2);
    const int side = Twips(360);
    for (int index : kToolbarOrder) {
        auto* button = new ToolbarButton(index, CoolBarFrame);
        button->setObjectName(Indexed("CoolBar", index));
        button->setFixedSize(side, side);
        button->setProperty("tag", QString::fromLatin1(kToolbarTags[index]));
        button->setToolTip(QString::fromLatin1(kToolbarTags[index]));
        CoolBar[index] = button;
        auto image = [&](const char* name, ToolbarImage kind) {
            auto* label = new QLabel(button);
            label->setObjectName(Indexed(name, index));
            label->setPixmap(ToolbarPixmap(index, kind));
            label->setScaledContents(true);
            label->setGeometry(1, 1, side - 2, side - 2);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setToolTip(button->toolTip());
            return label;
        };
        CoolBarImageDis[index] = image("CoolBarImageDis", ToolbarImage::Disabled);
        CoolBarImageBW[index] = image("CoolBarImageBW", ToolbarImage::Grey);
        CoolBarImageColor[index] = image("CoolBarImageColor", ToolbarImage::Colour);
        CoolBarImageColor[index]->hide();
        strip->addWidget(button);
        connect(button, &ToolbarButton::hovered, this, &frmMain::HighlightToolbarButton);
        connect(button, &ToolbarButton::left, this, [this] { ClearToolbarHighlight(); });
        connect(button, &ToolbarButton::pressed, this, &frmMain::CoolBar_MouseDown);
        connect(button, &ToolbarButton::released, this, [this](int index2, bool inside) {
            CoolBar_MouseUp(index2);
            if (inside && highlighted_ == index2) DoToolbarCommand(index2);
        });
    }
    strip->addStretch(1);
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

void frmMain::SetToolbarButton(int index, bool enabled) {
    CoolBarImageDis[index]->setHidden(enabled);
    CoolBarImageBW[index]->setHidden(!enabled);
    if (!enabled) {
        CoolBarImageColor[index]->hide();
        if (highlighted_ == index) ClearToolbarHighlight();
    }
}

bool frmMain::IsToolbarButtonEnabled(int index) const { return CoolBarImageDis[index]->isHidden(); }

void frmMain::HighlightToolbarButton(int Index) {
    if (highlighted_ == Index) return;
    ClearToolbarHighlight();
    if (!IsToolbarButtonEnabled(Index)) return;
    highlighted_ = Index;
    CoolBar[Index]->setFrameStyle(QFrame::Panel | QFrame::Raised);
    CoolBarImageColor[Index]->show();
    CoolBarImageBW[Index]->hide();
}

void frmMain::ClearToolbarHighlight() {
    if (highlighted_ < 0) return;
    const int i = highlighted_;
    highlighted_ = -1;
    CoolBar[i]->setFrameStyle(QFrame::NoFrame);
    CoolBarImageColor[i]->hide();
    CoolBarImageColor[i]->move(1, 1);
    CoolBarImageBW[i]->setHidden(!IsToolbarButtonEnabled(i));
}

void frmMain::CoolBar_MouseDown(int Index) {
    if (highlighted_ != Index) return;
    CoolBar[Index]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    CoolBarImageColor[Index]->move(2, 2);  // 10 twips down and right, rounded up
}

void frmMain::CoolBar_MouseUp(int Index) {
    if (highlighted_ != Index) return;
    CoolBar[Index]->setFrameStyle(QFrame::Panel | QFrame::Raised);
    CoolBarImageColor[Index]->move(1, 1);
}

void frmMain::DoToolbarCommand(int Index) {
    ClearToolbarHighlight();
    switch (Index) {
        case 0:
            mnuFile_Click(2);
            break;
        case 1:
            mnuFile_Click(6);
            break;
        case 2:
            mnuFile_Click(3);
            break;
        case 3:
            mnuEdit_Click(2);
            break;
        case 4:
            mnuEdit_Click(3);
            break;
        case 5:
            mnuEdit_Click(4);
            break;
        case 6:
            mnuHelp_Click(0);
            break;
        case 7:
            mnuTools_Click(0);
            break;
        case 8:
            mnuTools_Click(1);
            break;
        case 9:
            mnuFile_Click(0);
            break;
        case 10:
            mnuTools_Click(3);
            break;
        default:
            break;
    }
}

QString frmMain::mitTIps_TipDisplay(const QString& controlName, const QString& tipText) const {
    return controlName.left(4).toLower() == u"cool" ? tipText : QString();
}

bool frmMain::IsSendEnabled() const { return mnuFile[6]->isEnabled(); }

void frmMain::SetSendCommand(bool enabled) {
    sendWanted_ = enabled;
    const bool on = enabled && windows_.send;
    SetToolbarButton(1, on);
    mnuFile[6]->setEnabled(on);
}

void frmMain::SetListPropertiesCommand(bool enabled) {
    propertiesWanted_ = enabled;
    const bool on = enabled && windows_.listProperties;
    SetToolbarButton(10, on);
    mnuTools[3]->setEnabled(on);
}

// ---------------------------------------------------------------------------
// Loading and closing

bool frmMain::Form_Load() {
    try {
        CentreOnScreen(*this);
        RaiseIfFailed(database::OpenDatabases(state_.dbs));
        GetResourceList();
        SetAdminInstructions();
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
            if (answer == Answer::Yes) {
                RaiseIfFailed(SaveMessage(state_.MessageName));
                if (state_.SaveCancelled) state_.SaveCancelled = false;
            }
        }
    } catch (const KestromError& e) {
        report(e);
    }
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
                RaiseIfFailed(SaveMessage(Index == 3 ? state_.MessageName : QString()));
                if (!state_.SaveCancelled) MessageChanged = false;
                break;
            }
            case 6:
                break;  // sending comes with the broadcast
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
            break;  // the wizards come with the import and export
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
        if (!txtSubject->text().isEmpty() || !txtBody->toPlainText().isEmpty()) {
            SetToolbarButton(2, true);
        }
        for (int i = 2; i <= 4; ++i) mnuFile[i]->setEnabled(state_.SavedFileMenuState[i]);
        return;
    }
    SetToolbarButton(0, false);
    if (IsToolbarButtonEnabled(2)) SetToolbarButton(2, false);
    for (int i = 2; i <= 4; ++i) {
        if (leaving) state_.SavedFileMenuState[i] = mnuFile[i]->isEnabled();
        mnuFile[i]->setEnabled(false);
    }
}

void frmMain::txtSend_Change(int Index) {
    if ((Index == 0 || Index == 1) && !IgnoreTextChange) MessageChanged = true;

    const bool empty = txtSubject->text().isEmpty() && txtBody->toPlainText().isEmpty();
    if (empty == IsToolbarButtonEnabled(2)) SetToolbarButton(2, !empty);

    if (Index == 1) SetSendCommand(!txtBody->toPlainText().isEmpty() && lstMail->count() > 0);

    if (SuppressUndoEnable) {
        SuppressUndoEnable = false;
    } else if (IgnoreTextChange) {
        if (Index == 1) IgnoreTextChange = false;
    } else {
        mnuEdit[0]->setEnabled(true);
    }
}

void frmMain::cmdData_Click(int Index) {
    ports_.ui.setPointer(this, Pointer::Hourglass);
    if (Index == database::kCompact || Index == database::kRepair) {
        database::frmDBTool tool(state_.dbs, Index, ports_.ui, this);
        ports_.ui.showModal(tool);
    }
    ports_.ui.setPointer(this, Pointer::Default);
}

void frmMain::SetCaption() {
    const QString name =
        state_.MessageName.isEmpty() ? QStringLiteral("untitled") : state_.MessageName;
    setWindowTitle(QStringLiteral("Kestrom  -  [") + name + u']');
}

// ---------------------------------------------------------------------------
// Events of the window's controls

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    if (handleListEvents(watched, event)) return true;

    switch (event->type()) {
        case QEvent::ToolTip: {
            const QString tip = mitTIps_TipDisplay(widget->objectName(), widget->toolTip());
            if (tip.isEmpty()) {
                QToolTip::hideText();
            } else {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, widget);
            }
            return true;
        }
        case QEvent::ShortcutOverride: {
            // Cut, Copy and Paste go through the Edit menu, which keeps Undo
            // in step, rather than through the text control's own keys.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (IsTextControl(widget) && key->modifiers() == Qt::ControlModifier &&
                (key->key() == Qt::Key_X || key->key() == Qt::Key_C || key->key() == Qt::Key_V)) {
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace kestrom::shell
