/*
 * Builds the modal options window in code, fills it from the store and writes it back on OK. The
 * text boxes sit in one array, so a box's index must mean the same in the page builders, in
 * values() and in showValues(); kServerRows ties the boxes of each server together.
 * ShowOptionsDialog constructs the window with its five pages, then calls Form_Load, and shows the
 * window only if that succeeds. OK passes through addressesAcceptable, values() and SaveOptions.
 * Subscription profiles take a separate path: they are read when a list is selected and stored by
 * their own button.
 */
#include "config/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/configuration.h"
#include "config/max_length_text_edit.h"
#include "config/server_settings.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/help_viewer.h"
#include "platform/kestrom_error.h"
#include "platform/main_window_link.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"
#include "platform/wizard_helpers.h"

namespace kestrom::config {

namespace {

// The order is the page number used throughout: the constructor pairs these with vseTabFace, each
// builder fills a fixed page, and addressesAcceptable jumps to pages by number. As a function it
// calls tr() when the window is built, so a translator installed by then takes effect.
QStringList TabCaptions() {
    return {frmOptions::tr("  Servers    "), frmOptions::tr("   Identity     "),
            frmOptions::tr("  Messages  "), frmOptions::tr("Subscriptions"),
            frmOptions::tr("  Delivery  ")};
}

// Raised by Help when the viewer cannot show the topic.
constexpr int kHelpNotShown = 999;
QString HelpNotShownText() {
    return QCoreApplication::translate("kestrom::config::frmOptions",
                                       "The help topic could not be shown.");
}

// Gives object names in the form of an array element: "txtOpt" and 13 make "txtOpt(13)". Qt's
// findChild can look widgets up by them.
QString Indexed(const QString& name, int index) {
    return name + u'(' + QString::number(index) + u')';
}

// Hands back the same pointer with its own type, so that a widget can be made, named and assigned
// in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

QGroupBox* Frame(const QString& caption, int index, QWidget* parent) {
    return Named(new QGroupBox(caption, parent), Indexed(QStringLiteral("vseFrame"), index));
}

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The hourglass on a window from here to the end of the scope, whichever way
// it is left.
class Hourglass {
public:
    Hourglass(Ui& ui, QWidget* window) : ui_(ui), window_(window) {
        ui_.setPointer(window_, Pointer::Hourglass);
    }
    // Goes back to the default pointer, not to the one found at the start. An inner Hourglass on
    // the same window would therefore end an outer one early.
    ~Hourglass() { ui_.setPointer(window_, Pointer::Default); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    // Neither the Ui nor the window is owned; both must outlive the scope.
    Ui& ui_;
    QWidget* window_;
};

// Top-level items have no parent. In the subscription tree they are not mail lists, so the
// handlers give them no profile.
bool IsRoot(const QTreeWidgetItem& node) { return node.parent() == nullptr; }

// A warning hidden at first whose room, kept while it is hidden, fits the
// text: the page does not move when it shows.
QLabel* PasswordWarning(const QString& longest, QWidget* parent) {
    auto* label = new QLabel(longest, parent);
    // sizePolicy() returns a copy, so the change takes effect only once it is set back on the
    // label.
    QSizePolicy room = label->sizePolicy();
    room.setRetainSizeWhenHidden(true);
    label->setSizePolicy(room);
    label->hide();
    return label;
}

}  // namespace

// Each row gives the server, its host box, port box, security list and password box, and its name
// for the warnings. A row's position must equal its security index, because cboSecurity_Click uses
// that index to find the row. The bounce mailbox must stay last: showPlainPasswordWarning takes
// the first three rows as the Servers page and row 3 as the Delivery page.
const std::array<frmOptions::ServerRow, 4> frmOptions::kServerRows = {{
    {Server::Smtp, 0, 11, 0, 13, "SMTP"},
    {Server::Pop3, 1, 14, 1, 3, "POP3"},
    {Server::News, 4, 16, 2, 18, QT_TR_NOOP("news")},
    {Server::Bounce, 21, 22, 3, 24, QT_TR_NOOP("bounce mailbox")},
}};

// The position is the button's index. The constructor makes button 0 the default one and reject()
// runs command 1, so OK and Cancel have to keep their places.
const std::array<frmOptions::OptsButton, 3> frmOptions::kOptsButtons = {{
    {QT_TR_NOOP("&OK"), &frmOptions::saveAndClose},
    {QT_TR_NOOP("Cancel"), &frmOptions::closeUnsaved},
    {QT_TR_NOOP("Help"), &frmOptions::showHelp},
}};

// Builds all the widgets but reads no settings; Form_Load does that and can fail, which a
// constructor could not report by a return value. The references are kept, so the store, the Ui,
// the help viewer and the main window link must outlive the dialog.
frmOptions::frmOptions(ConfigStore& store, Ui& ui, HelpViewer& help, MainWindowLink& main,
                       AddressCheck isAddress, DkimCheck checkDkim)
    : QDialog(main.mainWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowCloseButtonHint),
      store_(store),
      ui_(ui),
      help_(help),
      main_(main),
      isAddress_(std::move(isAddress)),
      checkDkim_(std::move(checkDkim)) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(tr("Kestrom Options"));
    setModal(true);

