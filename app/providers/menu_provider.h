#pragma once

#include "app/api/category_service.h"
#include "app/api/menu_service.h"
#include "app/models/product.h"
#include "app/providers/load_generation.h"
#include "app/providers/session_bound.h"
#include "app/utils/json.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace quorvel {

// The restaurant's catalogue: products, categories, the search text and
// category filter with the products that pass them, and the sort option of
// the menu screen. The add/update/remove operations only change the cached
// copy; screens change the back end themselves.
class MenuProvider : public QObject, public SessionBound {
    Q_OBJECT
public:
    explicit MenuProvider(QObject *parent = nullptr);

    const QList<Product> &products() const { return m_products; }
    // Built on first use after a change (a search keystroke copies nothing).
    const QList<Product> &filteredProducts() const;
    qsizetype filteredCount() const { return m_filteredIndexes.size(); }
    // Indexes into products() of those that pass the search text alone.
    const QList<int> &searchMatches() const { return m_searchMatches; }
    // Counts the changes of products(): views may keep what they derive
    // from the records while it stays the same.
    quint64 productsRevision() const { return m_productsRevision; }
    const QList<Json> &categories() const { return m_categories; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }
    const QString &searchQuery() const { return m_searchQuery; }
    std::optional<int64_t> selectedCategoryId() const { return m_selectedCategoryId; }
    const QString &sortOption() const { return m_sortOption; }
    bool hasData() const { return !m_products.isEmpty(); }

    // Loads products, then categories (by display order). Without
    // forceRefresh a loaded catalogue is kept. A failed load sets `error` and
    // keeps the catalogue on screen.
    QCoro::Task<void> loadProducts(bool forceRefresh = false);
    QCoro::Task<void> loadAllCategories();

    void setSearchQuery(const QString &query);
    void setCategoryFilter(std::optional<int64_t> categoryId);
    void clearFilters();
    QCoro::Task<void> setSortOption(QString option);

    void addProduct(const Product &product);
    void updateProduct(const Product &product);
    void removeProduct(int64_t productId);
    void addCategoryDirectly(const Json &category);
    void updateCategoryDirectly(int64_t categoryId, const QString &newName);
    void removeCategoryDirectly(int64_t categoryId);
    void clearAllData();

    void clearSessionData() override { clearAllData(); }

    // The rules, exposed for tests.
    static bool matchesSearch(const Product &product, const QString &query);
    static QList<Json> sortedByOrder(QList<Json> categories);
    static QList<Json> categoriesFromProducts(const QList<Product> &products);

signals:
    void changed();

private:
    // A product's name and description, lower-cased for the search, in one
    // text with a separator between them.
    struct SearchText {
        static constexpr QChar kSeparator = QChar(0x1F);
        QString text;
        qsizetype nameLength = 0;
        static SearchText of(const Product &product);
        bool contains(const QString &loweredNeedle) const;
    };
    // The matches of a search text typed on the way to the current one.
    struct SearchStep {
        QString needle;  // lower-cased
        QList<int> matches;
    };
    void productsChanged();
    void matchSearchText();
    void refilter();
    QCoro::Task<std::optional<QList<Json>>> fetchCategories();

    MenuService m_menuService;
    CategoryService m_categoryService;
    LoadGeneration m_generation;
    QList<Product> m_products;
    QList<SearchText> m_searchTexts;  // one per product
    QList<int> m_searchMatches;       // into m_products
    // The matches of each shorter text the current one grew from, shortest
    // first: a typed letter searches only within the last matches, a
    // deleted one finds its matches kept. Dropped with every change of the
    // products.
    QList<SearchStep> m_searchSteps;
    quint64 m_productsRevision = 0;
    QList<int> m_filteredIndexes;     // into m_products
    mutable QList<Product> m_filtered;
    mutable bool m_filteredStale = false;
    QList<Json> m_categories;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    QString m_searchQuery;
    std::optional<int64_t> m_selectedCategoryId;
    QString m_sortOption = QStringLiteral("default");
};

}  // namespace quorvel
