// The Directory Server import driven through the real wizard, by its
// controls, against a real slapd on loopback; a scripted directory for what
// slapd will not do on demand.

#include <gtest/gtest.h>
#include <ldap.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>

#include "config/server_settings.h"
#include "import/directory_settings.h"
#include "import/ldap_import_source.h"
#include "net/ldap_errors.h"
#include "platform/error_catalogue.h"
#include "platform/window_helpers.h"
#include "tests/import/small_disk.h"
#include "tests/import/wizard_fixture.h"
#include "tests/servers/ldap_peer.h"
#include "tests/servers/slapd_server.h"

namespace kestrom::import::test {
namespace {

using namespace std::chrono_literals;
using kestrom::test::servers::LdapPeer;
using kestrom::test::servers::SlapdServer;

// Used for the shared server and for the one that is killed during a search. The first test looks
// for c2999 by name, so a smaller crowd needs another name there.
constexpr int kCrowd = 3000;

// The people's values the address rules accept: Bob's bob.b@example.com
// (two dots) and Dee's zoë@example.org are illegal, and so are Dee's three
// values the client does not hand on (too long, a NUL, no UTF-8).
const QStringList kPeopleAddresses = {
    QStringLiteral("ann@example.org"), QStringLiteral("bob@example.net"),
    QStringLiteral("bob@example.org"), QStringLiteral("dee@example.org"),
    QStringLiteral("eve@example.org")};
// Together with the five accepted addresses this makes 10 values found under the people, of which
// 50.00 percent are refused.
constexpr int kPeopleIllegal = 5;

// Puts imported addresses in a fixed order, so that tests do not depend on the order in which the
// directory sends its entries. Expected lists compared with the result must be written in sorted
// order themselves.
QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// Builds the counters as the results page shows them, in the order of figures(). The percentage is
// passed as text because its two decimals are part of what is compared. The second figure takes in
// duplicates as well as illegal values.
QStringList Figures(int found, int illegal, const char* percent, int imported) {
    return {QString::number(found), QString::number(illegal), QString::fromLatin1(percent),
            QString::number(imported)};
}

// How the server page is filled in.
struct Server {
    // The tables of cases fill this struct by position, so the order of its fields must stay.
    QString host = QStringLiteral("127.0.0.1");
    // With 0, fillServer() leaves the port box empty.
    int port = 0;
    Security security = Security::None;
    QString user = {};
    QString password = {};
};

// A loopback port that refuses connections: bound, never listening.
class ClosedPort {
public:
    // The port number stays zero in the address, which makes the system choose a free port;
    // getsockname() then tells which one it was.
    ClosedPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // This is both input and output for getsockname(), so it cannot be a constant.
        socklen_t size = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        // The system gives the port in network byte order, and it is turned into the host's order
        // before use.
        port_ = ntohs(address.sin_port);
    }
    // The socket is held until here. If it were closed earlier, another process could take the
    // port and the connection might no longer be refused.
    ~ClosedPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Adds the real LDAP import to the wizard fixture, with helpers that walk from the server page to
// the end of an import. The slapd is shared by all tests of the suite, while the wizard, the store
// and the databases come from the base. A helper's ASSERT leaves only the helper, so a test goes
// on after it and may fail again further down.
class DirectoryWizardTest : public WizardTest {
protected:
    using WizardTest::toResults;

