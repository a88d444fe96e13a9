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

namespace kestrom::test {
namespace {

QTextBrowser* HelpWindow() {
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == u"helpViewer") return qobject_cast<QTextBrowser*>(w);
    }
    return nullptr;
}

// Help asked for from a modal dialog takes the user's input and comes to
// the front, while the dialog stays open; it stays when the dialog closes.
TEST(QtHelpViewer, HelpFromAModalDialogCanBeUsed) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("help.html"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><a name=\"contents\"></a><h1>Contents</h1>");
    for (int i = 0; i < 200; ++i) file.write("<p>A line of help.</p>");
    file.write("<a name=\"topic504\"></a><h1>Servers</h1></body></html>");
    file.close();

    QtHelpViewer viewer(path);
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

// A box shows its lines as they were written: no line is wrapped, so no
// word is left alone on a line of its own.
TEST(QtUi, MessageBoxesKeepTheirLinesWhole) {
    const QString text = QStringLiteral(
        "In order to use Kestrom, you will need to provide certain information,\n"
        "such as Internet Mail and News server names. Do you wish to set these\n"
        "options now?");
    QtUi ui;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        for (const QString& line : text.split(u'\n')) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width())
                << line.toStdString();
        }
        looked = true;
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(
        ui.messageBox(text, QStringLiteral("Kestrom"), Icon::Question, Buttons::YesNo, Answer::Yes),
        Answer::No);
    EXPECT_TRUE(looked);
}

}  // namespace
}  // namespace kestrom::test
