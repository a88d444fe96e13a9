/*
 * Drives the export wizard the way a user does, page by page, and checks its captions, the boxes
 * it raises and the bytes it leaves on disk. The tests fill mail lists and hand runWizard a
 * callback that walks the open dialog: intro 0, format 1, text file 2 or LDIF file 3, lists 4, and
 * page 5, which starts the export and then shows its result. Boxes, file dialogs and the pointer
 * are recorded in fakes_.ui. That record grows until it is cleared, so a check for one warning
 * relies on a clear before the step that raises it.
 */
#include <QTranslator>

#include "tests/export/export_fixture.h"

namespace kestrom::exports::test {
namespace {

using kestrom::test::UiEvent;

// Page numbers are not the order of visiting: a text export goes 0, 1, 2, 4, 5 and an LDIF export
// 0, 1, 3, 4, 5. The whole walk uses one dialog, so each step starts from the page where the step
// before it ended.
TEST_F(ExportTest, ThePagesFollowTheFormatAndRefuseWhatIsMissing) {
    runWizard([&](QDialog& w) {
        QPushButton* backButton = Find<QPushButton>(w, QStringLiteral("cmdWiz(0)"));
        QPushButton* nextButton = Find<QPushButton>(w, QStringLiteral("cmdWiz(1)"));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Mail List Export Wizard"));
        EXPECT_EQ(page(w), 0);
        EXPECT_EQ(backButton->text(), QStringLiteral("< Back"));
        EXPECT_EQ(nextButton->text(), QStringLiteral("&Next >"));
        EXPECT_EQ(Find<QPushButton>(w, QStringLiteral("cmdWiz(2)"))->text(),
                  QStringLiteral("Cancel"));
        EXPECT_FALSE(backButton->isEnabled());
        EXPECT_TRUE(label(w, QStringLiteral("vseWizLabel(0)"))
                        .startsWith(QStringLiteral(
                            "This Wizard will help you to export email  addresses")));
        next(w);
        EXPECT_EQ(page(w), 1);
        EXPECT_TRUE(backButton->isEnabled());
        EXPECT_TRUE(Find<QRadioButton>(w, QStringLiteral("optExport(0)"))->isChecked());

        // What a refused Next leaves behind. box is the widget that must hold the focus
        // afterwards, or nullptr to skip that check.
        struct Refusal {
            const char* box;
            int page;
            const char* text;
            const char* title;
        };
        // Call this straight after the refused Next. It clears the record at the end, so the
        // following refusal can again be checked as a single warning.
        auto expectRefused = [&](const Refusal& r) {
            expectOneWarning(QString::fromLatin1(r.text), QString::fromLatin1(r.title));
            EXPECT_EQ(page(w), r.page);
            if (r.box != nullptr) {
                EXPECT_EQ(QApplication::focusWidget(),
                          Find<QWidget>(w, QString::fromLatin1(r.box)));
            }
            fakes_.ui.clear();
        };

        next(w);  // LDIF: its own file page
        EXPECT_EQ(page(w), 3);
        // Blanks alone count as no file name.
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
        EXPECT_TRUE(Find<QRadioButton>(w, QStringLiteral("optDelim(0)"))->isChecked());
        EXPECT_FALSE(Find<QLineEdit>(w, QStringLiteral("txtDelim"))->isEnabled());
        next(w);
        expectRefused({"txtExpFile", 2, "You must choose an Export File before proceeding.",
                       "Mail List Export Wizard"});
        type(w, QStringLiteral("txtExpFile"), QStringLiteral("list"));
        next(w);  // no Mail Lists at all
        // The file name is accepted now, but without any list the wizard stays on page 2 instead
        // of showing an empty page 4.
        expectRefused({nullptr, 2,
                       "There are no Mail Lists to export. Use the Mail\nList Import Wizard to "
                       "create Kestrom Mail Lists.",
                       "Mail List Export"});
        // A list named like the box itself is filled once and keeps its selection.
        makeList(QStringLiteral("lstExport"), {QStringLiteral("ann@example.com")});
        next(w);
        EXPECT_EQ(page(w), 4);
        next(w);
        expectRefused({"lstExport", 4, "You must select one or more Mail Lists before proceeding.",
                       "Mail List Export Wizard"});
        selectLists(w, {QStringLiteral("lstExport")});
        // Back from the lists leads to 2 and not 3, because the format is still text. Going there
        // and back must neither fill lstExport a second time nor drop its selected row.
        back(w);
        EXPECT_EQ(page(w), 2);
        next(w);
        EXPECT_EQ(Find<QListWidget>(w, QStringLiteral("lstExport"))->selectedItems().size(), 1);
        next(w);
        EXPECT_EQ(page(w), 5);
        EXPECT_EQ(label(w, QStringLiteral("vseWizLabel(5)")),
                  QStringLiteral("Kestrom is now ready to complete the Mail List Export. Please "
                                 "click on Next to continue."));
        runExport(w);
        EXPECT_EQ(nextButton->text(), QStringLiteral("&Done"));
        // The last page says where the addresses went.
        EXPECT_EQ(label(w, QStringLiteral("vseWizLabel(5)")),
                  QStringLiteral("The Mail List Export is complete: 1 address went into  \"") +
                      QDir::home().filePath(QStringLiteral("list.txt")) +
                      QStringLiteral("\". Click on Done to return to the Kestrom main window."));
        EXPECT_TRUE(backButton->isEnabled());
        // After a finished export Back leads to the lists and turns Done into Next again, so the
        // same wizard can export once more. The three steps that follow pass through 2 and 1 to 0.
        back(w);
        EXPECT_EQ(page(w), 4);
        EXPECT_EQ(nextButton->text(), QStringLiteral("&Next >"));
        back(w);
        back(w);
        back(w);
        EXPECT_EQ(page(w), 0);
        EXPECT_FALSE(backButton->isEnabled());
        // Cancel rejects the dialog even after a finished export, yet the file written earlier
        // stays, as the byte check below shows.
        click(w, QStringLiteral("cmdWiz(2)"));
        EXPECT_EQ(w.result(), QDialog::Rejected);
    });
    // The typed "list" gained .txt and landed in the home folder. The delimiter follows the last
    // address too, and a line end closes the export.
    EXPECT_EQ(FileBytes(QDir::homePath() + QStringLiteral("/list.txt")),
              QByteArray("ann@example.com\t\r\n"));
    EXPECT_EQ(fakes_.ui.lastPointer(&link_->window), Pointer::Default);
}

// A relative name goes to the folder last picked in the text page's dialog, or to home before any
// pick. The cases share one wizard and their order matters: "later" lands in Chosen because
// "Picked.Txt" was picked there just before.
TEST_F(ExportTest, TypedNamesKeepTheirCaseAndFollowTheDialogsLastFolder) {
    const QString home = QDir::homePath();
    const QString chosenFolder = out_ + QStringLiteral("/Chosen");
    const QString absolute = out_ + QStringLiteral("/abs");
    for (const QString& folder : {chosenFolder, absolute, home + QStringLiteral("/sub")})
        ASSERT_TRUE(QDir().mkpath(folder));
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.com")});
    // fill sets the file name on page 2; textFile is the full path where the export must then
    // appear.
    struct Case {
        std::function<void(QDialog&)> fill;
        QString textFile;
    };
    // Each name is written to; the file shows where it went.
    auto exportsTo = [&](QDialog& w, const QString& file) {
        // Starts on page 2 and ends there again, so the cases can run one after another. A failed
        // ASSERT leaves this lambda but not the test, which is why the loop below checks the page
        // again.
        next(w);
        ASSERT_EQ(page(w), 4);
        // The wizard keeps its selection between exports, so later cases find Friends still
        // selected.
        if (Find<QListWidget>(w, QStringLiteral("lstExport"))->selectedItems().isEmpty())
            selectLists(w, {QStringLiteral("Friends")});
        next(w);
        runExport(w);
        // Text exports append, so finding a single line also shows that no earlier case wrote to
        // this file.
        EXPECT_EQ(FileBytes(file), QByteArray("ann@example.com\t\r\n")) << file.toStdString();
        back(w);
        back(w);
    };
    runWizard([&](QDialog& w) {
        next(w);
        click(w, QStringLiteral("optExport(1)"));
        next(w);
        // An extension already there keeps its case, as in List.TXT, and a name without one gets
        // .txt. Blanks around a name are dropped, so " sub/Names " ends as sub/Names.txt under
        // home.
        const Case cases[] = {
            {[](QDialog& f) { type(f, QStringLiteral("txtExpFile"), QStringLiteral("List.TXT")); },
             home + QStringLiteral("/List.TXT")},
            {[](QDialog& f) {
                 type(f, QStringLiteral("txtExpFile"), QStringLiteral(" sub/Names "));
             },
             home + QStringLiteral("/sub/Names.txt")},
            {[&](QDialog& f) {
                 // The fake dialog answers with the queued name, so the name has to be queued
                 // before the click.
                 fakes_.ui.fileNames.push_back(chosenFolder + QStringLiteral("/Picked.Txt"));
                 click(f, QStringLiteral("cmdExpFile"));
                 EXPECT_EQ(Find<QLineEdit>(f, QStringLiteral("txtExpFile"))->text(),
                           chosenFolder + QStringLiteral("/Picked.Txt"));
             },
             chosenFolder + QStringLiteral("/Picked.Txt")},
            {[](QDialog& f) { type(f, QStringLiteral("txtExpFile"), QStringLiteral("later")); },
             chosenFolder + QStringLiteral("/later.txt")},
            {[&](QDialog& f) {
                 type(f, QStringLiteral("txtExpFile"), absolute + QStringLiteral("/Path"));
             },
             absolute + QStringLiteral("/Path.txt")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.textFile.toStdString());
            ASSERT_EQ(page(w), 2);
            c.fill(w);
            exportsTo(w, c.textFile);
        }
        // The dialog opens at home first, then where the last choice was made.
        fakes_.ui.fileNames.push_back(QString());  // cancelled: nothing changes
        click(w, QStringLiteral("cmdExpFile"));
        // The box still shows the path as typed, without .txt: the extension is added for the
        // export and not written back to the box.
        EXPECT_EQ(Find<QLineEdit>(w, QStringLiteral("txtExpFile"))->text(),
                  absolute + QStringLiteral("/Path"));
        back(w);
        click(w, QStringLiteral("optExport(0)"));
        next(w);
        ASSERT_EQ(page(w), 3);
        click(w, QStringLiteral("cmdLdif"));
        type(w, QStringLiteral("txtLdif"), QStringLiteral("Out"));
        next(w);
        next(w);
        runExport(w);
    });
    // One person, plus the group entry that ends an LDIF export.
    EXPECT_EQ(ReadLdif(home + QStringLiteral("/Out.ldif")).size(), 2);
    std::vector<UiEvent> dialogs;
    // The dialogs come in the order of the clicks: the pick, the cancelled one, then the LDIF one.
    // Nothing clears the record in this test, so all of them are still in it.
    for (const UiEvent& e : fakes_.ui.events) {
        if (e.kind == UiEvent::Kind::SaveFile) dialogs.push_back(e);
    }
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].text, QStringLiteral("Export File"));
    EXPECT_EQ(dialogs[0].folder, home);
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("Text File (*.txt);;All Files (*)"));
    // Chosen and not abs: typing an absolute path, as the last case did, does not move the
    // dialog's folder.
    EXPECT_EQ(dialogs[1].folder, chosenFolder);
    // The LDIF page has a folder of its own. The pick on the text page did not move it, so "Out"
    // went to home as well.
    EXPECT_EQ(dialogs[2].folder, home);
    EXPECT_EQ(dialogs[2].filter, QStringLiteral("LDIF File (*.ldif);;All Files (*)"));
}