    // One server is started for the whole suite, so a test must not stop it or change its entries.
    // Tests that kill a server or need one without TLS start their own.
    static void SetUpTestSuite() { server_ = new SlapdServer({.tls = true, .crowd = kCrowd}); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // The base goes first because the certificate is put into its store. A fatal failure here
    // keeps the body of the test from running.
    void SetUp() override {
        WizardTest::SetUp();
        ASSERT_TRUE(server_->isRunning()) << server_->output().toStdString();
        // Every test starts out trusting the server's certificate; the case of an untrusted one
        // has to take that away itself.
        ASSERT_EQ(config::PutTrustedCertificates(*store_, server_->certificate()), 0);
    }

    // Both arguments left out give an anonymous connection to the unencrypted port.
    static Server Plain(const QString& user = {}, const QString& password = {}) {
        return {QStringLiteral("127.0.0.1"), server_->port(), Security::None, user, password};
    }

    // The wizard with the program's directory import, on the server page.
    void openAtServerPage(LdapImportSource::Options options = {.timeout = 5s}) {
        // The fixture's full set of sources is taken and only the directory import is replaced by
        // the real one.
        ImportSources s = sources();
        auto directory = std::make_unique<LdapImportSource>(dbs_->workspace, options);
        // The plain pointer is taken before the ownership moves on, as the unique_ptr is empty
        // afterwards.
        source_ = directory.get();
        s.directory = std::move(directory);
        // The import this pointer is used for has just been replaced, so it is cleared and cannot
        // lead to the old one.
        directory_ = nullptr;
        open(std::move(s));
        next();
        chooseType(kDirectoryServer);
        next();
        ASSERT_EQ(page(), kDirServerPage);
    }

    void fillServer(const Server& s) {
        TypeInto(*find<QLineEdit>(QStringLiteral("txtLdapHost")), s.host);
        // The entries of the box stand in the order of the enum, so the value serves as the index:
        // Tls is entry 2.
        find<QComboBox>(QStringLiteral("cboLdapSecurity"))
            ->setCurrentIndex(static_cast<int>(s.security));
        // The port is typed after the security is chosen, because that choice can rewrite the
        // port, as from 389 to 636.
        TypeInto(*find<QLineEdit>(QStringLiteral("txtLdapPort")),
                 s.port > 0 ? QString::number(s.port) : QString());
        TypeInto(*find<QLineEdit>(QStringLiteral("txtLdapUser")), s.user);
        TypeInto(*find<QLineEdit>(QStringLiteral("txtLdapPassword")), s.password);
    }

    // A listing of the source has ended and the buttons are back.
    bool listed() {
        // Next is disabled as soon as a listing starts and enabled when it ends, well or badly.
        // The listing must therefore have been started before this is called; otherwise the wait
        // ends at once. False means that 20 seconds were not enough.
        return QTest::qWaitFor([this] { return button(1)->isEnabled(); }, 20000);
    }

    // From the server page, filled in, to the results page: the base, the
    // attribute, the filter rows, a new list.
    void toResults(const Server& server, const QString& base, const QString& list,
                   const std::function<void()>& filter = {}) {
        // The attribute page lists by itself when it is entered, so this walk already sends a
        // search before the import. Scripted directories have to answer that one too, and a server
        // that refuses leaves a box behind before the results page is reached.
        fillServer(server);
        next();
        ASSERT_EQ(page(), kDirBasePage) << boxTexts().size();
        TypeInto(*find<QLineEdit>(QStringLiteral("txtLdapBase")), base);
        next();
        ASSERT_EQ(page(), kDirAttributePage);
        ASSERT_TRUE(listed());
        next();
        ASSERT_EQ(page(), kDirFilterPage);
        // The callback runs on the filter page with the listing over, so whatever it changes
        // affects the import alone.
        if (filter) filter();
        // The base class version does the rest, from the filter page over the target list to the
        // results.
        WizardTest::toResults(list);
    }

    // Next on the results page, and the wait for the import's end.
    void runImport() {
        // Starts the import and lets events run until it has ended, for up to a minute. It returns
        // after a failed import as well, so callers look at the boxes and the button text to learn
        // how it went.
        next();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                // The wizard pointer is tested first because the wizard and its buttons may be
                // gone by then. The button is asked too, since the page is ready only when Next is
                // enabled again.
                return wizard_ == nullptr || (!wizard_->importRunning() && button(1)->isEnabled());
            },
            60000));
    }

    // Clicks the entry of the list with the mouse.
    void pick(const QString& name, const QString& text) {
        // A real click is used so that the page reacts as it does for a user and copies the entry
        // into its text box.
        auto* l = find<QListWidget>(name);
        const QList<QListWidgetItem*> items = l->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        // An entry outside the visible part has a rectangle outside the viewport, and a click
        // there would miss it.
        l->scrollToItem(items[0]);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(items[0]).center());
    }

public:  // for the cases of a table, which get the fixture as an argument
    QStringList entries(const QString& name) const {
        QStringList out;
        auto* l = find<QListWidget>(name);
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
        return out;
    }
    void condition(int row, const QString& attribute, const QString& op, const QString& value,
                   const QString& connector = QStringLiteral("And")) {
        // The connector of a row is in the box numbered one lower: row 1 is joined to row 0 by box
        // 0. For row 0 the argument is ignored.
        if (row > 0) find<QComboBox>(Indexed("cboLdapAndOr", row - 1))->setCurrentText(connector);
        // The attribute is set as edited text, so it need not be among the attributes that were
        // listed.
        find<QComboBox>(Indexed("cboLdapField", row))->setEditText(attribute);
        find<QComboBox>(Indexed("cboLdapOps", row))->setCurrentText(op);
        TypeInto(*find<QLineEdit>(Indexed("txtLdapValue", row)), value);
    }
    // The text on the results page that tells how the import ended.
    QString pageText() const { return find<QLabel>(Indexed("vseWizLabel", 6))->text(); }

protected:
    // Static because the functions that start and stop it for the suite are static.
    static SlapdServer* server_;
    // Not owned: openAtServerPage() passes the import itself on to open(), and this is kept only
    // to connect to its signals.
    LdapImportSource* source_ = nullptr;
};

SlapdServer* DirectoryWizardTest::server_ = nullptr;

