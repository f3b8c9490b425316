/*
 * Turns products and category records into what the menu view shows: sorted groups, price and name
 * texts, tile widths and filter entries. Grouping runs through three overloads, each preparing the
 * input of the next: a product list becomes pointers, the pointers get group numbers, and the last
 * overload collects and sorts. The groups hold pointers to the caller's products, not copies, so
 * those products must stay in place while the groups are used. Nothing is kept between calls
 * except inside a GroupNumbering.
 */
#include "app/screens/pos/catalogue_rules.h"

#include "app/models/bill.h"
#include "app/models/json_read.h"
#include "app/utils/money.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

// Gives nothing when the record has no category_name, so each caller picks its own fallback:
// "Other" for groups and sections, "Unknown" for filter entries. A name that is not a string is
// shown in its text form.
std::optional<QString> nameOf(const Json &record)
{
    const Json *n = json_read::find(record, "category_name");
    if (!n)
        return std::nullopt;
    if (n->is_string())
        return toQString(n->get<std::string>());
    return json_read::textForm(*n);
}

// Sorts the products by a key read once per product, not once per
// comparison; equal keys keep their order.
template <typename KeyOf, typename Less>
void sortByKey(QList<const Product *> &products, KeyOf keyOf, Less less)
{
    std::vector<std::pair<decltype(keyOf(std::declval<const Product &>())), const Product *>> keyed;
    keyed.reserve(size_t(products.size()));
    for (const Product *p : products)
        keyed.emplace_back(keyOf(*p), p);
    // Only the keys are compared, never the pointers. Together with the stable sort this leaves
    // products of equal price or order as they came, for the descending sort too.
    std::stable_sort(keyed.begin(), keyed.end(), [&less](const auto &a, const auto &b) { return less(a.first, b.first); });
    for (qsizetype i = 0; i < products.size(); ++i)
        products[i] = keyed[size_t(i)].second;
}

}  // namespace

QString CatalogueRules::groupName(const Product &product)
{
    if (product.categories.empty())
        return QStringLiteral("Other");
    return nameOf(product.categories.front()).value_or(QStringLiteral("Other"));
}

double CatalogueRules::productPrice(const Product &product)
{
    // Only the first variant counts, so reordering a product's variants can change its place in a
    // price sort.
    return product.variants.empty() ? 0.0 : variantChargedPrice(product.variants.front());
}

bool CatalogueRules::canSell(const Product &product)
{
    return product.isAvailable && !product.variants.empty();
}

std::vector<CatalogueRules::Group> CatalogueRules::groupAndSort(const QList<Product> &products,
                                                                const QString &sortOption)
{
    QList<const Product *> pointers;
    pointers.reserve(products.size());
    for (const Product &p : products)
        pointers.push_back(&p);
    return groupAndSort(pointers, sortOption);
}

std::vector<CatalogueRules::Group> CatalogueRules::groupAndSort(const QList<const Product *> &products,
                                                                const QString &sortOption)
{
    std::vector<GroupedProduct> grouped;
    grouped.reserve(size_t(products.size()));
    GroupNumbering numbering;
    // names() may be read only after this loop, once every product's group has its number.
    for (const Product *p : products)
        grouped.push_back({p, numbering.numberOf(groupName(*p))});
    return groupAndSort(grouped, numbering.names(), sortOption);
}

int CatalogueRules::GroupNumbering::numberOf(const QString &name)
{
    auto it = m_index.constFind(name);
    if (it == m_index.constEnd()) {
        // The size before the append is the new name's index, so the insert must come before the
        // append. Names met as Tea, Coffee, Tea get 0, 1, 0.
        it = m_index.insert(name, int(m_names.size()));
        m_names << name;
    }
    return *it;
}

