/*
 * Holds the menu's products and categories and works out which products pass the search text and
 * the category filter. A change of the products rebuilds lower-cased search texts, then
 * matchSearchText() finds the matching indexes and refilter() narrows them by category. The
 * filtered product list itself is built only when filteredProducts() is called. Search texts,
 * matches and filtered indexes all refer to positions in m_products, so they must be brought up to
 * date with it. Loads take a ticket and check it after their waits, so clearAllData() can make a
 * running load drop its answer.
 */
#include "app/providers/menu_provider.h"

#include "app/models/menu_category.h"
#include "app/models/model_error.h"
#include "app/api/failure_text.h"
#include "app/services/error_handler_service.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"

#include <QPointer>

#include <algorithm>
#include <numeric>

namespace quorvel {

namespace {

using menu_category::idOf;
using menu_category::nameOf;
using menu_category::orderOf;

// The user-facing text of a failed load: transport failures and time-outs
// keep their own text, every other failure reads as unexpected.
QString userMessageFor(std::exception_ptr failure)
{
    // Rethrowing is the way to get back the type of a stored exception. The pointer must not be
    // null; both callers pass one they have just caught. Something thrown that is not a
    // std::exception falls through to the unknown failure below.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return ErrorHandlerService::handleNetworkError(e).userFriendlyMessage();
    } catch (...) {
    }
    return ApiError(0, QStringLiteral("Unknown failure"), ApiErrorType::unknown).userFriendlyMessage();
}

}  // namespace

MenuProvider::MenuProvider(QObject *parent) : QObject(parent) {}

bool MenuProvider::matchesSearch(const Product &product, const QString &query)
{
    return query.isEmpty() || SearchText::of(product).contains(query.toLower());
}

MenuProvider::SearchText MenuProvider::SearchText::of(const Product &product)
{
    const QString name = product.productName.toLower();
    // The length is that of the lower-cased name, because lower-casing can change how many
    // characters a text has. For "Tea" and "Hot" the text is "tea", the separator, "hot", and
    // nameLength is 3.
    return {name + kSeparator + product.description.toLower(), name.size()};
}

bool MenuProvider::SearchText::contains(const QString &loweredNeedle) const
{
    // One search over both texts; a needle holding the separator could
    // match across the two, so it searches each alone.
    if (!loweredNeedle.contains(kSeparator))
        return text.contains(loweredNeedle);
    // With nameLength 3 the name is positions 0 to 2, the separator is at 3 and the description
    // starts at 4, hence the + 1.
    const QStringView all(text);
    return all.left(nameLength).contains(loweredNeedle) || all.mid(nameLength + 1).contains(loweredNeedle);
}

void MenuProvider::productsChanged()
{
    // Lower-cased once per change of the catalogue, not per keystroke.
    ++m_productsRevision;
    // The kept steps hold indexes and matches of the old products, so none of them may serve the
    // new list.
    m_searchSteps.clear();
    m_searchTexts.clear();
    m_searchTexts.reserve(m_products.size());
    for (const Product &product : m_products)
        m_searchTexts.append(SearchText::of(product));
    // Must come after the search texts are rebuilt, since the matching reads one text for each
    // product index.
    refilter();
}

