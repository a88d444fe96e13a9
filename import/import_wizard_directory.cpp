// The wizard's Directory Server pages: the settings they show and the
// store remembers, the source's listings for Browse and the attribute
// page, and the request of the import.

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "config/server_settings.h"
#include "import/import_wizard.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/wizard_helpers.h"

namespace kestrom::import {

namespace {

// A free function has no tr of its own, so the class is named as the translation context and the
// title is looked up among the same entries as the texts of frmImport.
QString DirectoryWizardTitle() {
    return QCoreApplication::translate("kestrom::import::frmImport", "Mail List Import Wizard");
}

// Only Tls gets 636; every other value, including the -1 of a combo box with no selection, gets
// 389.
int StandardLdapPort(int security) {
    return security == static_cast<int>(Security::Tls) ? 636 : 389;
}

// The port typed: 0 for none, -1 for a text that is no port.
int TypedLdapPort(const QString& text) {
    const QString t = Trim(text);
    if (t.isEmpty()) return 0;
    bool number = false;
    const int port = t.toInt(&number);
    // The digit test refuses a signed text such as "+389", which toInt would accept. A typed "0"
    // gives -1, not 0, so only an empty field counts as no port.
    return number && port >= 1 && port <= 65535 && t[0].isDigit() ? port : -1;
}

// Where an attribute list came from: another server, base or scope lists again.
QString ListingKey(const DirectoryRequest& r) {
    // The NUL between the parts keeps neighbouring fields from running together into an equal key.
    // Password and attribute are left out: changing only these does not make the key differ.
    return QStringList{r.server.host,
                       QString::number(r.server.port),
                       QString::number(static_cast<int>(r.server.security)),
                       r.server.user,
                       r.base,
                       QString::number(static_cast<int>(r.scope))}
        .join(QChar(0));
}

}  // namespace

// Checks a page's fields only on the way forward; going back is never refused. The first three
// pages leave the switch by break so that their settings are stored in either direction, while a
// refusal returns false before anything is stored.
bool frmImport::LeaveDirectoryPage(int OldTab, int NewTab) {
    // The directory pages are numbered in sequence, 11 to 14, but the filter page is followed by
    // the target page, number 4, so it needs its own test.
    const bool forward = OldTab == kDirFilterPage ? NewTab == kTargetPage : NewTab == OldTab + 1;
    const auto refuse = [this](const QString& text, const QString& title) {
        Refuse(text, title);
        return false;
    };
    switch (OldTab) {
        case kDirServerPage:
            if (!forward) break;
            if (Trim(txtLdapHost->text()).isEmpty()) {
                return refuse(tr("A valid Directory Server name or IP address is "
                                 "required"),
                              tr("Connect Error"));
            }
            if (TypedLdapPort(txtLdapPort->text()) < 0) {
                return refuse(tr("The port must be a number from 1 to 65535; leave it "
                                 "empty for the standard port."),
                              DirectoryWizardTitle());
            }
            // A name without its password is an unauthenticated bind, which
            // servers take as anonymous: the search would not be the user's.
            if (!Trim(txtLdapUser->text()).isEmpty() && txtLdapPassword->text().isEmpty()) {
                return refuse(tr("The bind name needs its password. Leave both empty "
                                 "to search the directory anonymously."),
                              DirectoryWizardTitle());
            }
            break;
        case kDirBasePage:
            if (forward && Trim(txtLdapBase->text()).isEmpty()) {
                return refuse(tr("You must supply a Search Base before proceeding. "
                                 "Click on \"Browse\" to list the directory's naming "
                                 "contexts."),
                              DirectoryWizardTitle());
            }
            break;
        case kDirAttributePage: {
            const QString attribute = Trim(txtLdapAttr->text());
            if (forward && attribute.isEmpty()) {
                return refuse(tr("You must select the attribute that holds the Email "
                                 "addresses before proceeding."),
                              DirectoryWizardTitle());
            }
            if (forward && !net::IsAttributeDescription(attribute)) {
                return refuse(tr("\"%1\" is not the name of an attribute.").arg(attribute),
                              DirectoryWizardTitle());
            }
            break;
        }
        case kDirFilterPage:
            if (forward) {
                try {
                    // Called only for the exception it throws on a bad row; the conditions are
                    // built again when the import starts.
                    ShownConditions();
                } catch (const KestromError& e) {
                    if (e.number() != err::InvalidCall) throw;
                    return refuse(DisplayedDescription(e.description()), DirectoryWizardTitle());
                }
            }
            // The filter rows are no part of DirectorySettings, so there is nothing to store here.
            return true;
        default:
            return true;
    }
    // On the way back the port has not been checked; a text that is no port is then stored as 0,
    // the standard port.
    RaiseIfFailed(PutDirectorySettings(store(), ShownDirectorySettings()));
    return true;
}

void frmImport::PrepareDirectoryPage(int NewTab) {
    switch (NewTab) {
        case kDirServerPage:
            // The store is read on the first visit only; later visits keep what the controls show.
            if (!DirectorySettingsLoaded) {
                ShowDirectorySettings(GetDirectorySettings(store()));
                DirectorySettingsLoaded = true;
            }
            focusAfterSwitch_ = txtLdapHost;
            break;
        case kDirBasePage:
            focusAfterSwitch_ = txtLdapBase;
            break;
        case kDirAttributePage: {
            focusAfterSwitch_ = txtLdapAttr;
            const DirectoryRequest request = ShownDirectoryRequest();
            const QString key = ListingKey(request);
            // Coming back with the same server, user, base and scope keeps the list already shown
            // and asks the server nothing.
            if (!sources_.directory || key == AttributesListedFor) break;
            // Set before the listing starts, because DirectoryListed empties it again when no
            // names arrive; setting it afterwards could undo that.
            AttributesListedFor = key;
            StartDirectoryListing();
            sources_.directory->ListAttributes(request);
            break;
        }
        case kDirFilterPage: {
            QStringList names;
            for (int i = 0; i < lstLdapAttr->count(); ++i) names << lstLdapAttr->item(i)->text();
            for (QComboBox* box : cboLdapField) {
                // Refilling disturbs the edit text: clear empties it, and adding items to an empty
                // box selects the first one. Without restoring the text, an unused row would take
                // on the first attribute and become a condition. A typed name missing from the
                // list gets index -1 and still keeps its text.
                const QString typed = box->currentText();
                box->clear();
                box->addItems(names);
                box->setCurrentIndex(box->findText(typed, Qt::MatchExactly));
                box->setEditText(typed);
            }
            break;
        }
        default:
            break;
    }
}

// Must come before the call to the source, since DirectoryListed undoes all three steps when the
// answer arrives.
void frmImport::StartDirectoryListing() {
    // Cancel stays: it stops the listing.
    SetWizardButtons(*this, 2, false);
    cmdLdapBrowse->setEnabled(false);
    ui().setPointer(this, Pointer::Hourglass);
}

void frmImport::DirectoryListed(DirectoryList list, const QStringList& names,
                                const std::optional<ImportFailure>& failure) {
    if (unloaded_) return;
    // The waiting state is undone before anything else, for both kinds of list and for failures,
    // so that no later return leaves the buttons disabled.
    ui().setPointer(this, Pointer::Default);
    SetWizardButtons(*this, 2, true);
    cmdLdapBrowse->setEnabled(true);
    if (failure) ReportFailure(ui(), *failure);
    if (list == DirectoryList::NamingContexts) {
        if (!failure && names.isEmpty()) return;  // cancelled: what was listed stays
        lstLdapBase->clear();
        lstLdapBase->addItems(names);
        // A sole naming context is filled in as the search base, but never over a base already
        // entered.
        if (names.size() == 1 && Trim(txtLdapBase->text()).isEmpty()) {
            txtLdapBase->setText(names.front());
        }
        return;
    }
    // The next visit of the page lists again after a failure or a cancel.
    if (names.isEmpty()) AttributesListedFor.clear();
    const QString chosen = Trim(txtLdapAttr->text());
    lstLdapAttr->clear();
    lstLdapAttr->addItems(names);
    for (int i = 0; i < lstLdapAttr->count(); ++i) {
        // Attribute names in LDAP ignore case, so a typed "Mail" marks the row "mail".
        if (lstLdapAttr->item(i)->text().compare(chosen, Qt::CaseInsensitive) == 0) {
            // Marking the row must not set off a handler that copies its text into txtLdapAttr;
            // the spelling typed there stays.
            const QSignalBlocker quiet(lstLdapAttr);
            lstLdapAttr->setCurrentRow(i);
        }
    }
}

void frmImport::cmdLdapBrowse_Click() {
    // One listing at a time: a Browse while the source is busy is ignored.
    if (!sources_.directory || sources_.directory->Busy()) return;
    StartDirectoryListing();
    // Only the server part is needed, so Browse works while the search base is still empty.
    sources_.directory->ListNamingContexts(ShownDirectoryRequest().server);
}

void frmImport::lstLdapBase_Click() {
    if (QListWidgetItem* item = lstLdapBase->currentItem()) txtLdapBase->setText(item->text());
}

void frmImport::lstLdapAttr_Click() {
    if (QListWidgetItem* item = lstLdapAttr->currentItem()) txtLdapAttr->setText(item->text());
}

// The standard port of the security shown follows it.
void frmImport::cboLdapSecurity_Click() {
    const int old = ShownLdapSecurity;
    ShownLdapSecurity = cboLdapSecurity->currentIndex();
    const int port = TypedLdapPort(txtLdapPort->text());
    // Only an empty port or the old security's standard port is replaced: going from None to Tls
    // turns 389 into 636, while 1389 or a text that is no port stays as typed.
    if (port == 0 || port == StandardLdapPort(old)) {
        txtLdapPort->setText(QString::number(StandardLdapPort(ShownLdapSecurity)));
    }
    ShowPlainLdapPassword();
}

void frmImport::ShowPlainLdapPassword() {
    lblLdapPlain->setVisible(!txtLdapPassword->text().isEmpty() &&
                             cboLdapSecurity->currentIndex() == static_cast<int>(Security::None));
}

DirectorySettings frmImport::ShownDirectorySettings() const {
    DirectorySettings s;
    s.host = Trim(txtLdapHost->text());
    const int security = std::max(0, cboLdapSecurity->currentIndex());
    // The box's index is taken as the enum value, so its entries must stay in the order of
    // Security; no selection counts as index 0.
    s.security = static_cast<Security>(security);
    // The standard port is kept as none, so that another security brings its own.
    const int port = TypedLdapPort(txtLdapPort->text());
    // With Tls, 636 is stored as 0 but 389 as 389.
    s.port = port > 0 && port != StandardLdapPort(security) ? port : 0;
    s.user = Trim(txtLdapUser->text());
    // Not trimmed, unlike the other texts, since spaces may belong to a password.
    s.password = txtLdapPassword->text();
    s.base = Trim(txtLdapBase->text());
    s.scope = optLdapScope[0]->isChecked()   ? net::LdapScope::Base
              : optLdapScope[1]->isChecked() ? net::LdapScope::OneLevel
                                             : net::LdapScope::Subtree;
    s.attribute = Trim(txtLdapAttr->text());
    return s;
}

void frmImport::ShowDirectorySettings(const DirectorySettings& s) {
    txtLdapHost->setText(s.host);
    ShownLdapSecurity = static_cast<int>(s.security);
    {
        // With its signals blocked, the box cannot run cboLdapSecurity_Click, which would judge
        // the port text from before these settings.
        const QSignalBlocker quiet(cboLdapSecurity);
        cboLdapSecurity->setCurrentIndex(ShownLdapSecurity);
    }
    txtLdapPort->setText(
        QString::number(s.port > 0 ? s.port : StandardLdapPort(ShownLdapSecurity)));
    txtLdapUser->setText(s.user);
    txtLdapPassword->setText(s.password);
    // Called by hand because the blocked box did not do it, and only once both the security and
    // the password are shown.
    ShowPlainLdapPassword();
    txtLdapBase->setText(s.base);
    // The scope's number picks the button, so the buttons must stay in the order of LdapScope,
    // matching the tests in ShownDirectorySettings.
    optLdapScope[static_cast<int>(s.scope)]->setChecked(true);
    txtLdapAttr->setText(s.attribute);
}

DirectoryRequest frmImport::ShownDirectoryRequest() const {
    const DirectorySettings s = ShownDirectorySettings();
    DirectoryRequest r;
    r.server.host = s.host;
    // Taken from the control because the settings drop a standard port: a typed 389 without Tls is
    // 389 here but 0 there. Empty or invalid text becomes 0.
    r.server.port = std::max(0, TypedLdapPort(txtLdapPort->text()));
    r.server.security = s.security;
    r.server.user = s.user;
    r.server.password = s.password;
    r.server.trustedCertificates = config::GetTrustedCertificates(store());
    r.base = s.base;
    r.scope = s.scope;
    r.attribute = s.attribute;
    return r;
}

std::vector<net::LdapCondition> frmImport::ShownConditions() const {
    std::vector<net::LdapCondition> conditions;
    for (int r = 0; r < static_cast<int>(cboLdapField.size()); ++r) {
        net::LdapCondition c;
        c.attribute = Trim(cboLdapField[r]->currentText());
        // An empty row ends the filter: with rows 1 and 3 filled and row 2 empty, only row 1
        // counts.
        if (c.attribute.isEmpty()) break;
        if (!net::IsAttributeDescription(c.attribute)) {
            throw KestromError(err::InvalidCall,
                               tr("The attribute \"%1\" of filter row %2 is not the "
                                  "name of an attribute.")
                                   .arg(c.attribute)
                                   .arg(r + 1));
        }
        // Three connector boxes serve four rows: box r - 1 joins row r to the row before it, so
        // the first row has none. Any index but 1 leaves the default connector.
        if (r > 0 && cboLdapAndOr[r - 1]->currentIndex() == 1) c.connector = net::LdapConnector::Or;
        // The operator boxes list the operators in their order.
        c.op = static_cast<net::LdapOperator>(std::max(0, cboLdapOps[r]->currentIndex()));
        c.value = Trim(txtLdapValue[r]->text());
        conditions.push_back(std::move(c));
    }
    return conditions;
}

void frmImport::StartDirectoryImport() {
    ui().setPointer(this, Pointer::Hourglass);
    SetWizardStage(*this, 0);
    // The run may be cancelled: Cancel stops it and keeps what it added.
    cmdWiz[2]->setEnabled(true);
    DirectoryRequest request = ShownDirectoryRequest();
    // ShownDirectoryRequest leaves the conditions out, so they are added here for the import
    // alone.
    request.conditions = ShownConditions();
    ShowStatus(tr("Search Base: "), request.base);
    // The run writes through the sink, so the target list must already be open; a null sink is
    // raised as an error before it would be dereferenced.
    if (!targetSink_) Raise(err::ObjectNotSet);
    sources_.directory->Start(request, *targetSink_);
}

}  // namespace kestrom::import
