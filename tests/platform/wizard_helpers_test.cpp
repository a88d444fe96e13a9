/*
 * Builds a small form of named controls, applies a wizard stage or a button count to it, and reads
 * back captions, label texts and enabled states. The helpers are handed only the parent widget, so
 * the object names given to the controls are what ties them to the expectations. Each stage gets a
 * fresh form, so no row depends on the one before.
 */
#include "platform/wizard_helpers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "platform/window_helpers.h"

namespace kestrom {
namespace {

// A form with the three wizard buttons and the two status labels.
struct Form {
    Form() {
        for (int i = 0; i < 3; ++i) {
            buttons[i] = new QPushButton(QStringLiteral("b"), &widget);
            buttons[i]->setObjectName(Indexed(u"cmdWiz", i));
            // The middle button starts disabled and the outer two enabled, so a call that switches
            // the whole row either way leaves a visible change.
            buttons[i]->setEnabled(i != 1);
        }
        // The label indexes 5 and 6 are stored at 0 and 1 of the array.
        for (int i : {5, 6}) {
            labels[i - 5] = new QLabel(QStringLiteral("unchanged"), &widget);
            labels[i - 5]->setObjectName(Indexed(u"vseWizLabel", i));
        }
    }
    std::array<bool, 3> enabled() const {
        return {buttons[0]->isEnabled(), buttons[1]->isEnabled(), buttons[2]->isEnabled()};
    }
    // Owns the buttons and labels as their Qt parent, so the plain pointers below stay valid
    // exactly as long as the form and need no delete.
    QWidget widget;
    std::array<QPushButton*, 3> buttons{};
    std::array<QLabel*, 2> labels{};
};

// The initial texts "b" and "unchanged" show which controls a stage leaves alone. Stages 0 and 7
// change no text, yet 0 disables the three buttons and 7 enables them.
TEST(WizardHelpersTest, StagesSetCaptionTextAndButtons) {
    const QString done =
        QStringLiteral("Operation completed. Click on Done to return to the Kestrom main window.");
    const struct {
        int stage;
        const char* caption;
        QString label5, label6;
        std::array<bool, 3> enabled;
    } cases[] = {
        {-1, "&Done", QStringLiteral("unchanged"), done, {true, true, true}},
        {1,
         "&Next >",
         QStringLiteral("unchanged"),
         QStringLiteral("Kestrom is now ready to complete the Import operation. Please click on "
                        "Next to continue."),
         {true, false, true}},
        {2,
         "&Next >",
         QStringLiteral("Kestrom is now ready to complete the Mail List Export. Please click on "
                        "Next to continue."),
         QStringLiteral("unchanged"),
         {true, false, true}},
        {3, "&Done", done, QStringLiteral("unchanged"), {true, true, true}},
        {0, "b", QStringLiteral("unchanged"), QStringLiteral("unchanged"), {false, false, false}},
        {7, "b", QStringLiteral("unchanged"), QStringLiteral("unchanged"), {true, true, true}},
    };
    for (const auto& c : cases) {
        Form form;
        SetWizardStage(form.widget, c.stage);
        EXPECT_EQ(form.buttons[1]->text(), QString::fromLatin1(c.caption)) << c.stage;
        EXPECT_EQ(form.labels[0]->text(), c.label5) << c.stage;
        EXPECT_EQ(form.labels[1]->text(), c.label6) << c.stage;
        EXPECT_EQ(form.enabled(), c.enabled) << c.stage;
    }
}

// The count takes buttons from index 0: from {true, false, true}, disabling two gives {false,
// false, true}, the third being left as it was. A count of 5 goes past the three buttons that
// exist and still enables them.
TEST(WizardHelpersTest, ButtonsByCountAndMissingControlsPassedOver) {
    Form form;
    SetWizardButtons(form.widget, 2, false);
    EXPECT_EQ(form.enabled(), (std::array<bool, 3>{false, false, true}));
    SetWizardButtons(form.widget, 5, true);
    EXPECT_EQ(form.enabled(), (std::array<bool, 3>{true, true, true}));
    // This widget has no children, so each lookup by name finds nothing; the calls pass simply by
    // returning.
    QWidget bare;
    SetWizardStage(bare, -1);
    SetWizardButtons(bare, 3, false);
}

}  // namespace
}  // namespace kestrom