std::vector<CatalogueRules::Group> CatalogueRules::groupAndSort(const std::vector<GroupedProduct> &products,
                                                                const QStringList &groupNames,
                                                                const QString &sortOption)
{
    // Each group's place in the result, by the first product that names it.
    std::vector<int> place(size_t(groupNames.size()), -1);
    std::vector<Group> groups;
    for (const GroupedProduct &gp : products) {
        // A reference, so setting it below records the place for later products of the same group.
        // With names Tea, Coffee and a Coffee product first, place becomes 1 for Tea and 0 for
        // Coffee. Group numbers are not checked here and must index groupNames; a name without
        // products yields no group.
        int &at = place[size_t(gp.group)];
        if (at < 0) {
            at = int(groups.size());
            groups.push_back({groupNames[gp.group], {}});
        }
        groups[size_t(at)].products.push_back(gp.product);
    }
    for (Group &g : groups) {
        // Any option other than the two price ones, an empty one included, sorts by the product's
        // order field.
        if (sortOption == QStringLiteral("price_low_to_high"))
            sortByKey(g.products, [](const Product &p) { return CatalogueRules::productPrice(p); }, std::less<>());
        else if (sortOption == QStringLiteral("price_high_to_low"))
            sortByKey(g.products, [](const Product &p) { return CatalogueRules::productPrice(p); }, std::greater<>());
        else
            sortByKey(g.products, [](const Product &p) { return p.order; }, std::less<>());
    }
    return groups;
}

QString CatalogueRules::formatPrice(const Json &value)
{
    const auto n = readNumber(value);
    return formatPrice(n.value_or(0.0));
}

QString CatalogueRules::formatPrice(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // 120.0 takes the whole-number form and 66.5 the shortest one. A whole value that Money does
    // not call showable also falls through to the shortest form.
    if (value == std::round(value) && Money::showable(value))
        return Money::whole(value);
    return Money::shortest(value);
}

QString CatalogueRules::toProperCase(const QString &name)
{
    if (name.isEmpty())
        return name;
    QStringList words;
    for (const QString &w : name.toLower().split(QLatin1Char(' '))) {
        // Leading, trailing or repeated spaces split into empty pieces; skipping them turns " iced
        // TEA" into "Iced Tea".
        if (w.isEmpty())
            continue;
        words << w.left(1).toUpper() + w.mid(1);
    }
    return words.join(QLatin1Char(' '));
}

double CatalogueRules::tileWidth(double availableWidth, int columns, double spacing)
{
    const int n = std::max(1, columns);
    // Takes off 16 pixels and the gaps between columns, then shares the rest: 400 wide with 3
    // columns and spacing 12 gives (400 - 16 - 24) / 3 = 120. A column count below 1 is treated as
    // 1, and a too narrow area gives 0 rather than a negative width.
    return std::max(0.0, (availableWidth - 16 - (n - 1) * spacing) / n);
}

QList<CatalogueRules::FilterEntry> CatalogueRules::filterEntries(const QList<Json> &categories)
{
    QList<FilterEntry> out;
    QSet<QString> seen;
    for (const Json &c : categories) {
        const QString name = nameOf(c).value_or(QStringLiteral("Unknown"));
        // The first record of a name wins even when it has no id; a later record's id is not taken
        // over.
        if (seen.contains(name))
            continue;
        seen.insert(name);
        out.push_back({name, categoryId(c)});
    }
    return out;
}

QString CatalogueRules::sectionName(const Json &category)
{
    return nameOf(category).value_or(QStringLiteral("Other"));
}

std::optional<int64_t> CatalogueRules::categoryId(const Json &category)
{
    const Json *id = json_read::find(category, "id");
    if (!id)
        return std::nullopt;
    // Ids are accepted as exact integers or as strings holding one; other kinds of value give no
    // id.
    if (auto v = json_read::exactInteger(*id))
        return v;
    if (id->is_string())
        return json_read::parseIntegerText(toQString(id->get<std::string>()));
    return std::nullopt;
}

}  // namespace quorvel