// Both the counters on the page and the place in the row must start from zero for a second export
// in the same wizard, whichever format came first.
TEST_F(ExportTest, EachExportOfOneWizardCountsAfresh) {
    makeList(QStringLiteral("Ten"), Numbered(QStringLiteral("Ten"), 10));
    struct Case {
        const char* name;
        ExportFormat first;
    };
    const Case cases[] = {{"text, then text again", ExportFormat::Text},
                          {"LDIF, then text", ExportFormat::Ldif}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stem = out_ + QStringLiteral("/again") + QString::number(++n);
        const QString text = stem + QStringLiteral(".txt");
        runWizard([&](QDialog& w) {
            next(w);
            // Sets the delimiter, counted as a comma below, while the text page is within reach,
            // then returns to the format page where fromFormat begins. The choice has to last
            // until the text export, even when LDIF runs first.
            click(w, QStringLiteral("optExport(1)"));
            next(w);
            click(w, QStringLiteral("optDelim(1)"));
            back(w);
            // LDIF gets the bare stem, so it writes beside the text file and the line count below
            // sees text exports alone.
            fromFormat(w, c.first, c.first == ExportFormat::Ldif ? stem : text,
                       {QStringLiteral("Ten")});
            runExport(w);
            // The first pass reads the counters of the first export and then runs a text export.
            // The second pass must read 10 again and not 20.
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(label(w, QStringLiteral("lblResults(1)")), QStringLiteral(" 10"));
                EXPECT_EQ(label(w, QStringLiteral("lblResults(3)")), QStringLiteral(" 10"));
                if (i == 0) {
                    again(w, ExportFormat::Text, text);
                    runExport(w);
                }
            }
        });
        QList<QByteArray> lines = Lines(FileBytes(text));
        // A line of ten for each text export: the count starts again each time.
        ASSERT_EQ(lines.size(), c.first == ExportFormat::Text ? 2 : 1);
        // Ten addresses give ten commas because the last one is followed by a comma too. A row
        // count carried over would break the second export's line early and upset the number of
        // lines.
        for (const QByteArray& line : lines) EXPECT_EQ(line.count(','), 10);
    }
}

