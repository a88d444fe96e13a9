/*
 * Maps windows, and the parts on them, to the names of help sections. A row with an empty second
 * column stands for the window as a whole, and the rows after it narrow that down: frmImport alone
 * gives "import-wizard", while frmImport with vseTabFace(2) gives "news-server-page". Different
 * rows may share a section, as frmSendOpts and frmTestSend do, so a section name does not lead
 * back to one window. Pages without a row of their own, such as vseTabFace(1) of frmExport, have
 * just the window's row to stand for them.
 */
#include "shell/help_sections.h"

#include <array>

namespace kestrom::shell {

namespace {

// A window's pages come before the smaller parts on them: with the focus in
// no part, the first page that shows gives the section.
constexpr std::array kSections = std::to_array<HelpSection>({
    {"frmMain", "", "main-window"},
    {"frmMain", "vsTabFace(0)", "send-page"},
    {"frmMain", "vsTabFace(1)", "filters-page"},
    {"frmMain", "vsTabFace(2)", "list-manager"},
    {"frmMain", "tvResList", "resource-tree"},
    {"frmMain", "lstMail", "recipients-box"},
    {"frmMain", "vseAdminFrame(1)", "address-tool"},

    {"frmImport", "", "import-wizard"},
    {"frmImport", "vseTabFace(1)", "import-types"},
    {"frmImport", "vseTabFace(2)", "news-server-page"},
    {"frmImport", "vseTabFace(3)", "news-groups-page"},
    {"frmImport", "vseTabFace(4)", "import-target"},
    {"frmImport", "vseTabFace(5)", "import-results"},
    {"frmImport", "vseTabFace(6)", "tables-page"},
    {"frmImport", "vseTabFace(7)", "fields-page"},
    {"frmImport", "vseTabFace(8)", "text-file-page"},
    {"frmImport", "vseTabFace(9)", "subscription-list-page"},
    {"frmImport", "vseTabFace(10)", "data-sources-page"},
    {"frmImport", "vseTabFace(11)", "directory-server-page"},
    {"frmImport", "vseTabFace(12)", "directory-base-page"},
    {"frmImport", "vseTabFace(13)", "directory-attribute-page"},
    {"frmImport", "vseTabFace(14)", "directory-filter-page"},
    {"frmOdbcOpts", "", "advanced-options"},
    {"frmGetNews", "", "news-harvesting"},
    {"frmDefNews", "", "news-groups-page"},

    {"frmExport", "", "export-wizard"},
    {"frmExport", "vseTabFace(2)", "export-text"},
    {"frmExport", "vseTabFace(3)", "export-ldif"},

    {"frmOptions", "", "options-dialog"},
    {"frmOptions", "vseTabFace(0)", "topic504"},
    {"frmOptions", "vseTabFace(1)", "topic505"},
    {"frmOptions", "vseTabFace(2)", "topic506"},
    {"frmOptions", "vseTabFace(3)", "topic507"},
    {"frmOptions", "vseTabFace(4)", "topic508"},

    {"frmNewList", "", "new-mail-list"},
    {"frmRename", "", "rename-mail-list"},
    {"frmProps", "", "list-properties"},
    {"frmDBTool", "", "database-tool"},
    {"frmFilter", "", "filter-running"},

    {"frmSaveAS", "", "saving-messages"},
    {"frmAttach", "", "attachments"},
    {"frmSendOpts", "", "send-confirmation"},
    {"frmTestSend", "", "send-confirmation"},
    {"frmSend", "", "send-progress"},
    {"frmResume", "", "resume-broadcast"},
    {"frmRefused", "", "refused-addresses"},

    {"frmRemoveList", "", "import-remove-requests"},
    {"frmPopImport", "", "import-remove-requests"},
    {"frmRemoves", "", "process-remove-requests"},

    {"frmAbout", "", "about-box"},
});

}  // namespace

// The span views a constant array that lives as long as the program, so callers may keep it and
// need not copy the rows. Its length follows the table, so a new row needs no count changed. Rows
// come out in table order, which matters to whoever searches them: put a new page before the
// smaller parts of its window.
std::span<const HelpSection> HelpSections() { return kSections; }

}  // namespace kestrom::shell