    vstOpts = Named(new QTabWidget(this), QStringLiteral("vstOpts"));
    const QStringList captions = TabCaptions();
    // The page widgets come first because the builders below fetch them from vseTabFace.
    for (int page = 0; page < static_cast<int>(vseTabFace.size()); ++page) {
        vseTabFace[page] = Named(new QWidget, Indexed(QStringLiteral("vseTabFace"), page));
        vstOpts->addTab(vseTabFace[page], captions.value(page));
    }
    buildServersPage();
    buildIdentityPage();
    buildMessagesPage();
    buildSubscriptionsPage();
    // Must follow buildServersPage: it connects the password boxes and security lists of all four
    // servers, and three of those servers are made there.
    buildDeliveryPage();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < static_cast<int>(cmdOpts.size()); ++i) {
        cmdOpts[i] = Named(new QPushButton(tr(kOptsButtons[i].caption), this),
                           Indexed(QStringLiteral("cmdOpts"), i));
        // The index is captured by value, as the loop variable is gone by the time a button is
        // clicked.
        connect(cmdOpts[i], &QPushButton::clicked, this, [this, i] { cmdOpts_Click(i); });
        buttons->addWidget(cmdOpts[i]);
    }
    cmdOpts[0]->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(vstOpts);
    layout->addLayout(buttons);

    // Desktop fonts run wide: tighter margins keep the captions whole in the
    // dialog's own size, which grows only where they still would not fit.
    for (QLayout* inner : findChildren<QLayout*>()) {
        // Layouts with no margins at all are left alone, such as the profile grid on the
        // Subscriptions page.
        if (inner->contentsMargins() != QMargins()) inner->setContentsMargins(4, 4, 4, 4);
    }
    setSizeGripEnabled(true);
    // expandedTo takes the larger width and the larger height separately, so long translated
    // captions can widen the window without making it taller.
    resize(QSize(Twips(7992), Twips(5844)).expandedTo(minimumSizeHint()));

    // The signal brings only the new page, so shownPage_ remembers the one before. It is connected
    // after the pages are added, since adding the first tab already changes the current page and
    // would set it off.
    connect(vstOpts, &QTabWidget::currentChanged, this, [this](int page) {
        const int old = shownPage_;
        shownPage_ = page;
        vstOpts_Switch(old, page);
    });
}

// Puts a label in the given column and its box in the next, and files the box under its index. The
// grid must already be installed on a widget, because both get that widget as their parent. Making
// the label the box's buddy lets the letter after "&" in the tag move the focus to the box.
QLineEdit* frmOptions::textBox(int index, const QString& tag, QGridLayout& grid, int row,
                               int column, int span) {
    QWidget* parent = grid.parentWidget();
    txtOpt[index] = Named(new QLineEdit(parent), Indexed(QStringLiteral("txtOpt"), index));
    SelectAllOnFocus(*txtOpt[index]);
    auto* label = new QLabel(tag, parent);
    label->setBuddy(txtOpt[index]);
    grid.addWidget(label, row, column);
    grid.addWidget(txtOpt[index], row, column + 1, 1, span);
    return txtOpt[index];
}

// Does for a horizontal row what textBox does for a grid. The parent is passed in because a row
// that is not yet part of another layout has no parent widget to ask for.
QLineEdit* frmOptions::besideBox(int index, const QString& tag, QHBoxLayout& row, QWidget* parent) {
    txtOpt[index] = Named(new QLineEdit(parent), Indexed(QStringLiteral("txtOpt"), index));
    SelectAllOnFocus(*txtOpt[index]);
    auto* label = new QLabel(tag, parent);
    label->setBuddy(txtOpt[index]);
    row.addWidget(label);
    row.addWidget(txtOpt[index]);
    return txtOpt[index];
}

namespace {

// Typed characters of a password show as "*", as everywhere in the program.
QLineEdit* PasswordBox(QLineEdit* box) {
    box->setEchoMode(QLineEdit::Password);
    // The style sheet wants the mask as a character code; 42 is the asterisk.
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    return box;
}

}  // namespace

void frmOptions::serverRow(const ServerRow& server, const QString& tag, QGridLayout& grid,
                           int row) {
    QWidget* parent = grid.parentWidget();
    auto* line = new QHBoxLayout;
    textBox(server.host, tag, grid, row);
    // textBox has put the box in the grid cell by itself. It is taken out again so that it can
    // share that cell with the port and the security list; removeWidget changes only the layout,
    // and the box and its label live on.
    grid.removeWidget(txtOpt[server.host]);
    line->addWidget(txtOpt[server.host], 1);
    QLineEdit* port = besideBox(server.port, tr("Port:"), *line, parent);
    // A validator still lets the box stand empty while it is edited, so portOf checks the number
    // again instead of relying on this range.
    port->setValidator(new QIntValidator(1, 65535, port));
    port->setMaxLength(5);
    port->setFixedWidth(port->fontMetrics().horizontalAdvance(u'0') * 5 + 10);
    const int index = server.security;
    cboSecurity[index] =
        Named(new QComboBox(parent), Indexed(QStringLiteral("cboSecurity"), index));
    // The position in the list is cast to Security elsewhere, so the order of the items has to
    // follow that enumeration.
    cboSecurity[index]->addItems({tr("None"), tr("STARTTLS"), tr("SSL/TLS")});
    // Connected after the items are in: the first item added to an empty list moves the index from
    // -1 to 0, which would run cboSecurity_Click in the middle of building.
    connect(cboSecurity[index], &QComboBox::currentIndexChanged, this,
            [this, index] { cboSecurity_Click(index); });
    line->addWidget(cboSecurity[index]);
    grid.addLayout(line, row, 1);
}

// Puts two labelled boxes in one grid row, the first label staying in the grid's own label column
// so that it lines up with the rows around it.
void frmOptions::pairRow(int first, const QString& firstTag, int second, const QString& secondTag,
                         QGridLayout& grid, int row) {
    auto* line = new QHBoxLayout;
    textBox(first, firstTag, grid, row);
    grid.removeWidget(txtOpt[first]);
    line->addWidget(txtOpt[first], 1);
    besideBox(second, secondTag, *line, grid.parentWidget());
    // besideBox adds its box without a stretch, so it is given here, and both boxes grow alike.
    line->setStretchFactor(txtOpt[second], 1);
    grid.addLayout(line, row, 1);
}

