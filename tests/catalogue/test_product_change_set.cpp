// The product dialog's change computations: which portion, product and
// picture operations a save sends, as tables over the dialog's state.
#include "app/screens/catalogue/product_change_set.h"

#include <gtest/gtest.h>

using namespace quorvel;
namespace CS = quorvel::ProductChangeSet;

namespace {

// The baseline the tables below edit. It has no images, so the image test adds its own, and both
// portions and categories carry positive ids like those of a saved product. Changing a value here
// shifts the expected JSON of several tables, because update entries repeat the price, discount
// and label even when one of them changed.
Product stored()
{
    Product p;
    p.id = 7;
    p.productName = QStringLiteral("Paneer Tikka");
    p.description = QStringLiteral("Smoky");
    p.foodType = QStringLiteral("veg");
    p.isAvailable = true;
    // One price is text and the other a number on purpose. The expected operations carry 120.0 and
    // 70.0, so both forms must come out as numbers.
    p.variants = {Json::parse(R"({"id":11,"label":"Full","price":"120.00","discount_price":20,"product_type":"full","is_available":true,"order":1})"),
                  Json::parse(R"({"id":12,"label":"Half","price":70,"discount_price":null,"product_type":"half","is_available":true,"order":2})")};
    p.categories = {Json::parse(R"({"id":1,"category_name":"Starters"})"), Json::parse(R"({"id":2,"category_name":"Mains"})")};
    return p;
}

}  // namespace

// Numeric text is read with its outer blanks ignored, so " 15 " gives 15. Other JSON types give no
// value, and true in particular does not count as 1.
TEST(ProductChangeSet, ParsePriceReadsNumbersAndNumericText)
{
    const struct {
        const char *json;
        std::optional<double> expected;
    } cases[] = {{"120", 120.0}, {"99.5", 99.5}, {"\"120.00\"", 120.0}, {"\" 15 \"", 15.0},
                 {"\"abc\"", std::nullopt}, {"null", std::nullopt}, {"true", std::nullopt}, {"[]", std::nullopt}};
    for (const auto &c : cases) {
        const Json v = Json::parse(c.json);
        EXPECT_EQ(CS::parsePrice(&v), c.expected) << c.json;
    }
    // A null pointer gives the same answer as a JSON null, so a caller may pass the result of a
    // failed key lookup.
    EXPECT_EQ(CS::parsePrice(nullptr), std::nullopt);
    // Whole amounts keep one decimal, so 120 reads "120.0", while 99.5 gains no further digit.
    EXPECT_EQ(CS::priceText(120), QStringLiteral("120.0"));
    EXPECT_EQ(CS::priceText(99.5), QStringLiteral("99.5"));
}

TEST(ProductChangeSet, PortionOperations)
{
    // Each case edits the opened state, then names the expected operations.
    const struct {
        const char *name;
        std::function<void(ProductFormState &)> edit;
        const char *expected;
    } cases[] = {
        {"unchanged", [](ProductFormState &) {}, "[]"},
        {"price change", [](ProductFormState &s) { s.currentPortions[0]["price"] = 130.0; },
         R"([{"action":"update","id":11,"data":{"price":130.0,"discount_price":20.0,"label":"Full"}}])"},
        {"discount cleared goes as null", [](ProductFormState &s) { s.currentPortions[0].erase("discount_price"); },
         R"([{"action":"update","id":11,"data":{"price":120.0,"discount_price":null,"label":"Full"}}])"},
        {"label change", [](ProductFormState &s) { s.currentPortions[1]["label"] = "Small"; },
         R"([{"action":"update","id":12,"data":{"price":70.0,"discount_price":null,"label":"Small"}}])"},
        {"delete a stored portion, add a half",
         [](ProductFormState &s) {
             // Index 1 is the stored half portion, id 12. Its replacement carries the negative id
             // -5, which marks it as not yet stored: the create names product 7 and leaves the -5
             // out. The expected array also fixes the order, with the create ahead of the delete.
             s.currentPortions.erase(s.currentPortions.begin() + 1);
             s.currentPortions.push_back(Json::parse(R"({"id":-5,"label":"Half","price":0.0,"product_type":"half","is_available":true,"order":2})"));
         },
         R"([{"action":"create","data":{"product":7,"label":"Half","price":0.0,"discount_price":null,"product_type":"half","is_available":true,"order":2}},{"action":"delete","id":12}])"},
    };
    for (const auto &c : cases) {
        // A fresh state for each case keeps one edit from leaking into the next.
        ProductFormState s = CS::initialState(stored());
        c.edit(s);
        EXPECT_EQ(CS::variantChanges(s), Json::parse(c.expected)) << c.name;
    }
}

