#pragma once

#include <QWidget>
#include <array>

class QGroupBox;
class QLabel;
class QListWidget;

namespace kestrom::shell {

// The Filters page: the Mail Lists to filter and the lists chosen.
class FiltersPage : public QWidget {
    Q_OBJECT

public:
    explicit FiltersPage(QWidget* parent);

    std::array<QGroupBox*, 1> vseFltFrame{};
    std::array<QLabel*, 1> vseFltLbl{};
    std::array<QListWidget*, 2> lstFilter{};
};

}  // namespace kestrom::shell