// A newcomer's round: the server, a base picked with Browse, the mail
// attribute picked from the entries' attributes, a new list; every address
// of the directory is in the list once, and the counters say what was
// refused.
TEST_F(DirectoryWizardTest, BrowseForABasePickMailImportAndFindTheAddresses) {
    openAtServerPage();
    fillServer(Plain());
    next();
    ASSERT_EQ(page(), kDirBasePage);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("cmdLdapBrowse")), Qt::LeftButton);
    ASSERT_TRUE(listed());
    EXPECT_EQ(entries(QStringLiteral("lstLdapBase")), QStringList{SlapdServer::kSuffix});
    // The box is emptied first, so that the text checked below can only have come from the click.
    find<QLineEdit>(QStringLiteral("txtLdapBase"))->clear();
    pick(QStringLiteral("lstLdapBase"), SlapdServer::kSuffix);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txtLdapBase"))->text(), SlapdServer::kSuffix);
    // No scope is chosen in this test. With option 2 preset, the search from the suffix reaches
    // the people and the crowd beneath it.
    EXPECT_TRUE(find<QRadioButton>(Indexed("optLdapScope", 2))->isChecked());
    next();

    ASSERT_EQ(page(), kDirAttributePage);
    ASSERT_TRUE(listed());
    const QStringList attributes = entries(QStringLiteral("lstLdapAttr"));
    EXPECT_TRUE(attributes.contains(QStringLiteral("mail")));
    EXPECT_TRUE(attributes.contains(QStringLiteral("cn")));
    // As with the base, the preset text is removed so that the click has to supply the attribute.
    find<QLineEdit>(QStringLiteral("txtLdapAttr"))->clear();
    pick(QStringLiteral("lstLdapAttr"), QStringLiteral("mail"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txtLdapAttr"))->text(), QStringLiteral("mail"));
    next();
    ASSERT_EQ(page(), kDirFilterPage);
    // The filter rows offer the attributes of the entries.
    EXPECT_GE(find<QComboBox>(Indexed("cboLdapField", 0))->findText(QStringLiteral("cn")), 0);
    next();
    ASSERT_EQ(page(), kTargetPage);
    find<QLineEdit>(QStringLiteral("txtTarget"))->setText(QStringLiteral("Directory"));
    next();
    ASSERT_EQ(page(), kResultsPage);
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Next >"));
    runImport();

    // The text after the check is evaluated only when the check fails, so front() is called only
    // when there is a box.
    EXPECT_TRUE(fakes_.ui.boxes().empty()) << boxTexts().front().toStdString();
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Done"));
    const QStringList list = addresses(QStringLiteral("Directory"));
    EXPECT_EQ(list.size(), kPeopleAddresses.size() + kCrowd);
    // Putting the addresses into a set would make it smaller than the list if one of them were
    // there twice.
    EXPECT_EQ(list.size(), QSet<QString>(list.begin(), list.end()).size());
    for (const QString& a : kPeopleAddresses) EXPECT_TRUE(list.contains(a)) << a.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("c2999@crowd.example")));
    const int imported = static_cast<int>(kPeopleAddresses.size()) + kCrowd;
    // 3005 addresses are imported and 5 values refused, so 3010 were found, and 5 of 3010 is shown
    // as 0.17 percent.
    EXPECT_EQ(figures(), Figures(imported + kPeopleIllegal, kPeopleIllegal, "0.17", imported));
    EXPECT_EQ(storedCount(QStringLiteral("Directory")), imported);
    EXPECT_EQ(results(10)->text(), SlapdServer::kSuffix);

    // Again into the same list: every address is a duplicate now.
    back();
    // The results page is entered afresh from the target page, with the same list still named
    // there.
    next();
    runImport();
    // Now the 3005 duplicates are counted with the 5 illegal values: 3010 of 3010 refused, none
    // imported.
    EXPECT_EQ(figures(),
              Figures(imported + kPeopleIllegal, imported + kPeopleIllegal, "100.00", 0));
    EXPECT_EQ(addresses(QStringLiteral("Directory")).size(), imported);
}

