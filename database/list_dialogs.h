#pragma once

// The dialogs of the Mail List commands: New Mail List, Rename Mail List and
// Mail List Properties.

#include <QDialog>
#include <array>

#include "database/list_database.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrom {
class Clock;
class MainWindowLink;
class Ui;
}  // namespace kestrom

namespace kestrom::database {

// Asks for the name of a new Mail List and creates it; a list of that name
// in any case is opened as it is.
class frmNewList : public QDialog {
    Q_OBJECT

public:
    frmNewList(Databases& dbs, Ui& ui, const Clock& clock, MainWindowLink& main);

private Q_SLOTS:
    void cmdNewList_Click(int Index);

private:
    void Ok();
    void Cancel();

    QLabel* lblNewList = nullptr;
    QLineEdit* txtNewList = nullptr;
    std::array<QPushButton*, 2> cmdNewList{};
    Databases& dbs_;
    Ui& ui_;
    const Clock& clock_;
    MainWindowLink& main_;
};

// Asks for a list's new name, offering its present one. After the dialog,
// newName() is the list name to rename to, or an empty text when nothing is
// to change.
class frmRename : public QDialog {
    Q_OBJECT

public:
    frmRename(Databases& dbs, Ui& ui, const QString& startingName, QWidget* mainWindow);

    QString newName() const { return newName_; }

protected:
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void cmdRename_Click(int Index);

private:
    void Ok();
    void Cancel();

    QLabel* lblRename = nullptr;
    QLineEdit* txtRename = nullptr;
    std::array<QPushButton*, 2> cmdRename{};
    Databases& dbs_;
    Ui& ui_;
    QString startingName_;
    QString newName_;
};

// Shows a list's properties row.
class frmProps : public QDialog {
    Q_OBJECT

public:
    frmProps(Databases& dbs, Ui& ui, const QString& CurrentListName, QWidget* mainWindow);

private:
    std::array<QLabel*, 5> lblLabel{};
    std::array<QLabel*, 5> lblProp{};
    QPushButton* cmdProps = nullptr;
    Ui& ui_;
};

// A number as the properties show it: a blank or a minus sign before it, a
// blank after it.
QString PropertyNumber(long value);
// " " and the day as "mmmm dd, yyyy" in the system's language.
QString PropertyDate(const QDate& day);

}  // namespace kestrom::database
