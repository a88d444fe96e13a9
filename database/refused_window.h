#pragma once

#include <QDialog>
#include <QStringList>
#include <array>

#include "platform/ports.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kestrom {
class MainWindowLink;
}

namespace kestrom::database {

struct Databases;

// The List Manager's "Refused addresses": the addresses a server refused
// for good, with its reply and the day. Each command acts at once on the
// selected addresses (all of them when the window opens): delete them from
// every Mail List, store them as remove requests, or clear them so that
// broadcasts send to them again.
class frmRefused : public QDialog {
    Q_OBJECT

public:
    frmRefused(Databases& dbs, Ports ports, MainWindowLink& main);

    // Fills the list; false after a failure has been reported.
    bool Form_Load();

private:
    QStringList selectedAddresses() const;
    void showSelection();
    void cmdRefused_Click(int Index);
    void removeFromLists();
    void storeAsRemoveRequests();
    void clearRefused();
    // Says how the command went, or reports its failure.
    void done(int status, const QString& text, const QString& title);

    Databases& dbs_;
    Ports ports_;
    MainWindowLink& main_;
    QTreeWidget* lvRefused = nullptr;
    QLabel* lblRefused = nullptr;
    std::array<QPushButton*, 4> cmdRefused{};
};

// Opens the window modal over the main window.
void ShowRefusedAddresses(Databases& dbs, Ports ports, MainWindowLink& main);

}  // namespace kestrom::database