void frmOptions::loginRow(int user, const QString& userTag, int password,
                          const QString& passwordTag, QGridLayout& grid, int row) {
    pairRow(user, userTag, password, passwordTag, grid, row);
    PasswordBox(txtOpt[password]);
}

// Text that is empty or not a number gives 0 from toInt, and 0 or anything above 65535 is replaced
// by the default port for the security now chosen. values() therefore does not hand on an empty
// port box as port 0.
int frmOptions::portOf(const ServerRow& server) const {
    const int port = txtOpt[server.port]->text().toInt();
    return port > 0 && port <= 65535
               ? port
               : DefaultPort(server.server,
                             static_cast<Security>(cboSecurity[server.security]->currentIndex()));
}

// Lets the port follow the security, but only while the box is empty or still shows the default of
// the previous choice. A different port that the user typed stays when the security changes.
void frmOptions::cboSecurity_Click(int Index) {
    const ServerRow& server = kServerRows[Index];
    QLineEdit* port = txtOpt[server.port];
    // Has to be worked out before shownSecurity_ is overwritten on the next line, since the list
    // itself already shows the new choice.
    const int old = DefaultPort(server.server, static_cast<Security>(shownSecurity_[Index]));
    shownSecurity_[Index] = cboSecurity[Index]->currentIndex();
    if (port->text().isEmpty() || port->text().toInt() == old) {
        port->setText(QString::number(
            DefaultPort(server.server, static_cast<Security>(shownSecurity_[Index]))));
    }
}

namespace {

// The boxes of the limits: up to what a day's limit can hold, and 1 to 100
// recipients a transaction.
struct LimitBox {
    int index;
    const char* caption;
    // The highest number accepted; limitsRow also derives the box's length and width from it.
    int top;
};
// The indexes must run from 28 to 31 without a gap and in this order, because showValues fills the
// boxes as 28 + i. limitsRow also singles out 28 for the label's shortcut and 31 for its lower
// bound.
constexpr LimitBox kLimitBoxes[] = {
    {28, QT_TRANSLATE_NOOP("kestrom::config::frmOptions", "a minute"), 9999},
    {29, QT_TRANSLATE_NOOP("kestrom::config::frmOptions", "an hour"), 99999},
    {30, QT_TRANSLATE_NOOP("kestrom::config::frmOptions", "a day"), 999999},
    {31, QT_TRANSLATE_NOOP("kestrom::config::frmOptions", "at once"), kMaxPerTransaction},
};

// An empty box counts as 0, which for the three rates means no limit.
int LimitOf(const QLineEdit& box) { return Trim(box.text()).toInt(); }

}  // namespace

void frmOptions::limitsRow(QGridLayout& grid, int row) {
    QWidget* parent = grid.parentWidget();
    auto* label = new QLabel(tr("&Limits (0 = none):"), parent);
    auto* line = new QHBoxLayout;
    line->addWidget(label);
    for (const LimitBox& b : kLimitBoxes) {
        QLineEdit* box = Named(new QLineEdit(parent), Indexed(QStringLiteral("txtOpt"), b.index));
        txtOpt[b.index] = box;
        SelectAllOnFocus(*box);
        // Only box 31 starts at 1, since a transaction needs a recipient; in the others 0 switches
        // the limit off.
        box->setValidator(new QIntValidator(b.index == 31 ? 1 : 0, b.top, box));
        // The number of digits follows from the highest value: 9999 gives a length of 4, and
        // 999999 gives 6.
        const int digits = static_cast<int>(QString::number(b.top).size());
        box->setMaxLength(digits);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(u'0') * digits + 10);
        if (b.index == 28) label->setBuddy(box);
        line->addWidget(box);
        line->addWidget(new QLabel(tr(b.caption), parent));
        if (b.index != 31) line->addSpacing(6);
    }
    line->addStretch();
    grid.addLayout(line, row, 0, 1, 2);
}

