#pragma once

#include <array>
#include <memory>

namespace kestrom::import {

class frmImport;

// The import types, by their option buttons on the wizard's second page.
enum ImportType : int {
    kInternetNews = 0,
    kExternalDataSource = 1,
    kDirectoryServer = 2,
    kSubscriptions = 3,
    kTextFile = 4,
};
inline constexpr int kImportTypes = 5;

// One kind of import behind the wizard's pages. The wizard owns the pages,
// the navigation, its own checks and preparations and the target list; it
// calls its source at the points below and the source reaches back through
// the form's public controls and state. A hook that throws a KestromError
// hands the error to the wizard's handler of the moment, which reports it
// by its number.
class ImportSource {
public:
    virtual ~ImportSource() = default;

    // Once, when the wizard's pages are built: the source connects the
    // controls of its own pages and keeps the form.
    virtual void Attach(frmImport& form) { (void)form; }

    // A page is left while the source's import type is chosen, after the
    // wizard's own checks passed; false keeps the old page without a
    // message (the source has said what it had to).
    virtual bool LeavePage(int oldPage, int newPage) {
        (void)oldPage;
        (void)newPage;
        return true;
    }
    // One of the source's own pages (3: news groups; 10, 6, 7: data
    // sources, tables, fields) is entered. Pages 3, 6 and 10 are prepared
    // until a preparation succeeds (page 6 again after another data source
    // is chosen); page 7 on every entry. False refuses the page without a
    // message.
    virtual bool PreparePage(int page) {
        (void)page;
        return true;
    }

    // The results page was entered and the target list is open: a news
    // harvest or a subscription download starts here; the other imports
    // wait for Next.
    virtual void StartResults() {}
    // Next on the results page before the import has run.
    virtual void Run() {}
    // A tick of tmrNet. The wizard's own connection time-out by default.
    virtual void NetTimer();
    // While true the wizard's Switch handler does nothing (a news
    // conversation is under way).
    virtual bool Busy() const { return false; }
    // "&Advanced" on the fields page.
    virtual void AdvancedOptions() {}

    // The wizard closes: whatever runs stops without a message, and what
    // the source holds open is closed. True when an import was under way.
    virtual bool Unload() { return false; }

protected:
    frmImport* form() const { return form_; }

private:
    friend class frmImport;
    frmImport* form_ = nullptr;
};

// The sources by import type; an empty slot leaves its option disabled.
using ImportSources = std::array<std::unique_ptr<ImportSource>, kImportTypes>;

}  // namespace kestrom::import
