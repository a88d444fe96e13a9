#pragma once

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "database/engine.h"
#include "database/list_database.h"
#include "database/mail_list_table.h"
#include "export/export_run.h"
#include "export/export_wizard.h"
#include "tests/export/small_device.h"
#include "tests/support/controls.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_main_window.h"
#include "tests/support/fakes.h"
#include "tests/support/mail_lists.h"

namespace kestrom::exports::test {

using kestrom::test::Find;
using kestrom::test::Indexed;

// The addresses of a generated list: "name.1@example.com" and so on.
inline QStringList Numbered(const QString& name, int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i) {
        out << name.toLower() + u'.' + QString::number(i) + QStringLiteral("@example.com");
    }
    return out;
}

inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The file's lines without their CR LF; empty when the file does not end
// with one.
inline QList<QByteArray> Lines(const QByteArray& bytes) {
    if (!bytes.endsWith("\r\n")) return {};
    QList<QByteArray> lines = bytes.left(bytes.size() - 2).split('\r');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i].startsWith('\n')) return {};
        lines[i].remove(0, 1);
    }
    return lines;
}

// An LDIF file as python-ldap's parser reads it; empty when it refuses it.
inline QJsonArray ReadLdif(const QString& path) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(READ_LDIF), path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << "the LDIF parser refused " << path.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// While it lives, file permissions bind this thread as they bind a user:
// root checks them as nobody.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() : root_(::geteuid() == 0) {
        if (root_) ::setfsuid(65534);
    }
    ~AsOrdinaryUser() {
        if (root_) ::setfsuid(0);
    }

private:
    bool root_;
};

// Calls the action each time the widget paints, as it does when the wizard
// repaints what a run reports.
class OnPaint : public QObject {
public:
    OnPaint(QWidget* widget, std::function<void()> action) : action_(std::move(action)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && action_) action_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
};

