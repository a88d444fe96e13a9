#pragma once

// The progress windows of the Internet News import: frmGetNews while the
// server's group list is downloaded, frmDefNews while the stored list loads.

#include <QDialog>
#include <QPointer>
#include <array>

#include "import/news_session.h"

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

    QLabel* lblMessage;
    // (0) "New Newsgroups" with its value (1); (2) "Server Newsgroups" with (3).
    std::array<QLabel*, 4> lblGetNews{};
};

class frmDefNews : public QDialog {
    Q_OBJECT

public:
    frmDefNews(Ui& ui, QWidget* owner);

    QLabel* lblMessage;
    QProgressBar* pbLoad;

protected:
    // It has no control box: nothing but the program closes it.
    void reject() override {}
};

// The two windows as the news session shows them, over the wizard: made
// when shown, deleted when closed.
class NewsProgressWindows final : public NewsProgress {
public:
    NewsProgressWindows(Ui& ui, QWidget* owner) : ui_(ui), owner_(owner) {}
    ~NewsProgressWindows() override;
    NewsProgressWindows(const NewsProgressWindows&) = delete;
    NewsProgressWindows& operator=(const NewsProgressWindows&) = delete;

    void ShowGetNews() override;
    void ShowGetNewsCounts(int serverGroups, int newGroups) override;
    void CloseGetNews() override;
    void ShowDefNews() override;
    void SetDefNewsProgress(int percent) override;
    void CloseDefNews() override;

    frmGetNews* getNews() const { return getNews_; }
    frmDefNews* defNews() const { return defNews_; }

private:
    Ui& ui_;
    QWidget* owner_;
    QPointer<frmGetNews> getNews_;
    QPointer<frmDefNews> defNews_;
};

}  // namespace kestrom::import
