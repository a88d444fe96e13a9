/*
 * Builds the Filters page once, in its constructor: a group box holding an explanation above two
 * captioned lists side by side. The left list is for choosing, the right one just displays.
 * Nothing here fills the lists or reacts to them; they are public members for other code to use.
 * Qt's parent chain owns the widgets, so the arrays hold plain pointers.
 */
#include "shell/filters_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/window_helpers.h"
#include "shell/control_helpers.h"

namespace kestrom::shell {

FiltersPage::FiltersPage(QWidget* parent) : QWidget(parent) {
    setObjectName(Indexed(u"vsTabFace", 1));
    auto* layout = new QVBoxLayout(this);
    vseFltFrame[0] = new QGroupBox(this);
    vseFltFrame[0]->setObjectName(Indexed(u"vseFltFrame", 0));
    layout->addWidget(vseFltFrame[0]);
    auto* grid = new QGridLayout(vseFltFrame[0]);

    vseFltLbl[0] = new QLabel(
        QStringLiteral("Use this form to filter the contents of one or more Mail Lists into "
                       "another Mail List."),
        vseFltFrame[0]);
    vseFltLbl[0]->setObjectName(Indexed(u"vseFltLbl", 0));
    vseFltLbl[0]->setWordWrap(true);
    grid->addWidget(vseFltLbl[0], 0, 0, 1, 2);

    for (int i = 0; i < 2; ++i) {
        lstFilter[i] = new QListWidget(vseFltFrame[0]);
        lstFilter[i]->setObjectName(Indexed(u"lstFilter", i));
        // Sorted lists place new items by their text, so a row asked for on insertion is not kept.
        lstFilter[i]->setSortingEnabled(true);
        ShowWholeNames(*lstFilter[i]);
    }
    lstFilter[0]->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFilter[0]->setProperty("tag", QStringLiteral("Mail lists"));
    lstFilter[1]->setEnabled(false);
    QPalette face = lstFilter[1]->palette();
    // Takes the button colour as the list's background, so the disabled box blends into the form
    // instead of looking like a field to fill in.
    face.setColor(QPalette::Base, palette().color(QPalette::Button));
    lstFilter[1]->setPalette(face);
    grid->addWidget(Caption(QStringLiteral("Mail lists"), lstFilter[0], vseFltFrame[0]), 1, 0);
    grid->addWidget(lstFilter[0], 2, 0);
    grid->addWidget(Caption(QStringLiteral("Current lists"), lstFilter[1], vseFltFrame[0]), 1, 1);
    grid->addWidget(lstFilter[1], 2, 1);
}

}  // namespace kestrom::shell
