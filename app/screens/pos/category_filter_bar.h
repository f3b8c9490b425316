#pragma once

#include "app/utils/json.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QPushButton;

namespace quorvel {

// The horizontal category strip of narrow windows: "All" and each distinct
// category name once, the chosen one underlined; in edit mode the "Edit &
// Add Categories" button below it.
class CategoryFilterBar : public QWidget {
    Q_OBJECT
public:
    // `onChoose` gets the chosen category's id, or none for "All";
    // `onEditCategories` runs on the edit button.
    CategoryFilterBar(std::function<void(std::optional<int64_t>)> onChoose, std::function<void()> onEditCategories,
                      QWidget *parent = nullptr);

    // Shows the entries for `categories` with `selected` chosen.
    void setEntries(const QList<Json> &categories, std::optional<int64_t> selected);
    QPushButton *editCategoriesButton() const { return m_editCategories; }

private:
    std::function<void(std::optional<int64_t>)> m_onChoose;
    QHBoxLayout *m_row = nullptr;
    QPushButton *m_editCategories = nullptr;
};

}  // namespace quorvel