// Every security, anonymous or bound, reads the same people.
TEST_F(DirectoryWizardTest, EverySecurityAnonymousOrBoundImportsTheSamePeople) {
    // StartTLS begins on the same port as the plain connection and is upgraded there, while TLS
    // from the first byte has a port of its own.
    const struct {
        const char* what;
        Server server;
    } cases[] = {
        {"plain, bound", Plain(SlapdServer::kReader, SlapdServer::kReaderPassword)},
        {"StartTLS, anonymous", {QStringLiteral("127.0.0.1"), server_->port(), Security::StartTls}},
        {"TLS, bound",
         {QStringLiteral("127.0.0.1"), server_->tlsPort(), Security::Tls, SlapdServer::kReader,
          SlapdServer::kReaderPassword}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh list for each case, as addresses from an earlier one would turn all of these
        // into duplicates.
        const QString list = QStringLiteral("People%1").arg(++n);
        openAtServerPage();
        toResults(c.server, SlapdServer::kPeople, list);
        runImport();
        EXPECT_TRUE(fakes_.ui.boxes().empty()) << boxTexts().front().toStdString();
        EXPECT_EQ(Sorted(addresses(list)), kPeopleAddresses);
        EXPECT_EQ(figures(), Figures(10, kPeopleIllegal, "50.00", 5));
        closeWizard();
    }
}

// Conditions pick the entries as the data source filter picks rows, and a
// typed value is only ever a value: "a*b" is Ann's description, not a
// pattern that would take Bob's "aXb" too.
TEST_F(DirectoryWizardTest, FilterRowsPickTheEntriesAndTypedValuesStayValues) {
    // Each case sets its rows through a function that receives the fixture, because the boxes
    // exist only once the wizard has reached the filter page.
    const struct {
        const char* what;
        std::function<void(DirectoryWizardTest&)> rows;
        QStringList added;
    } cases[] = {
        {"a star is a star",
         [](DirectoryWizardTest& t) {
             // Put unescaped into an LDAP filter, the star would match any text between a and b.
             t.condition(0, QStringLiteral("description"), QStringLiteral("Equals"),
                         QStringLiteral("a*b"));
         },
         {QStringLiteral("ann@example.org")}},
        {"or, and a value with every special",
         [](DirectoryWizardTest& t) {
             t.condition(0, QStringLiteral("cn"), QStringLiteral("Begins With"),
                         QStringLiteral("Bob"));
             // Parentheses and the backslash are part of the filter syntax, so they must be
             // escaped to be searched for. Joined by Or, this row adds eve to the two addresses of
             // Bob.
             t.condition(1, QStringLiteral("description"), QStringLiteral("Contains"),
                         QStringLiteral("r (x)\\y"), QStringLiteral("Or"));
         },
         {QStringLiteral("bob@example.net"), QStringLiteral("bob@example.org"),
          QStringLiteral("eve@example.org")}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString list = QStringLiteral("Filtered%1").arg(++n);
        openAtServerPage();
        toResults(Plain(), SlapdServer::kPeople, list, [&] { c.rows(*this); });
        runImport();
        EXPECT_TRUE(fakes_.ui.boxes().empty()) << boxTexts().front().toStdString();
        EXPECT_EQ(Sorted(addresses(list)), c.added);
        closeWizard();
    }
}

// What the directory or the way to it refuses, told by the import's box.
// Before anything came, the buttons come back; a size limit keeps what
// came before it.
TEST_F(DirectoryWizardTest, RefusalsAreToldAndWhatCameBeforeALimitIsKept) {
    // Kept alive for the whole test, so the port goes on refusing while the cases run.
    const ClosedPort closed;
    // A second server without TLS is needed, since the shared one accepts StartTLS.
    SlapdServer plain({.tls = false});
    ASSERT_TRUE(plain.isRunning()) << plain.output().toStdString();
    const QString title = QStringLiteral("Directory Server Import");
    const auto error = [](int number) { return QStringLiteral("Error %1: ").arg(number); };
    struct Case {
        const char* what;
        Server server;
        QString base;
        // Run on the filter page. Besides filling condition rows it is used to empty the trusted
        // certificates at that moment.
        std::function<void(DirectoryWizardTest&)> rows;
        // Failures with an error number come under the common title of the directory import. The
        // refused filter and the size limit come under the general import title and carry no
        // number.
        QString title;
        QString boxStart;
        int imported;  // -1: nothing came, and the import may be run again
    };
    const Case cases[] = {
        {"unknown host",
         {QStringLiteral("no-such-host.invalid"), 389},
         SlapdServer::kPeople,
         {},
         title,
         error(net::ldap::kUnknownHost),
         -1},
        {"refused",
         {QStringLiteral("127.0.0.1"), closed.port()},
         SlapdServer::kPeople,
         {},
         title,
         error(net::ldap::kRefused),
         -1},
        {"no StartTLS",
         {QStringLiteral("127.0.0.1"), plain.port(), Security::StartTls},
         SlapdServer::kPeople,
         {},
         title,
         error(net::ldap::kNoStartTls),
         -1},
        {"untrusted certificate",
         {QStringLiteral("127.0.0.1"), server_->tlsPort(), Security::Tls},
         SlapdServer::kPeople,
         [](DirectoryWizardTest& t) { config::PutTrustedCertificates(*t.store_, {}); },
         title,
         error(net::ldap::kUntrusted),
         -1},
        {"wrong bind",
         Plain(SlapdServer::kReader, QStringLiteral("wrong")),
         SlapdServer::kPeople,
         {},
         title,
         error(net::ldap::kWrongBind),
         -1},
        {"no such base",
         Plain(),
         QStringLiteral("ou=nobody,") + SlapdServer::kSuffix,
         {},
         title,
         error(net::ldap::kNoSuchBase),
         -1},
        {"below a referral",
         Plain(),
         QStringLiteral("cn=x,") + SlapdServer::kElsewhere,
         {},
         title,
         error(net::ldap::kReferral),
         -1},
        {"a filter the server refuses", Plain(SlapdServer::kStrict, SlapdServer::kStrictPassword),
         SlapdServer::kPeople,
         [](DirectoryWizardTest& t) {
             t.condition(0, QStringLiteral("cn"), QStringLiteral("Contains"), QStringLiteral("o"));
         },
         QStringLiteral("Kestrom Import"),
         QStringLiteral("This Import attempt has failed. Please check the values\n\rthat you "
                        "supplied for Import Filtering, then try again.\n\r"),
         -1},
        {"size limit",
         Plain(SlapdServer::kLimited, SlapdServer::kLimitedPassword),
         SlapdServer::kCrowd,
         {},
         QStringLiteral("Kestrom Import"),
         QStringLiteral("The search reached a size limit"),
         SlapdServer::kLimitedEntries},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString list = QStringLiteral("Refused%1").arg(++n);
        // Put back for every case, because the case of the untrusted certificate empties the trust
        // and the store outlives the wizard.
        ASSERT_EQ(config::PutTrustedCertificates(*store_, server_->certificate()), 0);
        openAtServerPage();
        toResults(c.server, c.base, list, [&] {
            // The trust is changed once the pages' listings are done.
            if (c.rows) c.rows(*this);
        });
        // On the way here the attribute listing may have failed for the same cause and shown its
        // own box. Only the import's box is to be counted.
        fakes_.ui.clear();
        runImport();
        const auto boxes = fakes_.ui.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, c.title);
        EXPECT_TRUE(boxes[0].text.startsWith(c.boxStart)) << boxes[0].text.toStdString();
        // A bare prefix such as the error number is not enough; some text has to follow it.
        EXPECT_GT(boxes[0].text.size(), c.boxStart.size()) << "the cause is told";
        EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(button(i)->isEnabled()) << i;
        // With nothing received, the button still reads Next and the import can be started again.
        // Once entries have come, as with the size limit, the run counts as ended and the button
        // reads Done.
        if (c.imported < 0) {
            EXPECT_EQ(button(1)->text(), QStringLiteral("&Next >"));
            EXPECT_TRUE(addresses(list).isEmpty());
        } else {
            EXPECT_EQ(button(1)->text(), QStringLiteral("&Done"));
            EXPECT_EQ(addresses(list).size(), c.imported);
            EXPECT_EQ(figures(), Figures(c.imported, 0, "0.00", c.imported));
            EXPECT_EQ(storedCount(list), c.imported);
        }
        closeWizard();
    }
}

// A listing that fails on the way says why; the page stays usable and
// offers the default attribute.
TEST_F(DirectoryWizardTest, AListingThatFailsIsToldAndThePageStaysUsable) {
    openAtServerPage();
    // A bound user with a wrong password lets the server page pass, as nothing is sent from it;
    // the failure shows only when something is listed.
    fillServer(Plain(SlapdServer::kReader, QStringLiteral("wrong")));
    next();
    QTest::mouseClick(find<QPushButton>(QStringLiteral("cmdLdapBrowse")), Qt::LeftButton);
    ASSERT_TRUE(listed());
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    // 49 is the LDAP result code for invalid credentials.
    EXPECT_TRUE(lastBox().text.startsWith(QStringLiteral("Error 49: ")))
        << lastBox().text.toStdString();
    EXPECT_EQ(lastBox().title, QStringLiteral("Directory Server Import"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("cmdLdapBrowse"))->isEnabled());

    TypeInto(*find<QLineEdit>(QStringLiteral("txtLdapBase")), SlapdServer::kPeople);
    next();
    ASSERT_EQ(page(), kDirAttributePage);
    ASSERT_TRUE(listed());
    // The second box comes from the attribute page, which tried its listing without being asked.
    EXPECT_EQ(fakes_.ui.boxes().size(), 2u);
    EXPECT_TRUE(entries(QStringLiteral("lstLdapAttr")).isEmpty());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txtLdapAttr"))->text(), QStringLiteral("mail"));
    EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);
    // Mended on the server page, the attributes are listed on the way back.
    back();
    back();
    // Two steps back lead from the attributes over the base to the server page, where only the
    // password is typed anew.
    TypeInto(*find<QLineEdit>(QStringLiteral("txtLdapPassword")), SlapdServer::kReaderPassword);
    next();
    next();
    ASSERT_TRUE(listed());
    // Still two: the listing with the right password added no box.
    EXPECT_EQ(fakes_.ui.boxes().size(), 2u);
    EXPECT_TRUE(entries(QStringLiteral("lstLdapAttr")).contains(QStringLiteral("mail")));
    // The listed entry that equals the text of the attribute box becomes the current one.
    EXPECT_EQ(find<QListWidget>(QStringLiteral("lstLdapAttr"))->currentItem()->text(),
              QStringLiteral("mail"));
}