// Real database files, a stand-in main window, the fakes, and a folder for
// the exported files that every user may enter.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther);
        dbs_ = std::make_unique<database::Databases>(folder_.path() + QStringLiteral("/app"));
        ASSERT_EQ(database::OpenDatabases(*dbs_), 0);
        link_ = std::make_unique<kestrom::test::FakeMainWindow>(*dbs_);
        out_ = folder_.path() + QStringLiteral("/out");
        ASSERT_TRUE(QDir().mkpath(out_));
    }
    void TearDown() override {
        link_.reset();
        database::CloseDatabases(*dbs_);
    }

    void makeList(const QString& name, const QStringList& addresses) {
        kestrom::test::MakeMailList(*dbs_->ListDb, name, addresses);
    }

    // A folder below the export folder that nobody may write to.
    QString readOnlyFolder() {
        const QString folder = out_ + QStringLiteral("/readonly");
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(
            folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        return folder;
    }
    // The one box shown since the fake was cleared: a warning after a beep.
    void expectOneWarning(const QString& text, const QString& title) {
        const auto boxes = fakes_.ui.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].title, title);
        EXPECT_EQ(boxes[0].icon, Icon::Exclamation);
        EXPECT_EQ(fakes_.ui.beeps(), 1);
    }

    // An export without a window, to its end.
    ExportOutcome runExport(const ExportRequest& request) {
        ExportRun run(*dbs_, fakes_.clock);
        ExportOutcome outcome;
        bool ended = false;
        QObject::connect(&run, &ExportRun::finished, [&](const ExportOutcome& o) {
            outcome = o;
            ended = true;
        });
        run.start(request);
        EXPECT_TRUE(kestrom::test::WaitUntil([&] { return ended; }));
        return outcome;
    }

    // Opens the wizard as the main window does; steps drive it.
    void runWizard(const std::function<void(QDialog&)>& steps) {
        bool shown = false;
        fakes_.ui.modals.push_back([&](QDialog& wizard) {
            shown = true;
            wizard.show();
            wizard.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&wizard));
            steps(wizard);
            return wizard.result();
        });
        ShowExportWizard(*dbs_, fakes_.ui, fakes_.clock, *link_);
        EXPECT_TRUE(shown);
    }

    static void click(QDialog& w, const QString& name) { kestrom::test::Click(w, name); }
    static void next(QDialog& w) { click(w, QStringLiteral("cmdWiz(1)")); }
    static void back(QDialog& w) { click(w, QStringLiteral("cmdWiz(0)")); }
    static int page(QDialog& w) {
        return Find<QStackedWidget>(w, QStringLiteral("vstExport"))->currentIndex();
    }
    static void type(QDialog& w, const QString& box, const QString& text) {
        QLineEdit* edit = Find<QLineEdit>(w, box);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static void selectLists(QDialog& w, const QStringList& names) {
        QListWidget* box = Find<QListWidget>(w, QStringLiteral("lstExport"));
        for (const QString& name : names) {
            const QList<QListWidgetItem*> items = box->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1) << name.toStdString();
            box->scrollToItem(items.front());
            QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              box->visualItemRect(items.front()).center());
        }
    }
    static QString label(QDialog& w, const QString& name) { return Find<QLabel>(w, name)->text(); }
    static QString nextCaption(QDialog& w) {
        return Find<QPushButton>(w, QStringLiteral("cmdWiz(1)"))->text();
    }
    // Next on the results page, and the export it starts to its end.
    static void runExport(QDialog& w) {
        ASSERT_EQ(page(w), 5);
        next(w);
        EXPECT_TRUE(kestrom::test::WaitUntil([&] { return nextCaption(w) == u"&Done"; }));
    }

    // From the format page: the format chosen, its file typed, the lists
    // selected (none: those chosen before stay), to the results page.
    static void fromFormat(QDialog& w, ExportFormat format, const QString& file,
                           const QStringList& lists = {}) {
        ASSERT_EQ(page(w), 1);
        click(w, Indexed("optExport", static_cast<int>(format)));
        next(w);
        type(
            w,
            format == ExportFormat::Ldif ? QStringLiteral("txtLdif") : QStringLiteral("txtExpFile"),
            file);
        next(w);
        selectLists(w, lists);
        next(w);
    }
    // From the results page back to the format page and on to another
    // export of the same lists.
    static void again(QDialog& w, ExportFormat format, const QString& file) {
        for (int i = 0; i < 3; ++i) back(w);
        fromFormat(w, format, file);
    }

    // A whole text export: file name typed, delimiter option clicked (with
    // the Other box's text when given), lists selected, run, Done.
    void exportText(const QString& file, int delimiter, const QStringList& lists,
                    const std::function<void(QDialog&)>& onDelimiterPage = {}) {
        runWizard([&](QDialog& w) {
            next(w);
            click(w, QStringLiteral("optExport(1)"));
            next(w);
            ASSERT_EQ(page(w), 2);
            type(w, QStringLiteral("txtExpFile"), file);
            click(w, Indexed("optDelim", delimiter));
            if (onDelimiterPage) onDelimiterPage(w);
            finish(w, lists);
        });
    }
    void exportLdif(const QString& file, const QStringList& lists) {
        runWizard([&](QDialog& w) {
            next(w);
            next(w);
            ASSERT_EQ(page(w), 3);
            type(w, QStringLiteral("txtLdif"), file);
            finish(w, lists);
        });
    }
    // From a file page: lists, ready, run, Done.
    static void finish(QDialog& w, const QStringList& lists) {
        next(w);
        ASSERT_EQ(page(w), 4);
        selectLists(w, lists);
        next(w);
        runExport(w);
        next(w);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }

    QTemporaryDir folder_;
    std::unique_ptr<database::Databases> dbs_;
    kestrom::test::FakePorts fakes_;
    std::unique_ptr<kestrom::test::FakeMainWindow> link_;
    QString out_;
};

}  // namespace kestrom::exports::test
