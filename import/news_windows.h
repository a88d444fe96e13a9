#pragma once

// The progress windows of the Internet News import: frmGetNews while the
// server's group list is downloaded, frmDefNews while the stored list loads.

#include <QDialog>
#include <QPointer>
#include <array>

class QLabel;
class QProgressBar;

namespace kestrom {
class Ui;
}  // namespace kestrom

namespace kestrom::import {

class frmGetNews : public QDialog {
    Q_OBJECT

public:
    explicit frmGetNews(QWidget* owner);

    // "Server Newsgroups" and "New Newsgroups".
    void ShowCounts(int serverGroups, int newGroups);

private:
    QLabel* lblMessage;
    // (0) "New Newsgroups" with its value (1); (2) "Server Newsgroups" with (3).
    std::array<QLabel*, 4> lblGetNews{};
};

class frmDefNews : public QDialog {
    Q_OBJECT

public:
    frmDefNews(Ui& ui, QWidget* owner);

    void ShowProgress(int percent);

protected:
    // It has no control box: nothing but the program closes it.
    void reject() override {}

private:
    QLabel* lblMessage;
    QProgressBar* pbLoad;
};

// The two windows as the wizard shows them while the news import gets its
// group list: made when shown, deleted when closed.
class NewsProgressWindows final {
public:
    NewsProgressWindows(Ui& ui, QWidget* owner) : ui_(ui), owner_(owner) {}
    ~NewsProgressWindows();
    NewsProgressWindows(const NewsProgressWindows&) = delete;
    NewsProgressWindows& operator=(const NewsProgressWindows&) = delete;

    void ShowGetNews();
    void ShowGetNewsCounts(int serverGroups, int newGroups);
    void CloseGetNews();
    void ShowDefNews();
    void SetDefNewsProgress(int percent);
    void CloseDefNews();

    frmGetNews* getNews() const { return getNews_; }
    frmDefNews* defNews() const { return defNews_; }

private:
    Ui& ui_;
    QWidget* owner_;
    QPointer<frmGetNews> getNews_;
    QPointer<frmDefNews> defNews_;
};

}  // namespace kestrom::import