// The directory goes away in the middle of the search: the addresses that
// came stay, the counters say so, and the page says the import failed.
TEST_F(DirectoryWizardTest, AServerThatStopsMidSearchKeepsWhatCame) {
    // A server of its own, because this test kills it.
    SlapdServer dying({.tls = false, .crowd = kCrowd});
    ASSERT_TRUE(dying.isRunning()) << dying.output().toStdString();
    const auto pid = static_cast<pid_t>(dying.pid());
    // With pages of 100 the client has to ask again many times for the 3000 entries, so the search
    // still needs the server when the first ones have been imported.
    openAtServerPage({.timeout = 5s, .pageSize = 100});
    toResults({QStringLiteral("127.0.0.1"), dying.port()}, SlapdServer::kCrowd,
              QStringLiteral("Cut"));
    bool killed = false;
    QObject::connect(source_, &ImportSource::countersChanged, [&](const ImportCounters& c) {
        // The signal comes repeatedly, and the server is killed at the first one that reports an
        // imported address. The flag is set only if the kill succeeded. SIGKILL leaves the server
        // no chance to end the search in good order.
        if (!killed && c.totalImported > 0) killed = ::kill(pid, SIGKILL) == 0;
    });
    runImport();
    // Without a kill, the checks below would say nothing about a lost connection.
    ASSERT_TRUE(killed);
    const auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(
        boxes[0].text.startsWith(QStringLiteral("Error %1: ").arg(net::ldap::kConnectionLost)))
        << boxes[0].text.toStdString();
    const QStringList list = addresses(QStringLiteral("Cut"));
    // How many addresses arrive before the end depends on timing, so only the bounds are checked,
    // and then that counter, stored count and page text agree with the list.
    EXPECT_GT(list.size(), 0);
    EXPECT_LT(list.size(), kCrowd);
    EXPECT_EQ(figures()[3], QString::number(list.size()));
    EXPECT_EQ(storedCount(QStringLiteral("Cut")), list.size());
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Done"));
    EXPECT_EQ(pageText(), QStringLiteral("The import failed. Total addresses imported before it "
                                         "stopped: %1. Click on Done to return to the Kestrom "
                                         "main window.")
                              .arg(list.size()));
}

QByteArray Entries(int id, int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += LdapPeer::Entry(id, "cn=p" + QByteArray::number(i) + ",dc=x", "mail",
                                 {"p" + QByteArray::number(i) + "@example.org"});
    }
    return bytes;
}