// With no variants, the opened state still shows one portion under the placeholder id -1. These
// cases check that the placeholder reaches the request neither as an update nor as a delete, and
// that a portion with a negative id becomes a create once it is edited.
TEST(ProductChangeSet, TheDefaultPortionOfAProductWithoutVariantsNeverGoesAsAnIdOfItsOwn)
{
    Product p = stored();
    p.variants.clear();
    const struct {
        const char *name;
        std::function<void(ProductFormState &)> edit;
        const char *expected;
    } cases[] = {
        {"untouched: nothing", [](ProductFormState &) {}, "[]"},
        {"removed: no delete of -1", [](ProductFormState &s) { s.currentPortions.clear(); }, "[]"},
        {"priced: created for the product",
         [](ProductFormState &s) { s.currentPortions[0]["price"] = 90.0; },
         R"([{"action":"create","data":{"product":7,"label":"regular","price":90.0,"discount_price":null,"product_type":"full","is_available":true,"order":1}}])"},
        {"a portion added earlier (negative id) and edited: created, not updated",
         [](ProductFormState &s) {
             // The same id -99 goes into both lists with prices 0.0 and 50.0, so the portion looks
             // like a known one that was edited. The negative id still has to turn it into a
             // create. The default portion is dropped in the same step and must leave no delete
             // behind.
             s.initialPortions.push_back(Json::parse(R"({"id":-99,"label":"Half","price":0.0,"product_type":"half","is_available":true,"order":2})"));
             s.currentPortions.push_back(Json::parse(R"({"id":-99,"label":"Half","price":50.0,"product_type":"half","is_available":true,"order":2})"));
             s.currentPortions.erase(s.currentPortions.begin());
         },
         R"([{"action":"create","data":{"product":7,"label":"Half","price":50.0,"discount_price":null,"product_type":"half","is_available":true,"order":2}}])"},
    };
    for (const auto &c : cases) {
        ProductFormState s = CS::initialState(p);
        // This has to be fatal, since the next lines and the edits index the first portion.
        ASSERT_EQ(s.currentPortions.size(), 1u);
        // The default portion has no price key at all, which differs from a price of 0. Setting a
        // price is what makes it worth creating.
        EXPECT_EQ(s.currentPortions[0], Json::parse(R"({"id":-1,"label":"regular","product_type":"full","is_available":true,"order":1})"));
        c.edit(s);
        EXPECT_EQ(CS::variantChanges(s), Json::parse(c.expected)) << c.name;
    }
}

// The result holds the changed fields alone, so an empty object means that the product itself
// needs no update. Category ids compare as a set: {2, 1} against the stored 1 and 2 is no change,
// while {2} sends the complete remaining list.
TEST(ProductChangeSet, ProductChanges)
{
    const struct {
        const char *name;
        std::function<void(ProductFormState &)> edit;
        const char *expected;
    } cases[] = {
        {"nothing", [](ProductFormState &) {}, "{}"},
        {"categories in another order", [](ProductFormState &s) { s.selectedCategoryIds = {2, 1}; }, "{}"},
        {"a category dropped", [](ProductFormState &s) { s.selectedCategoryIds = {2}; }, R"({"category_ids":[2]})"},
        {"outer white space of the stored name",
         [](ProductFormState &s) {
             // Here the stored side is altered, not the form. The trimmed form name is compared
             // with the stored text as it is, so outer blanks in the stored name count as a change
             // and the trimmed name is sent.
             s.originalData["product_name"] = " Paneer Tikka ";
         },
         R"({"product_name":"Paneer Tikka"})"},
        {"name, flags and food type",
         [](ProductFormState &s) {
             s.name = QStringLiteral("  Tikka  ");
             s.featured = true;
             s.foodType = QStringLiteral("non_veg");
         },
         R"({"product_name":"Tikka","food_type":"non_veg","is_featured_product":true})"},
        {"a category created in the dialog and selected",
         [](ProductFormState &s) {
             // The category already has the id 40, so selecting it by its temporary id adds 40 to
             // the stored 1 and 2. The list of temporary ids is still sent, but empty.
             s.newCategories.push_back({QStringLiteral("new_category_1"), QStringLiteral("Soups"), 5, true, 40});
             s.selectedTempIds << QStringLiteral("new_category_1");
         },
         R"({"category_temp_ids":[],"category_ids":[1,2,40]})"},
    };
    for (const auto &c : cases) {
        ProductFormState s = CS::initialState(stored());
        c.edit(s);
        EXPECT_EQ(CS::changedProductData(s), Json::parse(c.expected)) << c.name;
    }
}