void MenuProvider::matchSearchText()
{
    const QString needle = m_searchQuery.toLower();
    if (needle.isEmpty()) {
        // The steps stay: typing the same letters again finds them.
        m_searchMatches.resize(m_products.size());
        // An empty search matches every product, so the matches are simply 0, 1, 2 and so on.
        std::iota(m_searchMatches.begin(), m_searchMatches.end(), 0);
        return;
    }
    // A text that contains the new needle contains each of its beginnings,
    // so the matches of a shorter text the needle begins with hold all of
    // its matches.
    while (!m_searchSteps.isEmpty() && !needle.startsWith(m_searchSteps.constLast().needle))
        m_searchSteps.removeLast();
    // After typing "p", "pi", "piz" and deleting the last letter, the loop above removes the step
    // "piz" and the step "pi" answers here without a search.
    if (!m_searchSteps.isEmpty() && m_searchSteps.constLast().needle == needle) {
        m_searchMatches = m_searchSteps.constLast().matches;
        return;
    }
    QList<int> matches;
    if (m_searchSteps.isEmpty()) {
        for (int i = 0; i < m_products.size(); ++i) {
            if (m_searchTexts[i].contains(needle))
                matches.append(i);
        }
    } else {
        // Going from "pi" to "piz" tests only the products that matched "pi". The indexes stay in
        // ascending order, because each step filters the one before it.
        for (const int i : m_searchSteps.constLast().matches) {
            if (m_searchTexts[i].contains(needle))
                matches.append(i);
        }
    }
    constexpr qsizetype kMostSteps = 32;
    // Dropping the shortest step is harmless to the result: each step holds its complete matches
    // and does not depend on earlier ones. If a deletion goes back past the oldest kept step, the
    // list runs empty and all products are searched again.
    if (m_searchSteps.size() >= kMostSteps)
        m_searchSteps.removeFirst();
    m_searchSteps.append({needle, matches});
    m_searchMatches = matches;
}

QList<Json> MenuProvider::sortedByOrder(QList<Json> categories)
{
    // Stable, so categories with equal order values keep the order they came in.
    std::stable_sort(categories.begin(), categories.end(),
                     [](const Json &a, const Json &b) { return orderOf(a) < orderOf(b); });
    return categories;
}

// Collects the distinct categories found in the products. ids and recorded run in parallel: for
// ids 7, 3, 7 the second 7 is found at position 0 and overwrites recorded[0], leaving two
// categories to sort. Objects without an id are skipped.
QList<Json> MenuProvider::categoriesFromProducts(const QList<Product> &products)
{
    QList<Json> recorded;
    QList<int64_t> ids;
    for (const Product &product : products) {
        for (const Json &category : product.categories) {
            const auto id = idOf(category);
            if (!id)
                continue;
            const auto at = ids.indexOf(*id);
            if (at >= 0) {
                recorded[at] = category;  // a later object replaces the earlier one in place
            } else {
                ids.append(*id);
                recorded.append(category);
            }
        }
    }
    return sortedByOrder(recorded);
}

// Recomputes the indexes at once, so filteredCount() is right immediately, but only marks the
// product list as stale for filteredProducts() to build.
void MenuProvider::refilter()
{
    m_filteredIndexes.clear();
    m_filtered.clear();
    m_filteredStale = true;
    matchSearchText();
    if (!m_selectedCategoryId) {
        m_filteredIndexes = m_searchMatches;  // shared, not copied
        return;
    }
    for (const int i : m_searchMatches) {
        const Product &product = m_products[i];
        // Both sides are optionals. A category is selected at this point, so a category object
        // without an id never matches, and a product without categories is left out.
        const bool inCategory = std::any_of(product.categories.begin(), product.categories.end(),
                                            [this](const Json &c) { return idOf(c) == m_selectedCategoryId; });
        if (inCategory)
            m_filteredIndexes.append(i);
    }
}

const QList<Product> &MenuProvider::filteredProducts() const
{
    if (m_filteredStale) {
        m_filteredStale = false;
        // The filtered indexes are distinct positions in m_products, so equal sizes mean that
        // every product passes, in the same order.
        if (m_filteredIndexes.size() == m_products.size()) {
            m_filtered = m_products;  // shared, not copied
        } else {
            m_filtered.clear();
            m_filtered.reserve(m_filteredIndexes.size());
            for (int i : m_filteredIndexes)
                m_filtered.append(m_products[i]);
        }
    }
    return m_filtered;
}