// A disk that fills during the import, at a commit in the middle of the
// run or at its last, after the whole search came: one error box, and the
// counters say what reached the list.
TEST_F(DirectoryWizardTest, AFullDiskFailsTheImportAndCountsWhatTheListHolds) {
    constexpr int kMany = 8000;
    int searches = 0;
    LdapPeer peer([&](const LdapPeer::Request& r) -> QByteArray {
        // Only searches are counted and answered with entries; for other requests this script
        // returns no bytes.
        if (r.operation != LDAP_REQ_SEARCH) return {};
        // The first search is the listing of the attribute page, for which one entry will do. The
        // second is the import and gets all 8000.
        return Entries(r.id, ++searches == 1 ? 1 : kMany) +
               LdapPeer::Result(r.id, LDAP_RES_SEARCH_RESULT, LDAP_SUCCESS);
    });
    const struct {
        const char* what;
        bool commitEveryWrite;
    } cases[] = {{"a commit in the middle", true}, {"the last commit", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case walks through the attribute page again, so the count has to start over for
        // its listing to be the first search.
        searches = 0;
        const QString data = folder_.filePath(QStringLiteral("small%1").arg(++n));
        std::unique_ptr<SmallDisk> disk;
        // When this returns false the whole test ends here for this process, including the cases
        // still to come.
        if (!SmallDiskOrChild(data, 256 * 1024, disk)) return;
        moveData(data);
        // With a commit for every write the disk fills while entries are still being stored.
        // Without it, the failure comes at the last commit.
        if (c.commitEveryWrite) CommitEveryWrite(dbs_->workspace);
        openAtServerPage();
        toResults({QStringLiteral("127.0.0.1"), peer.port()}, QStringLiteral("dc=x"),
                  QStringLiteral("Full"));
        fakes_.ui.clear();
        // The limit is set only now, so that the pages before the import could still write their
        // data.
        if (InFileSizeChild()) LimitFileSizes();
        runImport();
        const auto boxes = fakes_.ui.boxes();
        ASSERT_EQ(boxes.size(), 1u) << boxTexts().back().toStdString();
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error ")))
            << boxes[0].text.toStdString();
        // The failed batch must have been closed; otherwise later writes would still belong to it.
        EXPECT_FALSE(dbs_->workspace.inBatch());
        const QStringList list = addresses(QStringLiteral("Full"));
        EXPECT_LT(list.size(), kMany);
        // Addresses lost with the failed commit must not be counted as imported, so the counter is
        // compared with what the list really holds.
        EXPECT_EQ(figures()[3], QString::number(list.size()));
        EXPECT_EQ(pageText(), QStringLiteral("The import failed. Total addresses imported before "
                                             "it stopped: %1. Click on Done to return to the "
                                             "Kestrom main window.")
                                  .arg(list.size()));
        fakes_.ui.clear();
        closeWizard();
        // The window and the databases are let go while the small disk still exists; it goes at
        // the end of this pass of the loop.
        main_.reset();
        database::CloseDatabases(*dbs_);
    }
}

// A time limit the directory reports: what came before it is kept and the
// box says so.
TEST_F(DirectoryWizardTest, ATimeLimitKeepsWhatCameAndSaysSo) {
    // The same reply goes to every search, so the attribute listing meets the time limit as well.
    LdapPeer peer([](const LdapPeer::Request& r) {
        return Entries(r.id, 2) +
               LdapPeer::Result(r.id, LDAP_RES_SEARCH_RESULT, LDAP_TIMELIMIT_EXCEEDED, "too slow");
    });
    openAtServerPage();
    toResults({QStringLiteral("127.0.0.1"), peer.port()}, QStringLiteral("dc=x"),
              QStringLiteral("Timed"));
    // Removes whatever the attribute listing reported, so the single box below belongs to the
    // import.
    fakes_.ui.clear();
    runImport();
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(lastBox().title, QStringLiteral("Kestrom Import"));
    // The text in parentheses is the message the directory sent with its result code.
    EXPECT_EQ(lastBox().text, QStringLiteral("The search reached a time limit; the values that "
                                             "came before it are kept. (too slow)"));
    EXPECT_EQ(Sorted(addresses(QStringLiteral("Timed"))),
              (QStringList{QStringLiteral("p0@example.org"), QStringLiteral("p1@example.org")}));
    EXPECT_EQ(figures(), Figures(2, 0, "0.00", 2));
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Done"));
    closeWizard();
}

// A directory that was busy before anything came: the buttons come back,
// and Next runs the import again into the same list.
TEST_F(DirectoryWizardTest, NextTriesAnImportThatDidNotStartAgain) {
    int searches = 0;
    // The attribute listing and then the first import are refused.
    LdapPeer peer([&](const LdapPeer::Request& r) -> QByteArray {
        if (r.operation != LDAP_REQ_SEARCH) return {};
        // Searches 1 and 2 are refused and the third succeeds, so exactly one import fails before
        // the next one works.
        if (++searches <= 2) {
            return LdapPeer::Result(r.id, LDAP_RES_SEARCH_RESULT, LDAP_UNAVAILABLE, "busy");
        }
        return Entries(r.id, 3) + LdapPeer::Result(r.id, LDAP_RES_SEARCH_RESULT, LDAP_SUCCESS);
    });
    openAtServerPage();
    toResults({QStringLiteral("127.0.0.1"), peer.port()}, QStringLiteral("dc=x"),
              QStringLiteral("Again"));
    // The refused listing has shown a box of its own on the way here, which is not to be counted.
    fakes_.ui.clear();
    runImport();
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_TRUE(lastBox().text.contains(QStringLiteral("busy"))) << lastBox().text.toStdString();
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Next >"));
    // The base is not shown after an import that did not start.
    EXPECT_TRUE(results(10)->isHidden());

    // The same results page is used again, without going back. The list named before takes the
    // three addresses and no further box appears.
    runImport();
    EXPECT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Done"));
    EXPECT_EQ(addresses(QStringLiteral("Again")).size(), 3);
    EXPECT_EQ(figures(), Figures(3, 0, "0.00", 3));
    closeWizard();
}

// A directory that falls silent: Cancel stops a listing and an import under
// way, the import keeping what came; so does closing the window.
TEST_F(DirectoryWizardTest, CancelAndClosingStopListingsAndImportsThatWait) {
    int searches = 0;
    // The attribute listing is answered; every later search stops after a
    // batch of the client's and says nothing more.
    LdapPeer peer([&](const LdapPeer::Request& r) -> QByteArray {
        if (r.operation != LDAP_REQ_SEARCH) return {};
        if (++searches == 1) {
            return Entries(r.id, 1) + LdapPeer::Result(r.id, LDAP_RES_SEARCH_RESULT, LDAP_SUCCESS);
        }
        // There is no result after these entries, so for the client the search is still open and
        // it goes on waiting.
        return Entries(r.id, 1000);
    });
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "closing" : "Cancel");
        // The next round opens a new wizard, whose attribute listing must again be the first
        // search and be answered to its end.
        searches = 0;
        const QString list = close ? QStringLiteral("Closed") : QStringLiteral("Cancelled");
        // The time limit is longer than the waits in this test, so the silence ends by Cancel or
        // by closing and not by a timeout.
        openAtServerPage({.timeout = 60s});
        toResults({QStringLiteral("127.0.0.1"), peer.port()}, QStringLiteral("dc=x"), list);
        const int rebuilds = main_->rebuilds;
        // A plain Next, because runImport() would wait for an end that does not come by itself.
        next();
        // All 1000 addresses must be counted before the run is stopped, or the totals below would
        // depend on timing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return results(7)->text() == u"1000"; }));
        EXPECT_TRUE(button(2)->isEnabled());
        EXPECT_FALSE(button(1)->isEnabled());
        if (close) {
            wizard_->close();
            // The pointer becomes null once the wizard has been deleted, which may take a few
            // turns of the event loop.
            EXPECT_TRUE(QTest::qWaitFor([&] { return wizard_.isNull(); }));
        } else {
            QTest::mouseClick(button(2), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return button(1)->isEnabled(); }));
            EXPECT_EQ(pageText(), QStringLiteral("The import was cancelled. Total addresses "
                                                 "imported before it stopped: 1000. Click on Done "
                                                 "to return to the Kestrom main window."));
            EXPECT_FALSE(wizard_->importRunning());
            // The main window's lists are rebuilt once for each import that ends, also for one
            // that was cancelled.
            EXPECT_EQ(main_->rebuilds, rebuilds + 1);
            // The import runs again into the same list: a new search.
            back();
            next();
            next();
            // All 1000 addresses are in the list already, so the count of imported ones would stay
            // at 0. The wait is therefore for a different counter than in the first run.
            ASSERT_TRUE(QTest::qWaitFor([&] { return results(5)->text() == u"1000"; }));
            // One listing and two imports. Going back only as far as the target page did not list
            // the attributes again.
            EXPECT_EQ(searches, 3);
            QTest::mouseClick(button(2), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return button(1)->isEnabled(); }));
        }
        EXPECT_EQ(addresses(list).size(), 1000);
        EXPECT_EQ(storedCount(list), 1000);
        // Closing ends one import and gives one rebuild; the Cancel round ran two imports and
        // gives two.
        EXPECT_EQ(main_->rebuilds, rebuilds + (close ? 1 : 2));
        EXPECT_TRUE(fakes_.ui.boxes().empty()) << boxTexts().front().toStdString();
        closeWizard();
    }

    // Browse against the silent directory: Cancel gives the page back.
    searches = 1;
    openAtServerPage({.timeout = 60s});
    fillServer({QStringLiteral("127.0.0.1"), peer.port()});
    next();
    QTest::mouseClick(find<QPushButton>(QStringLiteral("cmdLdapBrowse")), Qt::LeftButton);
    // Checked without a wait: the buttons are disabled by the time the click returns.
    EXPECT_FALSE(button(1)->isEnabled());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("cmdLdapBrowse"))->isEnabled());
    QTest::mouseClick(button(2), Qt::LeftButton);
    // Here too there is no wait, as Cancel gives the page back at once.
    EXPECT_TRUE(button(1)->isEnabled());
    EXPECT_EQ(page(), kDirBasePage);
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);
    closeWizard();
}

