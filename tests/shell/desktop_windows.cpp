/*
 * Builds a table of windows for tests to open over the fixture's main window. An entry pairs a
 * window's name and help section with a function that constructs the window from the state, the
 * fakes and the main window it is handed. A test walks the table or looks up one entry by name,
 * calls its open function with its own parts and then shows the result with ShowActive. The table
 * holds no fixture state, so one copy serves test after test, while the caller owns the window it
 * gets.
 */
#include "tests/shell/desktop_windows.h"

#include <QApplication>
#include <QTest>
#include <algorithm>

#include "config/options_dialog.h"
#include "database/db_tool.h"
#include "database/list_dialogs.h"
#include "database/mail_list_table.h"
#include "export/export_wizard.h"
#include "import/import_wizard.h"
#include "import/news_windows.h"
#include "import/odbc_options_dialog.h"
#include "import/wizard_launcher.h"
#include "mail/attachments_dialog.h"
#include "mail/removes_window.h"
#include "mail/send_options_dialog.h"
#include "requests/remove_list_dialog.h"
#include "shell/about_dialog.h"
#include "shell/save_as_dialog.h"

namespace kestrom::shell::test {

namespace {

// Window is named by the caller and the argument types are deduced, so lvalues such as p.main and
// p.fakes.ui reach the constructor as references. The result is a QWidget pointer because that is
// what DesktopWindow::open returns.
template <class Window, class... Args>
std::unique_ptr<QWidget> Make(Args&&... args) {
    return std::make_unique<Window>(std::forward<Args>(args)...);
}

}  // namespace

const std::vector<DesktopWindow>& DesktopWindows() {
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid between tests. The lambdas capture nothing: whatever belongs to one fixture has to
    // come in through WindowParts.
    static const std::vector<DesktopWindow> windows = {
        {"frmImport", "import-wizard",
         [](const WindowParts& p) {
             const import::ImportContext context{p.state.dbs, p.state.store, p.fakes.ports(),
                                                 p.main};
             return Make<import::frmImport>(
                 context, import::ImportWizardLauncher::StandardImportSources(context));
         }},
        {"frmExport", "export-wizard",
         [](const WindowParts& p) {
             return Make<exports::frmExport>(p.state.dbs, p.fakes.ui, p.fakes.clock, p.main);
         }},
        {"frmOptions", "topic504",
         [](const WindowParts& p) {
             // Built without Make because Form_Load is called on the concrete type before the
             // pointer becomes a QWidget pointer. The two callbacks are stubs: one accepts
             // whatever string it gets, the other returns a default record.
             auto options = std::make_unique<config::frmOptions>(
                 p.state.store, p.fakes.ui, p.fakes.help, p.main, [](QStringView) { return true; },
                 [](const config::DkimValues&) { return config::DkimRecord{}; });
             EXPECT_TRUE(options->Form_Load());
             return std::unique_ptr<QWidget>(std::move(options));
         }},
        {"frmAttach", "attachments",
         [](const WindowParts& p) { return Make<mail::frmAttach>(p.main, p.fakes.ui); }},
        {"frmSendOpts", "send-confirmation",
         [](const WindowParts& p) {
             return Make<mail::frmSendOpts>(&p.main, p.state.store, p.fakes.ui,
                                            QStringLiteral("untitled"),
                                            [](QWidget&, const QString&) { return false; });
         }},
        {"frmNewList", "new-mail-list",
         [](const WindowParts& p) {
             return Make<database::frmNewList>(p.state.dbs, p.fakes.ui, p.fakes.clock, p.main);
         }},
        {"frmRename", "rename-mail-list",
         [](const WindowParts& p) {
             return Make<database::frmRename>(p.state.dbs, p.fakes.ui, QStringLiteral("Club"),
                                              &p.main);
         }},
        {"frmProps", "list-properties",
         [](const WindowParts& p) {
             // The list's table is created in the fixture's database before the dialog for that
             // list is built. ListDb is dereferenced here, so the databases must be open when this
             // entry is used.
             database::CreateMailListTable(*p.state.dbs.ListDb, QStringLiteral("Club"));
             return Make<database::frmProps>(p.state.dbs, p.fakes.ui, QStringLiteral("Club"),
                                             &p.main);
         }},
        {"frmOdbcOpts", "advanced-options",
         [](const WindowParts& p) {
             return Make<import::frmOdbcOpts>(QStringList{QStringLiteral("email")},
                                              QStringLiteral("email"), import::FilterRows{},
                                              p.fakes.ui, &p.main);
         }},
        {"frmSaveAS", "saving-messages",
         [](const WindowParts& p) {
             return Make<frmSaveAS>(QStringLiteral("untitled"), p.fakes.ui, &p.main);
         }},
        {"frmRemoveList", "import-remove-requests",
         [](const WindowParts& p) {
             return Make<requests::frmRemoveList>(
                 requests::RequestsContext{p.state.dbs, p.state.store, p.fakes.ports(), {}},
                 &p.main);
         }},
        {"frmRemoves", "process-remove-requests",
         [](const WindowParts& p) {
             // Its run starts after the delay, long after the test.
             return Make<mail::frmRemoves>(p.state.dbs, p.fakes.ports(), &p.main, 3'600'000);
         }},
        {"frmDefNews", "news-groups-page",
         [](const WindowParts& p) { return Make<import::frmDefNews>(p.fakes.ui, &p.main); }},
        {"frmGetNews", "news-harvesting",
         [](const WindowParts& p) { return Make<import::frmGetNews>(&p.main); }},
        {"frmAbout", "about-box",
         [](const WindowParts& p) {
             return Make<frmAbout>(p.state.store, p.fakes.ports(), &p.main);
         }},
    };
    return windows;
}

const DesktopWindow& DesktopWindowNamed(std::string_view name) {
    const std::vector<DesktopWindow>& windows = DesktopWindows();
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [&](const DesktopWindow& w) { return w.name == name; });
    // An ASSERT cannot be used in a function that returns a value. An unknown name is recorded as
    // a failure and the first entry, frmImport, is returned, so the caller still gets a valid
    // reference.
    EXPECT_NE(found, windows.end()) << name;
    return found != windows.end() ? *found : windows.front();
}

// Activation is reported through events, so the wait has to process them. If it times out, the
// failure is recorded and the caller goes on.
void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    // A window over the main one counts as active while the main one is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
}

}  // namespace kestrom::shell::test
