#pragma once

#include <QDialog>
#include <array>
#include <vector>

#include "mail/journal.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace kestrom {
class Ui;
}
namespace kestrom::database {
struct Databases;
}

namespace kestrom::mail {

// The broadcasts of the journal that did not end: for the one selected, how
// many the server accepted, refused for good or for now, how many are left
// and how many are in doubt, with the choice to send to those in doubt
// again. Resume accepts the dialog with that broadcast; Drop takes it out of
// the journal at once, after a question.
class frmResume : public QDialog {
    Q_OBJECT

public:
    frmResume(QWidget* owner, database::Databases& dbs, Ui& ui);

    // Fills the list from the journal; false when nothing is left to show
    // (a failure has been reported then).
    bool Form_Load();

    // After Resume: the broadcast and whether those in doubt go again.
    qint64 chosen() const { return chosen_; }
    bool inDoubtToo() const { return inDoubtToo_; }

private:
    void showSelected();
    const JournalEntry* selected() const;
    void cmdResume_Click(int Index);
    void resume();
    void drop();

    database::Databases& dbs_;
    Ui& ui_;
    std::vector<JournalEntry> entries_;
    QLabel* lblResume = nullptr;
    QTreeWidget* lvBroadcasts = nullptr;
    QLabel* lblCounts = nullptr;
    QCheckBox* chkInDoubt = nullptr;
    std::array<QPushButton*, 3> cmdResume{};
    qint64 chosen_ = 0;
    bool inDoubtToo_ = false;
};

}  // namespace kestrom::mail