// Pictures are not compared with the stored ones: the stored entries are deleted and the current
// ones created.
TEST(ProductChangeSet, ImageOperations)
{
    Product p = stored();
    p.images = {Json::parse(R"({"id":3,"url":"http://x/a.jpg","order":1})")};
    ProductFormState s = CS::initialState(p);
    // Untouched: the stored image is deleted and created again.
    EXPECT_EQ(CS::imageChanges(s), Json::parse(R"([{"action":"delete","id":3},{"action":"create","data":{"product":7,"url":"http://x/a.jpg","order":1}}])"));
    // It follows that a product with a stored picture has something to send even when nothing was
    // edited.
    EXPECT_TRUE(CS::hasUpdate(s, CS::changedProductData(s), CS::variantChanges(s), CS::imageChanges(s)));

    // "Remove Image" leaves one entry without a URL: only the delete.
    s.currentImages = {Json::parse(R"({"id":"new_image_1","url":"","order":1,"is_primary":true})")};
    // An entry with an empty URL yields no create, so the delete stands alone.
    EXPECT_EQ(CS::imageChanges(s), Json::parse(R"([{"action":"delete","id":3}])"));

    // The saved copy of an earlier update holds a picture with a text id: it
    // is never deleted by that id.
    Product saved = p;
    saved.images = {Json::parse(R"({"id":"new_image_17","url":"http://x/b.jpg","order":1,"is_primary":true})")};
    ProductFormState again = CS::initialState(saved);
    EXPECT_EQ(CS::imageChanges(again), Json::parse(R"([{"action":"create","data":{"product":7,"url":"http://x/b.jpg","order":1}}])"));
}

// An untouched product without pictures sends nothing. A category made in the dialog that has no
// id yet is enough to require an update, even though it is not selected.
TEST(ProductChangeSet, NoEditsOfAProductWithoutImagesSendsNothing)
{
    ProductFormState s = CS::initialState(stored());
    EXPECT_FALSE(CS::hasUpdate(s, CS::changedProductData(s), CS::variantChanges(s), CS::imageChanges(s)));
    s.newCategories.push_back({QStringLiteral("new_category_2"), QStringLiteral("Soups"), 5, true, std::nullopt});
    EXPECT_TRUE(CS::hasUpdate(s, CS::changedProductData(s), CS::variantChanges(s), CS::imageChanges(s)));
}

// Covers the helpers for a product that does not exist yet, marked by the id -1, and the local
// copy built after a save.
TEST(ProductChangeSet, NewProductPieces)
{
    Product p;
    p.id = -1;
    p.foodType = QStringLiteral("veg");
    p.isAvailable = true;
    ProductFormState s = CS::initialState(p);
    s.name = QStringLiteral(" Dal Makhani ");
    s.currentPortions[0]["price"] = 150.0;
    s.currentImages = {Json::parse(R"({"id":"new_image_1","url":"http://x/d.jpg","order":1,"is_primary":true})")};
    // A file still waiting for its upload adds a second image entry with a placeholder URL, after
    // the picture that already has one.
    s.pendingFile = QStringLiteral("/tmp/late.png");
    // These entries are bare data: no action, no product id and no placeholder portion id.
    EXPECT_EQ(CS::createPortionEntries(s),
              Json::parse(R"([{"label":"regular","price":150.0,"discount_price":null,"product_type":"full","is_available":true,"order":1}])"));
    EXPECT_EQ(CS::createImageEntries(s),
              Json::parse(R"([{"url":"http://x/d.jpg","order":1},{"url":"TEMP_URL_PLACEHOLDER","order":1}])"));
    // The category ids come from the argument, since nothing is selected in the state at this
    // point. Unlike the change computation, every field is present, including the empty
    // description.
    EXPECT_EQ(CS::createProductData(s, {4, 9}),
              Json::parse(R"({"product_name":"Dal Makhani","description":"","food_type":"veg","is_featured_product":false,"is_available":true,"category_ids":[4,9]})"));
    const Product saved = CS::savedProduct(s, {Json::parse(R"({"id":4,"category_name":"Mains","order":10,"is_active":true})")},
                                           55, {}, 0);
    // The state now selects 4 and 9, but the list handed over knows only 4. The copy keeps both,
    // and 9 gets the name "Unknown" so that the selection is not lost.
    s.selectedCategoryIds = {4, 9};
    const Product withCategories = CS::savedProduct(s, {Json::parse(R"({"id":4,"category_name":"Mains","order":10,"is_active":true})")}, 55, {}, 0);
    EXPECT_EQ(saved.productName, QStringLiteral("Dal Makhani"));
    ASSERT_EQ(withCategories.categories.size(), 2u);
    EXPECT_EQ(withCategories.categories[1], Json::parse(R"({"id":9,"category_name":"Unknown"})"));
}
