#include "tests/export/export_fixture.h"

namespace kestrom::exports::test {
namespace {

using kestrom::test::UiEvent;

TEST_F(ExportTest, ThePagesFollowTheFormatAndRefuseWhatIsMissing) {
    runWizard([&](frmExport& w) {
        QPushButton* backButton = control<QPushButton>(w, QStringLiteral("cmdWiz(0)"));
        QPushButton* nextButton = control<QPushButton>(w, QStringLiteral("cmdWiz(1)"));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Mail List Export Wizard"));
        EXPECT_EQ(page(w), 0);
        EXPECT_EQ(backButton->text(), QStringLiteral("< Back"));
        EXPECT_EQ(nextButton->text(), QStringLiteral("Next >"));
        EXPECT_EQ(control<QPushButton>(w, QStringLiteral("cmdWiz(2)"))->text(),
                  QStringLiteral("Cancel"));
        EXPECT_FALSE(backButton->isEnabled());
        EXPECT_TRUE(label(w, QStringLiteral("vseWizLabel(0)"))
                        .startsWith(QStringLiteral(
                            "This Wizard will help you to export email  addresses")));
        next(w);
        EXPECT_EQ(page(w), 1);
        EXPECT_TRUE(backButton->isEnabled());
        EXPECT_TRUE(control<QRadioButton>(w, QStringLiteral("optExport(0)"))->isChecked());

        struct Refusal {
            const char* box;
            int page;
            const char* text;
            const char* title;
        };
        auto expectRefused = [&](const Refusal& r) {
            expectOneWarning(QString::fromLatin1(r.text), QString::fromLatin1(r.title));
            EXPECT_EQ(page(w), r.page);
            if (r.box != nullptr) {
                EXPECT_EQ(QApplication::focusWidget(),
                          control<QWidget>(w, QString::fromLatin1(r.box)));
            }
            fakes_.ui.clear();
        };

        next(w);  // LDIF: its own file page
        EXPECT_EQ(page(w), 3);
        type(w, QStringLiteral("txtLdif"), QStringLiteral("   "));
        fakes_.ui.clear();
        next(w);
        expectRefused({"txtLdif", 3, "You must choose an Export File before proceeding.",
                       "Mail List Export Wizard"});
        back(w);
        EXPECT_EQ(page(w), 1);
        click(w, QStringLiteral("optExport(1)"));
        next(w);  // text: the delimiter page, Tab as chosen
        EXPECT_EQ(page(w), 2);
        EXPECT_EQ(w.Delimiter, QStringLiteral("\t"));
        EXPECT_FALSE(w.txtDelim->isEnabled());
        next(w);
        expectRefused({"txtExpFile", 2, "You must choose an Export File before proceeding.",
                       "Mail List Export Wizard"});
        type(w, QStringLiteral("txtExpFile"), QStringLiteral("list"));
        next(w);  // no Mail Lists at all
        expectRefused({nullptr, 2,
                       "There are no Mail Lists to export. Use the Mail\nList Import Wizard to "
                       "create Kestrom Mail Lists.",
                       "Mail List Export"});
        // A list named like the box itself is filled once and keeps its selection.
        makeList(QStringLiteral("lstExport"), {QStringLiteral("ann@example.com")});
        next(w);
        EXPECT_EQ(page(w), 4);
        EXPECT_EQ(w.TextFile, QDir::homePath() + QStringLiteral("/list.txt"));
        next(w);
        expectRefused({"lstExport", 4, "You must select one or more Mail Lists before proceeding.",
                       "Mail List Export Wizard"});
        selectLists(w, {QStringLiteral("lstExport")});
        back(w);
        EXPECT_EQ(page(w), 2);
        next(w);
        EXPECT_EQ(w.lstExport->selectedItems().size(), 1);
        next(w);
        EXPECT_EQ(page(w), 5);
        EXPECT_EQ(label(w, QStringLiteral("vseWizLabel(5)")),
                  QStringLiteral("Kestrom is now ready to complete the Mail List Export. Please "
                                 "click on Next to continue."));
        next(w);
        EXPECT_EQ(nextButton->text(), QStringLiteral("&Done"));
        EXPECT_EQ(label(w, QStringLiteral("vseWizLabel(5)")),
                  QStringLiteral("Operation completed. Click on Done to return to the Kestrom "
                                 "main window."));
        EXPECT_TRUE(backButton->isEnabled());
        back(w);
        EXPECT_EQ(page(w), 4);
        EXPECT_EQ(nextButton->text(), QStringLiteral("&Next >"));
        back(w);
        back(w);
        back(w);
        EXPECT_EQ(page(w), 0);
        EXPECT_FALSE(backButton->isEnabled());
        click(w, QStringLiteral("cmdWiz(2)"));
        EXPECT_EQ(w.result(), QDialog::Rejected);
    });
    EXPECT_EQ(FileBytes(QDir::homePath() + QStringLiteral("/list.txt")),
              QByteArray("ann@example.com\t\r\n"));
    EXPECT_EQ(fakes_.ui.lastPointer(&link_->window), Pointer::Default);
}

TEST_F(ExportTest, TypedNamesKeepTheirCaseAndFollowTheDialogsLastFolder) {
    const QString chosenFolder = out_ + QStringLiteral("/Chosen");
    struct Case {
        std::function<void(frmExport&)> fill;
        QString textFile;
    };
    runWizard([&](frmExport& w) {
        next(w);
        click(w, QStringLiteral("optExport(1)"));
        next(w);
        const Case cases[] = {
            {[](frmExport& f) {
                 type(f, QStringLiteral("txtExpFile"), QStringLiteral("List.TXT"));
             },
             QDir::homePath() + QStringLiteral("/List.TXT")},
            {[](frmExport& f) {
                 type(f, QStringLiteral("txtExpFile"), QStringLiteral(" sub/Names "));
             },
             QDir::homePath() + QStringLiteral("/sub/Names.txt")},
            {[&](frmExport& f) {
                 fakes_.ui.fileNames.push_back(chosenFolder + QStringLiteral("/Picked.Txt"));
                 click(f, QStringLiteral("cmdExpFile"));
                 EXPECT_EQ(f.txtExpFile->text(), chosenFolder + QStringLiteral("/Picked.Txt"));
             },
             chosenFolder + QStringLiteral("/Picked.Txt")},
            {[](frmExport& f) { type(f, QStringLiteral("txtExpFile"), QStringLiteral("later")); },
             chosenFolder + QStringLiteral("/later.txt")},
            {[](frmExport& f) {
                 type(f, QStringLiteral("txtExpFile"), QStringLiteral("/abs/Path"));
             },
             QStringLiteral("/abs/Path.txt")},
        };
        makeList(QStringLiteral("Friends"), {});
        for (const Case& c : cases) {
            c.fill(w);
            next(w);
            ASSERT_EQ(page(w), 4);
            EXPECT_EQ(w.TextFile, c.textFile);
            back(w);
        }
        // The dialog opens at home first, then where the last choice was made.
        fakes_.ui.fileNames.push_back(QString());  // cancelled: nothing changes
        click(w, QStringLiteral("cmdExpFile"));
        EXPECT_EQ(w.txtExpFile->text(), QStringLiteral("/abs/Path"));
        back(w);
        click(w, QStringLiteral("optExport(0)"));
        next(w);
        ASSERT_EQ(page(w), 3);
        click(w, QStringLiteral("cmdLdif"));
        type(w, QStringLiteral("txtLdif"), QStringLiteral("Out"));
        next(w);
        EXPECT_EQ(w.LdifFile, QDir::homePath() + QStringLiteral("/Out"));
    });
    std::vector<UiEvent> dialogs;
    for (const UiEvent& e : fakes_.ui.events) {
        if (e.kind == UiEvent::Kind::SaveFile) dialogs.push_back(e);
    }
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].text, QStringLiteral("Export File"));
    EXPECT_EQ(dialogs[0].folder, QDir::homePath());
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("Text File (*.txt);;All Files (*)"));
    EXPECT_EQ(dialogs[1].folder, chosenFolder);
    EXPECT_EQ(dialogs[2].folder, QDir::homePath());
    EXPECT_EQ(dialogs[2].filter, QStringLiteral("LDIF File (*.ldif);;All Files (*)"));
}