// Cancel, Escape and the close box stop a running export once its first
// list is done; the file keeps that list, a whole file of its kind.
TEST_F(ExportTest, AnExportCanBeCancelledAndThePageSaysWhatStays) {
    makeList(QStringLiteral("First"), Numbered(QStringLiteral("First"), 30));
    makeList(QStringLiteral("Second"), Numbered(QStringLiteral("Second"), 20));
    struct Case {
        const char* name;
        ExportFormat format;
        std::function<void(QDialog&)> cancel;
    };
    const Case cases[] = {
        {"Cancel, text", ExportFormat::Text,
         [](QDialog& w) { click(w, QStringLiteral("cmdWiz(2)")); }},
        {"Escape, LDIF", ExportFormat::Ldif,
         [](QDialog& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"the close box, text", ExportFormat::Text, [](QDialog& w) { w.close(); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool ldif = c.format == ExportFormat::Ldif;
        // The LDIF name is typed without an extension and the export adds it, so the name to look
        // for on disk differs from the typed one.
        const QString typed = out_ + QStringLiteral("/cancelled") + QString::number(++n) +
                              (ldif ? QString() : QStringLiteral(".txt"));
        const QString written = ldif ? typed + QStringLiteral(".ldif") : typed;
        fakes_.ui.clear();
        QString result, toExport, total;
        runWizard([&](QDialog& w) {
            next(w);
            fromFormat(w, c.format, typed, {QStringLiteral("First"), QStringLiteral("Second")});
            bool cancelled = false;
            // The hook runs when the label is painted, which puts the cancel inside the running
            // export, just as the page names the second list. The label can be painted again with
            // the same text, so cancelled keeps the action to one go.
            OnPaint atSecond(Find<QLabel>(w, QStringLiteral("lblResults(5)")), [&] {
                if (cancelled || label(w, QStringLiteral("lblResults(5)")) != u"\"Second\"") return;
                cancelled = true;
                c.cancel(w);
            });
            runExport(w);
            EXPECT_TRUE(cancelled);
            // While an export runs, even Escape and the close box end the export and not the
            // wizard. The page stays to show the result, and the next click accepts the dialog.
            EXPECT_TRUE(w.isVisible());
            result = label(w, QStringLiteral("vseWizLabel(5)"));
            toExport = label(w, QStringLiteral("lblResults(1)"));
            total = label(w, QStringLiteral("lblResults(3)"));
            next(w);
            EXPECT_EQ(w.result(), QDialog::Accepted);
        });
        EXPECT_EQ(result, QStringLiteral("The Mail List Export was cancelled: 30 addresses went "
                                         "into  \"") +
                              written +
                              QStringLiteral("\". Click on Done to return to the Kestrom main "
                                             "window."));
        // Both lists count as to be exported, 30 + 20, although nothing of the second one was
        // written.
        EXPECT_EQ(toExport, QStringLiteral(" 50"));
        EXPECT_EQ(total, QStringLiteral(" 30"));
        EXPECT_TRUE(fakes_.ui.boxes().empty());
        const QByteArray bytes = FileBytes(written);
        if (ldif) {
            const QJsonArray records = ReadLdif(written);
            // Thirty people and the group. The group is written even after a cancel, and it names
            // just the thirty who are in the file.
            ASSERT_EQ(records.size(), 31);
            EXPECT_EQ(records[30].toObject()[QStringLiteral("members")].toArray().size(), 30);
        } else {
            // The first row holds 11 addresses and later ones ten, so 30 addresses make rows of
            // 11, 10 and 9.
            EXPECT_EQ(Lines(bytes).size(), 3);
            EXPECT_EQ(bytes.count('\t'), 30);
        }
        EXPECT_TRUE(bytes.contains("first.30@example.com"));
        EXPECT_FALSE(bytes.contains("second."));
    }
}

// A device that fills part-way: the box says so, and the page that the
// export failed and how many whole addresses reached the file.
TEST_F(ExportTest, AFullDeviceEndsTheExportWithWhatReachedTheFile) {
    // A thousand addresses come to about 21,000 bytes as text and to far more as LDIF, so both
    // formats overrun the 16,384 bytes of this device.
    SmallDevice device(out_ + QStringLiteral("/small"), 16 * 1024);
    if (device.ranInChild()) return;
    const QStringList addresses = Numbered(QStringLiteral("Many"), 1000);
    makeList(QStringLiteral("Many"), addresses);
    // The text as it would be with room enough. The break follows index 10, 20 and so on, which
    // puts 11 addresses in the first row. The closing line end is left out, as a file cut short
    // need only match the beginning.
    QByteArray wholeText;
    for (int i = 0; i < addresses.size(); ++i) {
        wholeText += addresses[i].toUtf8() + '\t';
        if (i > 0 && i % 10 == 0) wholeText += "\r\n";
    }
    struct Case {
        const char* name;
        ExportFormat format;
        QString file;
        QByteArray entryEnd;  // what ends each whole address in the file
    };
    const Case cases[] = {
        {"text", ExportFormat::Text, device.folder() + QStringLiteral("/full.txt"), "\t"},
        {"LDIF", ExportFormat::Ldif, device.folder() + QStringLiteral("/full.ldif"), "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes_.ui.clear();
        QString result, total;
        runWizard([&](QDialog& w) {
            next(w);
            fromFormat(w, c.format, c.file, {QStringLiteral("Many")});
            {
                // The braces end the limit as soon as the export is over, before the labels are
                // read.
                const auto limit = device.limitWrites();
                runExport(w);
            }
            result = label(w, QStringLiteral("vseWizLabel(5)"));
            total = label(w, QStringLiteral("lblResults(3)"));
        });
        expectOneWarning(QStringLiteral("Error 61: Disk full (") + device.fullText() +
                             QStringLiteral("). The export stopped part-way: what was written "
                                            "before the failure stays in  \"") +
                             c.file + QStringLiteral("\"."),
                         QStringLiteral("SetTextImport()"));
        const QByteArray written = FileBytes(c.file);
        // The device is filled to its last byte, so the file may end in the middle of an address.
        EXPECT_EQ(written.size(), 16 * 1024);
        if (c.format == ExportFormat::Text) {
            EXPECT_TRUE(wholeText.startsWith(written));
        }
        // An address cut short lacks its ending and is not counted. An LDIF person takes about 180
        // bytes, so some ninety fit, and the blank line after each one is what gets counted.
        const qsizetype whole = written.count(c.entryEnd);
        EXPECT_GT(whole, 0);
        EXPECT_EQ(total, u' ' + QString::number(whole));
        EXPECT_EQ(result, QStringLiteral("The Mail List Export failed: ") + QString::number(whole) +
                              QStringLiteral(" addresses reached  \"") + c.file +
                              QStringLiteral("\". Click on Done to return to the Kestrom main "
                                             "window."));
        // The file has used up the device; without this the LDIF case would find no room.
        QFile::remove(c.file);
    }
}

// In another language the last page's button reads otherwise; Done still
// ends the wizard instead of exporting again.
TEST_F(ExportTest, DoneEndsTheWizardInAnotherLanguage) {
    QTranslator pseudo;
    ASSERT_TRUE(pseudo.load(QStringLiteral(KESTROM_PSEUDO_TRANSLATION)));
    // Installed before the wizard opens, so that its captions are built in the other language.
    QCoreApplication::installTranslator(&pseudo);
    makeList(QStringLiteral("Ten"), Numbered(QStringLiteral("Ten"), 10));
    const QString file = out_ + QStringLiteral("/translated");
    runWizard([&](QDialog& w) {
        // LDIF is chosen from the start, so two steps lead to its file page.
        next(w);
        next(w);
        type(w, QStringLiteral("txtLdif"), file);
        next(w);
        selectLists(w, {QStringLiteral("Ten")});
        next(w);
        next(w);
        // The export goes on after the click that starts it, so the test waits for the translated
        // Done caption before it clicks again.
        EXPECT_TRUE(kestrom::test::WaitUntil(
            [&] { return nextCaption(w).startsWith(QStringLiteral("[&Done ")); }));
        next(w);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        // If Done did not close the wizard, this does, so the test fails on the check above and
        // still gets to remove the translator.
        if (w.isVisible()) w.reject();
    });
    QCoreApplication::removeTranslator(&pseudo);
}

}  // namespace
}  // namespace kestrom::exports::test