// The pages' values are the next wizard's, the password kept protected; the
// request carries what the pages show.
TEST_F(DirectoryWizardTest, ThePagesAreRememberedAndMakeTheRequest) {
    // Opened with the fixture's own sources and not the real import, so the request can be read
    // from directory_ afterwards and no server has to answer.
    open();
    next();
    chooseType(kDirectoryServer);
    next();
    auto* port = find<QLineEdit>(QStringLiteral("txtLdapPort"));
    EXPECT_EQ(port->text(), QStringLiteral("389"));
    find<QComboBox>(QStringLiteral("cboLdapSecurity"))->setCurrentIndex(2);
    // The port follows the security as long as it holds a standard value: 389 becomes 636.
    EXPECT_EQ(port->text(), QStringLiteral("636"));
    const QString password = QStringLiteral("Dir-Secret 7");
    fillServer({QStringLiteral("ldap.example.com"), 10636, Security::Tls,
                QStringLiteral("cn=reader,dc=example,dc=com"), password});
    // What is displayed is one star for each character, while text() still gives the password
    // itself.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txtLdapPassword"))->displayText(),
              QString(password.size(), u'*'));
    // A password without transport security is warned of.
    auto* plain = find<QLabel>(QStringLiteral("lblLdapPlain"));
    EXPECT_TRUE(plain->isHidden());
    find<QComboBox>(QStringLiteral("cboLdapSecurity"))->setCurrentIndex(0);
    EXPECT_FALSE(plain->isHidden());
    find<QComboBox>(QStringLiteral("cboLdapSecurity"))->setCurrentIndex(2);
    EXPECT_TRUE(plain->isHidden());
    // A port typed by the user stays when the security is changed to and fro.
    EXPECT_EQ(port->text(), QStringLiteral("10636"));
    next();
    TypeInto(*find<QLineEdit>(QStringLiteral("txtLdapBase")),
             QStringLiteral("ou=staff,dc=example,dc=com"));
    clickOption(Indexed("optLdapScope", 1));
    next();
    ASSERT_TRUE(QTest::qWaitFor([this] { return button(1)->isEnabled(); }));
    TypeInto(*find<QLineEdit>(QStringLiteral("txtLdapAttr")), QStringLiteral("mailAlternate"));
    next();
    find<QComboBox>(Indexed("cboLdapField", 0))->setEditText(QStringLiteral("ou"));
    find<QComboBox>(Indexed("cboLdapOps", 0))->setCurrentText(QStringLiteral("Ends With"));
    // The blanks around the value are dropped: the request holds sales.
    TypeInto(*find<QLineEdit>(Indexed("txtLdapValue", 0)), QStringLiteral("  sales "));
    // Box 0 joins row 1 to row 0, so the Or appears in the second condition of the request.
    find<QComboBox>(Indexed("cboLdapAndOr", 0))->setCurrentText(QStringLiteral("Or"));
    find<QComboBox>(Indexed("cboLdapField", 1))->setEditText(QStringLiteral("cn"));
    // This row gets an attribute and an operator but no value. It still counts as a condition,
    // with an empty value.
    find<QComboBox>(Indexed("cboLdapOps", 1))->setCurrentText(QStringLiteral("Not Equal"));
    // Row 2 without an attribute ends the conditions.
    find<QComboBox>(Indexed("cboLdapField", 3))->setEditText(QStringLiteral("sn"));
    // Calls the base class version with the list alone, as the directory pages were filled in by
    // hand above.
    toResults(QStringLiteral("Staff"));
    next();
    ASSERT_TRUE(waitForDone());

    // This refers to the request inside the import itself, so it is read before the wizard is
    // closed.
    const DirectoryRequest& r = directory_->lastRequest;
    EXPECT_EQ(r.server.host, QStringLiteral("ldap.example.com"));
    EXPECT_EQ(r.server.port, 10636);
    EXPECT_EQ(r.server.security, Security::Tls);
    EXPECT_EQ(r.server.user, QStringLiteral("cn=reader,dc=example,dc=com"));
    EXPECT_EQ(r.server.password, password);
    // The certificate put into the store by SetUp() travels with the request, although no page
    // shows it.
    EXPECT_EQ(r.server.trustedCertificates, server_->certificate());
    EXPECT_EQ(r.base, QStringLiteral("ou=staff,dc=example,dc=com"));
    EXPECT_EQ(r.scope, net::LdapScope::OneLevel);
    EXPECT_EQ(r.attribute, QStringLiteral("mailAlternate"));
    // Rows 0 and 1 only: the attribute in row 3 comes after the empty row 2 and is not used.
    ASSERT_EQ(r.conditions.size(), 2u);
    EXPECT_EQ(r.conditions[0].attribute, QStringLiteral("ou"));
    EXPECT_EQ(r.conditions[0].op, net::LdapOperator::EndsWith);
    EXPECT_EQ(r.conditions[0].value, QStringLiteral("sales"));
    EXPECT_EQ(r.conditions[1].connector, net::LdapConnector::Or);
    EXPECT_EQ(r.conditions[1].op, net::LdapOperator::NotEqual);
    EXPECT_TRUE(r.conditions[1].value.isEmpty());
    EXPECT_EQ(results(10)->text(), r.base);
    closeWizard();

    QFile conf(store_->path());
    // If the file could not be read, the search for the password would find nothing and prove
    // nothing.
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_FALSE(conf.readAll().contains(password.toUtf8()));
    DirectorySettings remembered;
    remembered.host = QStringLiteral("ldap.example.com");
    remembered.port = 10636;
    remembered.security = Security::Tls;
    remembered.user = QStringLiteral("cn=reader,dc=example,dc=com");
    remembered.password = password;
    remembered.base = QStringLiteral("ou=staff,dc=example,dc=com");
    remembered.scope = net::LdapScope::OneLevel;
    remembered.attribute = QStringLiteral("mailAlternate");
    // Comparing the whole struct checks all these values in one step, including that the protected
    // password is read back as it was typed.
    EXPECT_EQ(GetDirectorySettings(*store_), remembered);

    // A second wizard in the same test shows that the values come back from the store into the
    // pages, without any typing.
    open();
    next();
    chooseType(kDirectoryServer);
    next();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txtLdapHost"))->text(), remembered.host);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txtLdapPort"))->text(), QStringLiteral("10636"));
    // Entry 2 is Tls, restored together with a port that is not its standard one.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("cboLdapSecurity"))->currentIndex(), 2);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txtLdapUser"))->text(), remembered.user);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txtLdapPassword"))->text(), password);
    next();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txtLdapBase"))->text(), remembered.base);
    EXPECT_TRUE(find<QRadioButton>(Indexed("optLdapScope", 1))->isChecked());
    next();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("txtLdapAttr"))->text(), remembered.attribute);
}

}  // namespace
}  // namespace kestrom::import::test