TEST_F(ExportTest, TheResultsCountRunsOnOverTheExportsOfOneWizard) {
    makeList(QStringLiteral("Ten"), Numbered(QStringLiteral("Ten"), 10));
    const QString file = out_ + QStringLiteral("/again.txt");
    runWizard([&](frmExport& w) {
        next(w);
        click(w, QStringLiteral("optExport(1)"));
        next(w);
        type(w, QStringLiteral("txtExpFile"), file);
        click(w, QStringLiteral("optDelim(1)"));
        next(w);
        selectLists(w, {QStringLiteral("Ten")});
        next(w);
        next(w);
        EXPECT_EQ(label(w, QStringLiteral("lblResults(1)")), QStringLiteral(" 10"));
        EXPECT_EQ(label(w, QStringLiteral("lblResults(3)")), QStringLiteral(" 10"));
        back(w);
        next(w);
        next(w);  // the same export again, its count going on from 10
        EXPECT_EQ(label(w, QStringLiteral("lblResults(1)")), QStringLiteral(" 20"));
        EXPECT_EQ(label(w, QStringLiteral("lblResults(3)")), QStringLiteral(" 20"));
    });
    const QList<QByteArray> lines = Lines(FileBytes(file));
    ASSERT_EQ(lines.size(), 3);
    // The second export's count starts at 10: its first address ends a line.
    EXPECT_EQ(lines[0].count(','), 10);
    EXPECT_EQ(lines[1].count(','), 1);
    EXPECT_EQ(lines[2].count(','), 9);
}

}  // namespace
}  // namespace kestrom::exports::test