// Qt's Tab key follows the order in which widgets are made, so the order of these calls is also
// the order in which the user moves through the page. The mail grid's rows are numbered by hand; a
// new row means renumbering those after it, up to the two option buttons in rows 8 and 9.
void frmOptions::buildServersPage() {
    QWidget* page = vseTabFace[0];
    vseFrame[0] = Frame(tr(" Mail "), 0, page);
    auto* mail = new QGridLayout(vseFrame[0]);
    mail->setVerticalSpacing(0);
    serverRow(kServerRows[0], tr("Outgoing &Mail (SMTP) Server:"), *mail, 0);
    loginRow(12, tr("SMTP &User Name:"), 13, tr("SMTP Pass&word:"), *mail, 1);
    limitsRow(*mail, 2);
    serverRow(kServerRows[1], tr("&Incoming Mail (POP3) Server:"), *mail, 3);
    loginRow(2, tr("&POP3 User Name:"), 3, tr("POP3 Passwor&d:"), *mail, 4);
    textBox(15, tr("Remove re&quests address:"), *mail, 5);
    chkOpt[0] = Named(new QCheckBox(tr("Show the  \"Test Send\"  dialog before sending "
                                       "an email broadcast"),
                                    vseFrame[0]),
                      QStringLiteral("chkOpt(0)"));
    chkOpt[0]->setChecked(true);
    mail->addWidget(chkOpt[0], 6, 0, 1, 2);
    lblOpts[0] = Named(new QLabel(tr("How do you want to handle global \"Remove\" "
                                     "requests?"),
                                  vseFrame[0]),
                       QStringLiteral("lblOpts(0)"));
    mail->addWidget(lblOpts[0], 7, 0, 1, 2);
    const QString removeCaptions[] = {
        tr("&Treat all messages received by POP3 User Name as global \"Remove\" "
           "requests"),
        tr("&Check for \"Remove\" in received message Subject lines"),
    };
    for (int i = 0; i < static_cast<int>(optRemove.size()); ++i) {
        // Both buttons have the same frame as parent, which makes Qt treat them as one group:
        // checking one unchecks the other. values() relies on this and asks only the first.
        optRemove[i] = Named(new QRadioButton(removeCaptions[i], vseFrame[0]),
                             Indexed(QStringLiteral("optRemove"), i));
        mail->addWidget(optRemove[i], 8 + i, 0, 1, 2);
    }
    optRemove[0]->setChecked(true);
    mail->setColumnStretch(1, 1);

    vseFrame[1] = Frame(tr(" News "), 1, page);
    auto* news = new QGridLayout(vseFrame[1]);
    news->setVerticalSpacing(0);
    serverRow(kServerRows[2], tr("&News (NNTP) Server:"), *news, 0);
    loginRow(17, tr("News Us&er Name:"), 18, tr("News Passwo&rd:"), *news, 1);
    news->setColumnStretch(1, 1);

    // The file is trusted for every server: a row of its own below them all.
    auto* certificates = new QHBoxLayout;
    besideBox(19, tr("Trusted certificates &file:"), *certificates, page);
    txtOpt[19]->setPlaceholderText(tr("(the system's authorities only)"));
    cmdBrowse = Named(new QPushButton(tr("&Browse..."), page), QStringLiteral("cmdBrowse"));
    connect(cmdBrowse, &QPushButton::clicked, this, &frmOptions::cmdBrowse_Click);
    certificates->addWidget(cmdBrowse);

    // Made with the longest of its texts, which gives its room.
    lblPlainPassword =
        Named(PasswordWarning(
                  tr("Security None sends the SMTP, POP3 and news passwords unencrypted."), page),
              QStringLiteral("lblPlainPassword"));

    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(0);
    layout->addWidget(vseFrame[0]);
    layout->addWidget(vseFrame[1]);
    layout->addLayout(certificates);
    layout->addWidget(lblPlainPassword);
    layout->addStretch();
}

// A password of nothing but spaces counts as none and gives no warning.
bool frmOptions::sendsPasswordPlain(const ServerRow& server) const {
    return !Trim(txtOpt[server.password]->text()).isEmpty() &&
           cboSecurity[server.security]->currentIndex() == static_cast<int>(Security::None);
}

// Runs on every change of a password or a security and works out both warnings afresh from the
// boxes, so no state is kept between calls. Hiding a label leaves its room in place, as
// PasswordWarning arranged.
void frmOptions::showPlainPasswordWarning() {
    // Each page warns of its own servers.
    lblBouncePassword->setVisible(sendsPasswordPlain(kServerRows[3]));
    QStringList plain;
    for (int i = 0; i < 3; ++i) {
        if (sendsPasswordPlain(kServerRows[i])) plain.append(tr(kServerRows[i].name));
    }
    if (plain.isEmpty()) {
        lblPlainPassword->hide();
        return;
    }
    // Splits off the last name so that it can follow "and": SMTP, POP3 and news leave two in the
    // list and give "SMTP, POP3 and news". With POP3 alone the list is empty after this, which
    // also selects the singular sentence.
    const QString last = plain.takeLast();
    const QString names =
        plain.isEmpty() ? last : plain.join(QStringLiteral(", ")) + tr(" and ") + last;
    lblPlainPassword->setText((plain.isEmpty()
                                   ? tr("Security None sends the %1 password unencrypted.")
                                   : tr("Security None sends the %1 passwords unencrypted."))
                                  .arg(names));
    lblPlainPassword->show();
}

void frmOptions::browseFor(QLineEdit& box, const QString& title, const QString& filter) {
    // The folder of the file named so far, else the user's home folder.
    const QFileInfo named(Trim(box.text()));
    // Only the folder has to exist, not the file: a box naming a missing key in an existing folder
    // still opens that folder. A relative name is resolved against the program's current folder.
    const QString folder = !named.filePath().isEmpty() && named.absoluteDir().exists()
                               ? named.absolutePath()
                               : QDir::homePath();
    const QString chosen = ui_.openFileName(this, title, folder, filter);
    // An empty answer leaves the box as it was.
    if (!chosen.isEmpty()) box.setText(chosen);
}

void frmOptions::cmdBrowse_Click() {
    browseFor(*txtOpt[19], tr("Trusted Certificates"),
              tr("Certificates (*.pem *.crt);;All files (*)"));
}

void frmOptions::cmdKeyBrowse_Click() {
    browseFor(*txtOpt[27], tr("DKIM Private Key"),
              tr("Keys (*.pem *.key *.private);;All files (*)"));
}

void frmOptions::cmdDkimCheck_Click() {
    // Cleared first, so that a check that fails does not leave the record of earlier values on
    // show.
    txtDkimRecord->clear();
    // The check works on what the boxes hold now, saved or not, and stores nothing.
    const DkimValues values{Trim(txtOpt[25]->text()), Trim(txtOpt[26]->text()),
                            Trim(txtOpt[27]->text())};
    try {
        const DkimRecord record = checkDkim_(values);
        QStringList quoted;
        // A long key comes in several strings. Each gets its own quotes and they are joined by
        // spaces, so the pieces ab and cd show as "ab" "cd".
        for (const QString& piece : record.strings) quoted << u'"' + piece + u'"';
        txtDkimRecord->setPlainText(
            tr("Name:  %1\nType:  TXT\nValue: %2").arg(record.name, quoted.join(u' ')));
    } catch (const KestromError& e) {
        ui_.beep();
        ui_.messageBox(DisplayedDescription(e.description()), tr("Kestrom Options"),
                       Icon::Exclamation);
    }
}

