#pragma once

#include "app/models/product.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class ModalOverlay;

// The sheet in which the cashier picks one of a product's variants and how
// many of it. It only chooses: "Add Item" hands the variant (as the product
// holds it) and the quantity to `onSelected`; the close button calls
// `onClose`. The menu screen closes the sheet and adds the line.
class VariantSelectionSheet : public QWidget {
    Q_OBJECT
public:
    using Selected = std::function<void(const Json &variant, int quantity)>;

    VariantSelectionSheet(const Product &product, Selected onSelected, std::function<void()> onClose,
                          QWidget *parent = nullptr);

    // Opens the sheet over `anchor`'s window; "Add Item" closes it and then
    // calls `onAdd`. Dismissing it adds nothing.
    static ModalOverlay *open(QWidget *anchor, const Product &product, Selected onAdd);

    int selectedIndex() const { return m_selected; }
    int quantity() const { return m_quantity; }
    void select(int index);
    void increase();
    void decrease();
    void addItem();
    // "₹" + the selected variant's charged price × quantity in whole rupees.
    QString addButtonAmount() const;

    // The option's label: "label", else "variant_name", else "Variant n".
    static QString optionLabel(const Json &variant, int position);
    // The badge percentage for a struck-through price (none unless 0 < d < p).
    static std::optional<long> discountPercent(const Json &variant);

private:
    void refresh();

    Product m_product;
    Selected m_onSelected;
    std::function<void()> m_onClose;
    int m_selected = 0;
    int m_quantity = 1;
    QList<QPushButton *> m_options;
    QLabel *m_quantityLabel = nullptr;
    QPushButton *m_minus = nullptr;
    QPushButton *m_add = nullptr;
};

}  // namespace quorvel