// Returns nullopt on failure and an empty list when the back end has no categories, so the caller
// can tell the two apart. It stores nothing in the provider; the caller does that after checking
// that the provider still exists and the ticket is current.
QCoro::Task<std::optional<QList<Json>>> MenuProvider::fetchCategories()
{
    try {
        const Json list = co_await m_categoryService.getCategories();
        QList<Json> categories;
        for (const Json &c : list)
            categories.append(c);
        co_return sortedByOrder(categories);
    } catch (...) {
        log::warning(QStringLiteral("Failed to load categories: ") + failure_text::textOf(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> MenuProvider::loadProducts(bool forceRefresh)
{
    if (!m_products.isEmpty() && !forceRefresh)
        co_return;
    QPointer<MenuProvider> self(this);
    const auto ticket = m_generation.ticket();
    m_isLoading = true;
    m_error.reset();
    emit changed();

    std::exception_ptr failure;
    try {
        co_await StorageManager::instance().initialize();
        // Repeated after each wait, because the provider may be destroyed or cleared during any of
        // them and the next line uses members.
        if (!self || !m_generation.isCurrent(ticket))
            co_return;
        m_sortOption = StorageManager::instance().getMenuSortOption();

        Json list = co_await m_menuService.getProducts();
        if (!self || !m_generation.isCurrent(ticket))
            co_return;  // signed out meanwhile: the answer belongs to the previous session

        // An empty catalogue is a valid answer, unlike a failure: it replaces the products on
        // screen. There are no products to derive categories from, so a failed category request
        // leaves that list empty.
        if (list.empty()) {
            const auto categories = co_await fetchCategories();
            if (!self || !m_generation.isCurrent(ticket))
                co_return;
            m_products.clear();
            productsChanged();
            m_categories = categories.value_or(QList<Json>());
            m_isLoading = false;
            emit changed();
            co_return;
        }

        QList<Product> products;
        products.reserve(static_cast<qsizetype>(list.size()));
        for (const Json &entry : list) {
            // One bad entry fails the whole load. The products are still in a local list, so the
            // catalogue on screen is not left half replaced.
            if (!entry.is_object())
                throw ModelError(QStringLiteral("Invalid product data format"));
            products.append(Product::fromJson(entry));
        }
        list = Json();  // the answer's document is not needed beside the products
        const auto categories = co_await fetchCategories();
        if (!self || !m_generation.isCurrent(ticket))
            co_return;
        // Only a failed category request falls back to the categories inside the products; an
        // empty answer is taken as it is.
        m_categories = categories ? *categories : categoriesFromProducts(products);
        // Moved, not shared: the list is read through non-const calls, which
        // would copy a shared list whole (5,000 products) beside this one.
        m_products = std::move(products);
        // Also applies the current search text and category filter to the new products.
        productsChanged();
    } catch (...) {
        failure = std::current_exception();
    }
    // Needed again for the path through the catch block, where an exception may have ended a wait
    // before its own check ran.
    if (!self || !m_generation.isCurrent(ticket))
        co_return;
    if (failure) {
        // The catalogue on screen stays: a transient failure of a reload must
        // not blank the menu the staff are selling from.
        m_error = userMessageFor(failure);
        log::error(QStringLiteral("Failed to load products: ") + failure_text::textOf(failure));
    }
    m_isLoading = false;
    emit changed();
}

// Refreshes the categories alone and leaves the products as they are. It shares m_isLoading and
// m_error with loadProducts(), and a failure keeps the old categories.
QCoro::Task<void> MenuProvider::loadAllCategories()
{
    QPointer<MenuProvider> self(this);
    const auto ticket = m_generation.ticket();
    m_isLoading = true;
    m_error.reset();
    emit changed();
    std::exception_ptr failure;
    QList<Json> categories;
    try {
        const Json list = co_await m_categoryService.getCategories();
        for (const Json &c : list)
            categories.append(c);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_generation.isCurrent(ticket))
        co_return;
    if (failure)
        m_error = userMessageFor(failure);
    else
        m_categories = sortedByOrder(categories);
    m_isLoading = false;
    emit changed();
}

void MenuProvider::setSearchQuery(const QString &query)
{
    m_searchQuery = query;
    refilter();
    emit changed();
}

void MenuProvider::setCategoryFilter(std::optional<int64_t> categoryId)
{
    m_selectedCategoryId = categoryId;
    refilter();
    emit changed();
}

void MenuProvider::clearFilters()
{
    m_searchQuery.clear();
    m_selectedCategoryId.reset();
    refilter();
    emit changed();
}

// The option is in force at once, but changed() follows only after the save. The save does not use
// the provider, so it goes ahead even if the provider is destroyed meanwhile; only the signal
// needs the check.
QCoro::Task<void> MenuProvider::setSortOption(QString option)
{
    QPointer<MenuProvider> self(this);
    m_sortOption = option;
    co_await StorageManager::instance().initialize();
    // A failed write only loses the choice at the next start.
    co_await StorageManager::instance().saveMenuSortOption(option);
    if (self)
        emit changed();
}

void MenuProvider::addProduct(const Product &product)
{
    m_products.append(product);
    // Appended in step with m_products, which keeps one text per product without lower-casing the
    // whole catalogue again.
    m_searchTexts.append(SearchText::of(product));
    ++m_productsRevision;
    m_searchSteps.clear();
    refilter();
    emit changed();
}

void MenuProvider::updateProduct(const Product &product)
{
    for (int i = 0; i < m_products.size(); ++i) {
        if (m_products[i].id == product.id) {
            m_products[i] = product;
            m_searchTexts[i] = SearchText::of(product);
        }
    }
    ++m_productsRevision;
    // The steps were found with the old name and description, so the matching below has to start
    // afresh from the new texts.
    m_searchSteps.clear();
    matchSearchText();
    m_filteredStale = true;  // the filtered list shows the new record
    emit changed();
}

void MenuProvider::removeProduct(int64_t productId)
{
    m_products.removeIf([productId](const Product &p) { return p.id == productId; });
    // Removal shifts the positions of later products, so all texts and indexes are rebuilt rather
    // than patched.
    productsChanged();
    m_categories = categoriesFromProducts(m_products);
    emit changed();
}

void MenuProvider::addCategoryDirectly(const Json &category)
{
    m_categories.append(category);
    // In the saved order, as every load and "Manage Categories" show them.
    m_categories = sortedByOrder(m_categories);
    emit changed();
}

// The filter compares ids, so a new name needs no refilter. An unknown id emits nothing.
void MenuProvider::updateCategoryDirectly(int64_t categoryId, const QString &newName)
{
    bool found = false;
    for (Json &c : m_categories) {
        if (idOf(c) == categoryId) {
            Json copy = c;
            copy["category_name"] = toStdString(newName);
            c = copy;
            found = true;
        }
    }
    if (!found)
        return;
    emit changed();
}

void MenuProvider::removeCategoryDirectly(int64_t categoryId)
{
    m_categories.removeIf([categoryId](const Json &c) { return idOf(c) == categoryId; });
    emit changed();
}

void MenuProvider::clearAllData()
{
    // Comes before changed(), so a load started by a listener of that signal gets a ticket that is
    // still current.
    m_generation.invalidate();
    m_products.clear();
    ++m_productsRevision;
    m_searchSteps.clear();
    m_searchTexts.clear();
    m_searchMatches.clear();
    m_filteredIndexes.clear();
    m_filtered.clear();
    // The filtered list has just been emptied and is already correct for no products, so there is
    // nothing to rebuild. The sort option is not reset here.
    m_filteredStale = false;
    m_categories.clear();
    m_searchQuery.clear();
    m_selectedCategoryId.reset();
    m_error.reset();
    m_isLoading = false;
    emit changed();
}

}  // namespace quorvel
