#include "platform/qt_ui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <functional>

namespace kestrom::test {
namespace {

QTextBrowser* HelpWindow() {
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == u"helpViewer") return qobject_cast<QTextBrowser*>(w);
    }
    return nullptr;
}

// A help file of a contents section and the sections given.
QString WriteHelp(const QTemporaryDir& folder, const QByteArray& sections) {
    const QString path = folder.filePath(QStringLiteral("help.html"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><a name=\"contents\"></a><h1>Contents</h1>" + sections +
               "</body></html>");
    return path;
}

// Help asked for from a modal dialog takes the user's input and comes to
// the front, while the dialog stays open; it stays when the dialog closes.
TEST(QtHelpViewer, HelpFromAModalDialogCanBeUsed) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QByteArray lines;
    for (int i = 0; i < 200; ++i) lines += "<p>A line of help.</p>";
    QtHelpViewer viewer(WriteHelp(folder, lines + "<a name=\"topic504\"></a><h1>Servers</h1>"));
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);

    ASSERT_TRUE(viewer.showContents());
    QTextBrowser* help = HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(help));
    // A key through the window system, as the user's keys come: Space
    // scrolls the page.
    help->verticalScrollBar()->setValue(0);
    QTest::keyClick(help->windowHandle(), Qt::Key_Space);
    EXPECT_GT(help->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(dialog.isVisible());

    dialog.hide();
    QApplication::processEvents();
    ASSERT_EQ(HelpWindow(), help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->parentWidget(), nullptr);
}

// A section opens by its anchor name; Escape and Ctrl+W close the window.
TEST(QtHelpViewer, ASectionOpensByNameAndTheKeysOfClosingCloseIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QtHelpViewer viewer(WriteHelp(folder, "<a name=\"export-wizard\"></a><h1>Export</h1>"));
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(key.toString().toStdString());
        ASSERT_TRUE(viewer.showSection(QStringLiteral("export-wizard")));
        QTextBrowser* help = HelpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->source().fragment(), QStringLiteral("export-wizard"));
        ASSERT_TRUE(QTest::qWaitForWindowActive(help));
        QTest::keySequence(help->windowHandle(), key);
        EXPECT_FALSE(help->isVisible());
    }
}

// Shows the text in a box of the real port; look gets the box and its text
// label once it is on screen, and the box is then closed. False when it was
// never looked at.
bool LookAtBox(const QString& text, const std::function<void(QMessageBox&, QLabel&)>& look) {
    QtUi ui;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        look(*box, *label);
        looked = true;
        box->done(0);
    });
    ui.messageBox(text, QStringLiteral("Kestrom"), Icon::Question, Buttons::YesNo, Answer::Yes);
    return looked;
}

// A box shows its lines as they were written: no line is wrapped, so no
// word is left alone on a line of its own, in any size of the desktop's font.
TEST(QtUi, MessageBoxesKeepTheirLinesWhole) {
    const QString text = QStringLiteral(
        "In order to use Kestrom, you will need to provide certain information,\n"
        "such as Internet Mail and News server names. Do you wish to set these\n"
        "options now?");
    const QFont desktop = QApplication::font();
    for (const qreal points : {8.0, 9.0, 10.0, 11.0, 12.0}) {
        QFont font = desktop;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        EXPECT_TRUE(LookAtBox(text, [&](QMessageBox&, QLabel& label) {
            for (const QString& line : text.split(u'\n')) {
                EXPECT_LE(label.fontMetrics().horizontalAdvance(line), label.contentsRect().width())
                    << points << " " << line.toStdString();
            }
            // As tall as the text laid out without any limit to its width.
            if (label.wordWrap()) {
                EXPECT_EQ(label.heightForWidth(label.width()),
                          label.heightForWidth(QWIDGETSIZE_MAX))
                    << points;
            }
        })) << points;
    }
    QApplication::setFont(desktop);
}

// A line too long for the screen wraps, but at a good part of the screen's
// width rather than at Qt's narrow choice.
TEST(QtUi, AMessageBoxTooWideForTheScreenStillUsesItsRoom) {
    EXPECT_TRUE(
        LookAtBox(QStringLiteral("word ").repeated(400), [](QMessageBox& box, QLabel& label) {
            const int screen = box.screen()->availableGeometry().width();
            EXPECT_GT(label.width(), screen / 2);
            EXPECT_LE(box.frameGeometry().width(), screen);
        }));
}

}  // namespace
}  // namespace kestrom::test