void frmOptions::buildDeliveryPage() {
    QWidget* page = vseTabFace[4];
    vseFrame[6] = Frame(tr(" Bounces "), 6, page);
    auto* bounces = new QGridLayout(vseFrame[6]);
    bounces->setVerticalSpacing(0);
    lblOpts[5] = Named(WrappedLabel(tr("Mail that cannot be delivered comes back to "
                                       "the bounce address"),
                                    vseFrame[6]),
                       QStringLiteral("lblOpts(5)"));
    bounces->addWidget(lblOpts[5], 0, 0, 1, 2);
    textBox(20, tr("&Bounce address:"), *bounces, 1)
        ->setPlaceholderText(tr("(your Email address)"));
    serverRow(kServerRows[3], tr("Bounce &mailbox (POP3):"), *bounces, 2);
    loginRow(23, tr("Bounce &user name:"), 24, tr("Bounce pass&word:"), *bounces, 3);
    lblBouncePassword =
        Named(PasswordWarning(tr("Security None sends the bounce mailbox password unencrypted."),
                              vseFrame[6]),
              QStringLiteral("lblBouncePassword"));
    bounces->addWidget(lblBouncePassword, 4, 0, 1, 2);
    auto* soft = new QHBoxLayout;
    spnSoftBounces = Named(new QSpinBox(vseFrame[6]), QStringLiteral("spnSoftBounces"));
    // A spin box pulls values into its range, so a stored 0 would show as 1 and a stored 500 as
    // 100, and OK would then save the number shown.
    spnSoftBounces->setRange(1, 100);
    spnSoftBounceDays = Named(new QSpinBox(vseFrame[6]), QStringLiteral("spnSoftBounceDays"));
    spnSoftBounceDays->setRange(1, 3650);
    auto* softLabel = new QLabel(tr("&Soft bounces that refuse an address:"), vseFrame[6]);
    softLabel->setBuddy(spnSoftBounces);
    soft->addWidget(spnSoftBounces);
    soft->addWidget(new QLabel(tr("within"), vseFrame[6]));
    soft->addWidget(spnSoftBounceDays);
    soft->addWidget(new QLabel(tr("days"), vseFrame[6]));
    soft->addStretch(1);
    bounces->addWidget(softLabel, 5, 0);
    bounces->addLayout(soft, 5, 1);
    bounces->setColumnStretch(1, 1);

    vseFrame[7] = Frame(tr(" DKIM signature "), 7, page);
    auto* dkim = new QGridLayout(vseFrame[7]);
    dkim->setVerticalSpacing(0);
    lblOpts[6] = Named(WrappedLabel(tr("With all three set, every message sent is "
                                       "signed for the domain"),
                                    vseFrame[7]),
                       QStringLiteral("lblOpts(6)"));
    dkim->addWidget(lblOpts[6], 0, 0, 1, 2);
    pairRow(25, tr("Signing &domain:"), 26, tr("&Selector:"), *dkim, 1);
    auto* key = new QHBoxLayout;
    textBox(27, tr("Private &key file:"), *dkim, 2);
    dkim->removeWidget(txtOpt[27]);
    key->addWidget(txtOpt[27], 1);
    cmdKeyBrowse =
        Named(new QPushButton(tr("Brows&e..."), vseFrame[7]), QStringLiteral("cmdKeyBrowse"));
    connect(cmdKeyBrowse, &QPushButton::clicked, this, &frmOptions::cmdKeyBrowse_Click);
    key->addWidget(cmdKeyBrowse);
    cmdDkimCheck =
        Named(new QPushButton(tr("C&heck"), vseFrame[7]), QStringLiteral("cmdDkimCheck"));
    connect(cmdDkimCheck, &QPushButton::clicked, this, &frmOptions::cmdDkimCheck_Click);
    key->addWidget(cmdDkimCheck);
    dkim->addLayout(key, 2, 1);
    txtDkimRecord = Named(new QPlainTextEdit(vseFrame[7]), QStringLiteral("txtDkimRecord"));
    txtDkimRecord->setReadOnly(true);
    txtDkimRecord->setTabChangesFocus(true);
    txtDkimRecord->setPlaceholderText(tr("Check shows the DNS record that publishes the key."));
    dkim->addWidget(txtDkimRecord, 3, 0, 1, 2);
    dkim->setColumnStretch(1, 1);

    // One handler serves all four servers. textChanged also fires when the program sets the text,
    // so loading a password updates the warnings as typing does.
    for (const ServerRow& server : kServerRows) {
        connect(txtOpt[server.password], &QLineEdit::textChanged, this,
                &frmOptions::showPlainPasswordWarning);
        connect(cboSecurity[server.security], &QComboBox::currentIndexChanged, this,
                &frmOptions::showPlainPasswordWarning);
    }

    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(0);
    layout->addWidget(vseFrame[6]);
    layout->addWidget(vseFrame[7], 1);
}

void frmOptions::buildIdentityPage() {
    QWidget* page = vseTabFace[1];
    vseFrame[2] = Frame(tr(" Tell us about yourself "), 2, page);
    auto* grid = new QGridLayout(vseFrame[2]);
    lblOpts[1] = Named(WrappedLabel(tr("This information is used to identify you in "
                                       "outbound email messages"),
                                    vseFrame[2]),
                       QStringLiteral("lblOpts(1)"));
    grid->addWidget(lblOpts[1], 0, 0, 1, 2);
    textBox(5, tr("Your &Name:"), *grid, 1);
    textBox(6, tr("Your &Email:"), *grid, 2);
    textBox(7, tr("Reply-to &Address:"), *grid, 3);
    textBox(8, tr("Your &Organization:"), *grid, 4);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(vseFrame[2]);
    layout->addStretch();
}

void frmOptions::buildMessagesPage() {
    QWidget* page = vseTabFace[2];
    auto* layout = new QVBoxLayout(page);
    const QString captions[] = {tr(" Custom header "), tr(" Custom footer ")};
    const QString notes[] = {
        tr("This information will appear at the top of all outbound email messages"),
        tr("This information will appear underneath all outbound email messages"),
    };
    // Pass 0 makes the header and pass 1 the footer. The shared arrays are offset to match: frames
    // 3 and 4, labels 2 and 3.
    for (int i = 0; i < static_cast<int>(txtHead.size()); ++i) {
        vseFrame[3 + i] = Frame(captions[i], 3 + i, page);
        auto* frame = new QVBoxLayout(vseFrame[3 + i]);
        lblOpts[2 + i] = Named(WrappedLabel(notes[i], vseFrame[3 + i]),
                               Indexed(QStringLiteral("lblOpts"), 2 + i));
        // The maximum length holds for text the user enters. setPlainText in showValues does not
        // pass through those handlers, so a longer stored text is shown whole.
        auto* box = new MaxLengthTextEdit(kMessageTextMaxLength, vseFrame[3 + i]);
        txtHead[i] = Named(box, Indexed(QStringLiteral("txtHead"), i));
        txtHead[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Tab leaves the box instead of being typed into it, so the keyboard can reach the rest of
        // the page.
        txtHead[i]->setTabChangesFocus(true);
        frame->addWidget(lblOpts[2 + i]);
        frame->addWidget(txtHead[i]);
        layout->addWidget(vseFrame[3 + i]);
    }
}

void frmOptions::buildSubscriptionsPage() {
    QWidget* page = vseTabFace[3];
    vseFrame[5] = Frame(tr(" Subscription profiles "), 5, page);
    lblOpts[4] = Named(WrappedLabel(tr("This information is used to configure the  "
                                       "\"Mail List Subscriptions by Email\"  feature"),
                                    vseFrame[5]),
                       QStringLiteral("lblOpts(4)"));
    tvSubscribe = Named(new QTreeWidget(vseFrame[5]), QStringLiteral("tvSubscribe"));
    tvSubscribe->setHeaderHidden(true);
    tvSubscribe->setSelectionMode(QAbstractItemView::SingleSelection);
    // Keyboard moves select too; the boxes always show the selected list.
    connect(tvSubscribe, &QTreeWidget::itemSelectionChanged, this,
            [this] { tvSubscribe_NodeClick(tvSubscribe->selectedItems().value(0)); });

    auto* profile = new QWidget(vseFrame[5]);
    auto* grid = new QGridLayout(profile);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* note = Named(WrappedLabel(tr("To setup Subscriptions by Email for the "
                                       "selected Mail List, enter the Mail Server "
                                       "(POP3) account that subscribe and unsubscribe "
                                       "requests will be sent to and the account "
                                       "password."),
                                    profile),
                       QStringLiteral("lblProfileNote"));
    grid->addWidget(note, 0, 0, 1, 2);
    // Boxes 9 and 10 belong to the selected mail list and are left out of values() and
    // showValues(). Only the button below stores them, and OK does not.
    textBox(9, tr("&POP3 User Name:"), *grid, 1);
    PasswordBox(textBox(10, tr("POP3 Passwor&d:"), *grid, 2));
    cmdSubscribe =
        Named(new QPushButton(tr("&Commit changes"), profile), QStringLiteral("cmdSubscribe"));
    connect(cmdSubscribe, &QPushButton::clicked, this, &frmOptions::cmdSubscribe_Click);
    grid->addWidget(cmdSubscribe, 3, 1, Qt::AlignRight);
    // The empty row 4 takes the spare height and keeps the fields together at the top.
    grid->setRowStretch(4, 1);

    auto* frame = new QGridLayout(vseFrame[5]);
    frame->addWidget(lblOpts[4], 0, 0, 1, 2);
    frame->addWidget(tvSubscribe, 1, 0);
    frame->addWidget(profile, 1, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(vseFrame[5]);
}

// Reads every page into a local first and shows it only when all reads succeeded, so a failure
// does not leave the boxes half filled. The error is reported here, and false tells
// ShowOptionsDialog not to open the window.
bool frmOptions::Form_Load() {
    const Hourglass hourglass(ui_, this);
    try {
        CentreOver(*this, main_.mainWindow());
        // The help topic for page 0; vstOpts_Switch changes it only when the user moves to another
        // page.
        HelpContextID = kOptionsHelpContext;
        OptionsValues loaded;
        RaiseIfFailed(GetServerOptions(store_, loaded));
        RaiseIfFailed(GetIdentityOptions(store_, loaded));
        RaiseIfFailed(GetHeaderOptions(store_, loaded));
        RaiseIfFailed(GetDeliveryOptions(store_, loaded));
        showValues(loaded);
        main_.GetMailListTree(*tvSubscribe);
        // Cleared after the tree is filled, so a selection made during the filling leaves no
        // profile in the boxes.
        txtOpt[9]->clear();
        txtOpt[10]->clear();
        FocusFirstField(*vseTabFace[0], *cmdOpts[0]);
        return true;
    } catch (const KestromError& e) {
        ReportError(ui_, e, QStringLiteral("frmOptions.Form_Load()"));
        return false;
    }
}

// Collects the boxes of all pages without changing them; showValues is its counterpart, and a new
// setting needs a line in both. Texts are taken as typed, without trimming. Ports go through
// portOf, which fills in the default where a box holds no usable number.
OptionsValues frmOptions::values() const {
    OptionsValues v;
    v.smtpHost = txtOpt[0]->text();
    v.showTestSend = chkOpt[0]->isChecked();
    v.removeOption = optRemove[0]->isChecked() ? 0 : 1;
    v.pop3Host = txtOpt[1]->text();
    v.pop3User = txtOpt[2]->text();
    v.pop3Password = txtOpt[3]->text();
    v.nntpHost = txtOpt[4]->text();
    v.smtpPort = portOf(kServerRows[0]);
    v.smtpSecurity = cboSecurity[0]->currentIndex();
    v.smtpUser = txtOpt[12]->text();
    v.smtpPassword = txtOpt[13]->text();
    v.pop3Port = portOf(kServerRows[1]);
    v.pop3Security = cboSecurity[1]->currentIndex();
    v.removeAddress = txtOpt[15]->text();
    v.nntpPort = portOf(kServerRows[2]);
    v.nntpSecurity = cboSecurity[2]->currentIndex();
    v.nntpUser = txtOpt[17]->text();
    v.nntpPassword = txtOpt[18]->text();
    v.trustedCertificates = txtOpt[19]->text();
    // The four numbers are assigned by position, so they must keep the field order of SendLimits.
    // showValues puts perMinute, perHour, perDay and perTransaction into the same boxes.
    v.sendLimits = {LimitOf(*txtOpt[28]), LimitOf(*txtOpt[29]), LimitOf(*txtOpt[30]),
                    LimitOf(*txtOpt[31])};
    v.fromName = txtOpt[5]->text();
    v.fromAddr = txtOpt[6]->text();
    v.replyTo = txtOpt[7]->text();
    v.organization = txtOpt[8]->text();
    v.header = txtHead[0]->toPlainText();
    v.footer = txtHead[1]->toPlainText();
    v.bounceAddress = txtOpt[20]->text();
    v.bounceHost = txtOpt[21]->text();
    v.bouncePort = portOf(kServerRows[3]);
    v.bounceSecurity = cboSecurity[3]->currentIndex();
    v.bounceUser = txtOpt[23]->text();
    v.bouncePassword = txtOpt[24]->text();
    v.softBounces = spnSoftBounces->value();
    v.softBounceDays = spnSoftBounceDays->value();
    v.dkimDomain = txtOpt[25]->text();
    v.dkimSelector = txtOpt[26]->text();
    v.dkimKeyFile = txtOpt[27]->text();
    return v;
}

void frmOptions::showValues(const OptionsValues& v) {
    txtOpt[0]->setText(v.smtpHost);
    chkOpt[0]->setChecked(v.showTestSend);
    // Anything but 1 selects the first option, and the other button is unchecked by its group.
    optRemove[v.removeOption == 1 ? 1 : 0]->setChecked(true);
    txtOpt[1]->setText(v.pop3Host);
    txtOpt[2]->setText(v.pop3User);
    txtOpt[3]->setText(v.pop3Password);
    txtOpt[4]->setText(v.nntpHost);
    // Both arrays follow the order of kServerRows, as the loop uses one index for all three.
    const int securities[] = {v.smtpSecurity, v.pop3Security, v.nntpSecurity, v.bounceSecurity};
    const int ports[] = {v.smtpPort, v.pop3Port, v.nntpPort, v.bouncePort};
    for (int i = 0; i < static_cast<int>(kServerRows.size()); ++i) {
        // Set to the loaded security, so that the first change by the user is compared with the
        // right default port.
        shownSecurity_[i] = securities[i];
        {
            // Keeps setCurrentIndex from running cboSecurity_Click and the password warning while
            // the boxes are only partly filled. The braces end the blocking before the port is
            // set.
            const QSignalBlocker quiet(cboSecurity[i]);
            cboSecurity[i]->setCurrentIndex(securities[i]);
        }
        txtOpt[kServerRows[i].port]->setText(QString::number(ports[i]));
    }
    txtOpt[12]->setText(v.smtpUser);
    txtOpt[13]->setText(v.smtpPassword);
    txtOpt[15]->setText(v.removeAddress);
    txtOpt[17]->setText(v.nntpUser);
    txtOpt[18]->setText(v.nntpPassword);
    txtOpt[19]->setText(v.trustedCertificates);
    const SendLimits& l = v.sendLimits;
    const int limits[] = {l.perMinute, l.perHour, l.perDay, l.perTransaction};
    for (int i = 0; i < 4; ++i) txtOpt[28 + i]->setText(QString::number(limits[i]));
    txtOpt[5]->setText(v.fromName);
    txtOpt[6]->setText(v.fromAddr);
    txtOpt[7]->setText(v.replyTo);
    txtOpt[8]->setText(v.organization);
    txtHead[0]->setPlainText(v.header);
    txtHead[1]->setPlainText(v.footer);
    txtOpt[20]->setText(v.bounceAddress);
    txtOpt[21]->setText(v.bounceHost);
    txtOpt[23]->setText(v.bounceUser);
    txtOpt[24]->setText(v.bouncePassword);
    spnSoftBounces->setValue(v.softBounces);
    spnSoftBounceDays->setValue(v.softBounceDays);
    txtOpt[25]->setText(v.dkimDomain);
    txtOpt[26]->setText(v.dkimSelector);
    txtOpt[27]->setText(v.dkimKeyFile);
    // Needed although the password boxes signal their changes: a text that stays the same sends no
    // signal, and those of the security lists were blocked above.
    showPlainPasswordWarning();
}

// Index must be a position in kOptsButtons, 0 to 2; it is not checked here. Both the buttons and
// reject() come through this call.
void frmOptions::cmdOpts_Click(int Index) { (this->*kOptsButtons[Index].command)(); }

// Stops at the first address that is refused, tells the user, and leads them to the box with its
// text selected. An empty box passes, as none of these addresses is demanded here. The trimmed
// copy is what gets judged; the box keeps its spaces.
bool frmOptions::addressesAcceptable() {
    // The boxes whose addresses go out with every message.
    const struct {
        int box;
        int page;
        const char* name;
    } addresses[] = {{6, 1, QT_TR_NOOP("Your Email")},
                     {7, 1, QT_TR_NOOP("Reply-to Address")},
                     {15, 0, QT_TR_NOOP("Remove requests address")},
                     {20, 4, QT_TR_NOOP("Bounce address")}};
    for (const auto& a : addresses) {
        QLineEdit* box = txtOpt[a.box];
        const QString text = Trim(box->text());
        if (text.isEmpty() || isAddress_(text)) continue;
        ui_.beep();
        // arg with two texts fills both places in one pass, so a "%2" inside the typed address is
        // shown as it is and not replaced.
        ui_.messageBox(tr("\"%1\" is not a valid e-mail address. Enter the address "
                          "itself in \"%2\", such as name@example.org.")
                           .arg(text, tr(a.name)),
                       tr("Kestrom Options"), Icon::Exclamation);
        // The page is brought to the front before the focus is set, because a box on a hidden page
        // cannot take the focus yet.
        vstOpts->setCurrentIndex(a.page);
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        return false;
    }
    return true;
}

// A refused address returns early and leaves the window open for correction. A failed save, in
// contrast, is reported and then closes the window as rejected, while the pages written before the
// failure stay in the store.
void frmOptions::saveAndClose() {
    if (!addressesAcceptable()) return;
    const Hourglass hourglass(ui_, this);
    bool saved = false;
    try {
        RaiseIfFailed(SaveOptions(store_, ui_, values()));
        saved = true;
    } catch (const KestromError& e) {
        ReportError(ui_, e, QStringLiteral("cmdOpts_Click()"));
    }
    // Stands outside the try block so that it runs after success and failure alike.
    done(saved ? QDialog::Accepted : QDialog::Rejected);
}

// Drops what the boxes hold. Subscription profiles already committed by their own button stay
// stored.
void frmOptions::closeUnsaved() {
    const Hourglass hourglass(ui_, this);
    done(QDialog::Rejected);
}

void frmOptions::showHelp() {
    try {
        if (!help_.showTopic(HelpContextID)) {
            // Thrown only to be caught just below, so that a topic that is not shown is reported
            // in the same way as an error raised by the viewer.
            throw KestromError(kHelpNotShown, HelpNotShownText());
        }
    } catch (const KestromError& e) {
        ReportError(ui_, e, QStringLiteral("cmdOpts_Click()"));
        ui_.setPointer(this, Pointer::Default);
    }
}

// Qt calls this for the Escape key and the window's close button, so both take the same way as
// Cancel. closeUnsaved must end with done() and not call reject(), or the two would call each
// other without end.
void frmOptions::reject() { cmdOpts_Click(1); }

// Stores or removes the profile of the selected mail list at once, apart from OK and Cancel. With
// nothing selected the user gets a message; a top-level item is passed over silently.
void frmOptions::cmdSubscribe_Click() {
    const Hourglass hourglass(ui_, this);
    try {
        QTreeWidgetItem* node = tvSubscribe->selectedItems().value(0);
        if (node == nullptr) {
            ui_.beep();
            ui_.messageBox(tr("You must select a Mail List before proceeding"),
                           tr("Commit changes"), Icon::Exclamation);
            return;
        }
        if (IsRoot(*node)) return;
        QString user;
        QString password;
        // An empty user name means removal: both strings stay empty whatever the password box
        // holds, and that box is cleared to match. A name of spaces alone counts as empty.
        if (Trim(txtOpt[9]->text()).isEmpty()) {
            txtOpt[10]->clear();
        } else {
            user = Trim(txtOpt[9]->text());
            password = Trim(txtOpt[10]->text());
        }
        const int status = PutSubscribeProfile(store_, Trim(node->text(0)), user, password);
        // Removing a profile that was never there leaves what was wanted.
        if (status == kNotFound && user.isEmpty()) return;
        // Not finding the profile is forgiven only for a removal; with a user name given, the same
        // status is raised and reported.
        RaiseIfFailed(status);
    } catch (const KestromError& e) {
        ReportError(ui_, e, tr("Commit changes"));
    }
}

// Runs on every change of selection, by mouse or keyboard. Node is null when nothing is selected,
// and the boxes then stay as they are; a top-level item empties them.
void frmOptions::tvSubscribe_NodeClick(QTreeWidgetItem* Node) {
    if (Node == nullptr) return;
    if (IsRoot(*Node)) {
        txtOpt[9]->clear();
        txtOpt[10]->clear();
        return;
    }
    try {
        QString user;
        QString password;
        RaiseIfFailed(GetSubscribeProfile(store_, Trim(Node->text(0)), user, password));
        txtOpt[9]->setText(user);
        txtOpt[10]->setText(password);
    } catch (const KestromError& e) {
        ReportError(ui_, e, QStringLiteral("GetSubscribeProfile()"));
    }
}

void frmOptions::vstOpts_Switch(int /*OldTab*/, int NewTab) {
    // Help topics are numbered in tab order from the first page's, so the Delivery page, number 4,
    // uses kOptionsHelpContext + 4. Moving a tab would also shift its topic.
    HelpContextID = kOptionsHelpContext + NewTab;
}

// The dialog lives on the stack and is destroyed with all its widgets on return, so showModal has
// to last until the window is closed. Whether the user saved is not passed back to the caller.
void ShowOptionsDialog(ConfigStore& store, Ui& ui, HelpViewer& help, MainWindowLink& main,
                       const AddressCheck& isAddress, const DkimCheck& checkDkim) {
    frmOptions dialog(store, ui, help, main, isAddress, checkDkim);
    if (dialog.Form_Load()) ui.showModal(dialog);
}

}  // namespace kestrom::config
