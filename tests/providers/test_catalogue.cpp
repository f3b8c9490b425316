// The menu holder, the menu management service and the menu-photo upload
// against the local back end.
#include "app/api/api_client.h"
#include "app/api/image_picker.h"
#include "app/api/menu_management_service.h"
#include "app/api/menu_service.h"
#include "app/providers/menu_provider.h"
#include "app/providers/menu_upload_provider.h"
#include "app/utils/app_exception.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Fixture for the menu holder and its services against the shared back end. Products changed by
// one test stay changed for the next, so tests compare with what they have just loaded instead of
// fixed counts.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sharedBackend().isRunning()) << sharedBackend().startError().toStdString();
        signInClient();
        // Points the storage singleton at a scratch folder of this fixture, which keeps a sort
        // option saved by a test out of the store other fixtures use.
        StorageManager::resetInstance(makeScratchDir(QStringLiteral("catalogue-store")));
        sharedBackend().clearFaults();
        sharedBackend().clearRequests();
    }
    void TearDown() override { sharedBackend().clearFaults(); }
};

// Counts the change signals of a holder. The connected lambda keeps the address of this object, so
// the counter must not be copied or moved, and the holder must not signal after the counter is
// gone.
struct Changes {
    int count = 0;
    template <typename Holder>
    explicit Changes(Holder *holder)
    {
        QObject::connect(holder, &Holder::changed, [this] { ++count; });
    }
};

// Builds an available vegetarian product. Each category id c gets the name "C" plus the id and an
// order equal to the id, so {1, 2} gives C1 and C2 in that order.
Product product(int64_t id, const char *name, const char *description, std::vector<int64_t> categories)
{
    Product p;
    p.id = id;
    p.productName = QString::fromUtf8(name);
    p.description = QString::fromUtf8(description);
    p.foodType = QStringLiteral("veg");
    p.isAvailable = true;
    for (int64_t c : categories)
        p.categories.push_back(Json{{"id", c}, {"category_name", "C" + std::to_string(c)}, {"order", c}, {"is_active", true}});
    return p;
}

// The file has the requested length but is not a complete picture: four bytes are written and the
// rest comes from resize. That is enough where size and name matter and nothing decodes the image.
QString writeImage(const QString &dir, const QString &name, qint64 size = 4096)
{
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("\xFF\xD8\xFF\xE0", 4));
    f.resize(size);
    return path;
}

// Gives the body of the newest request on a path, whatever its method, or null when there was
// none. On a path that is both read and written, it has to be called before a later read is
// logged.
TestJson lastBody(const QString &path)
{
    const TestJson all = requestsTo(path);
    return all.empty() ? TestJson() : all.back()["json"];
}

}  // namespace

TEST_F(Catalogue, LoadsOnceAndOrdersCategories)
{
    MenuProvider menu;
    await(menu.loadProducts());
    ASSERT_TRUE(menu.hasData()) << menu.error().value_or(QString()).toStdString();
    EXPECT_FALSE(menu.error().has_value());
    EXPECT_EQ(requestsTo(QStringLiteral("products/")).size(), 1u);
    EXPECT_EQ(requestsTo(QStringLiteral("categories/")).size(), 1u);
    // Compares neighbours, and equal orders are allowed, so ties may stand either way round.
    for (int i = 1; i < menu.categories().size(); ++i)
        EXPECT_LE(menu.categories()[i - 1]["order"].get<int64_t>(), menu.categories()[i]["order"].get<int64_t>());
    EXPECT_EQ(menu.filteredProducts().size(), menu.products().size());

    Changes changes(&menu);
    // A second load without force must cost nothing: no further request and no change signal,
    // hence no needless redraw. The counter is attached after the first load so that it starts at
    // 0 here.
    await(menu.loadProducts());
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(requestsTo(QStringLiteral("products/")).size(), 1u);
}

// The category request fails once while products load normally. The holder then derives categories
// from the products it has and reports no error, because the menu is still usable.
TEST_F(Catalogue, CategoriesFallBackToThoseOfTheProducts)
{
    sharedBackend().addFault({{"path", "categories/"}, {"status", 500}, {"times", 1}});
    MenuProvider menu;
    await(menu.loadProducts());
    ASSERT_TRUE(menu.hasData());
    EXPECT_FALSE(menu.error().has_value());
    EXPECT_FALSE(menu.categories().isEmpty());
    EXPECT_EQ(menu.categories(), MenuProvider::categoriesFromProducts(menu.products()));
}

TEST_F(Catalogue, FailedReloadKeepsTheCatalogueOnScreen)
{
    MenuProvider menu;
    await(menu.loadProducts());
    // The count before the failures is the yardstick. It must be above 0, otherwise "unchanged"
    // would also hold for a catalogue that had been emptied.
    const auto shown = menu.products().size();
    ASSERT_GT(shown, 0);

    struct Case {
        const char *name;
        TestJson fault;
        const char *message;
    };
    // One reload fails on its status, the other on content: status 200 with the list [1], whose
    // entry is a number where a product object is needed. Both must end in the same general text,
    // with no parser detail shown.
    const Case cases[] = {
        {"server error", {{"path", "products/"}, {"status", 500}, {"times", 1}},
         "An unexpected error occurred. Please try again."},
        {"entry that is not an object", {{"path", "products/"}, {"status", 200}, {"body", "[1]"}, {"times", 1}},
         "An unexpected error occurred. Please try again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sharedBackend().addFault(c.fault);
        // The load is forced, since without that the holder would keep its data and never meet the
        // fault. Each fault lasts for one request, so the second case starts without the first
        // one's fault.
        await(menu.loadProducts(true));
        EXPECT_EQ(menu.error(), QString::fromUtf8(c.message));
        EXPECT_EQ(menu.products().size(), shown);
        EXPECT_FALSE(menu.isLoading());
    }
}

// Checks the matching rule by itself, then together with the category filter. It needs no back
// end, as products are added to the holder directly.
TEST(MenuRules, SearchAndCategoryFilter)
{
    const Product tikka = product(1, "Paneer Tikka", "", {1});
    const Product fried = product(2, "Fish", "Pan-fried in butter", {2});
    const Product plain = product(3, "Paneer", "", {1, 2});
    struct Case {
        const char *query;
        const Product *p;
        bool match;
    };
    // Name and description both count and case does not: "pan" finds "Pan-fried" in a description
    // and "PANEER" finds "Paneer". The text is not trimmed, so " pan" misses "Paneer", and an
    // empty text matches everything.
    const Case cases[] = {{"pan", &tikka, true},   {"pan", &fried, true},  {" pan", &plain, false},
                          {"", &plain, true},      {"PANEER", &plain, true}, {"butter", &tikka, false}};
    for (const Case &c : cases)
        EXPECT_EQ(MenuProvider::matchesSearch(*c.p, QString::fromUtf8(c.query)), c.match) << c.query;

    MenuProvider menu;
    menu.addProduct(tikka);
    menu.addProduct(fried);
    menu.addProduct(plain);
    // Both filters must hold at once. Category 2 leaves the fish and the plain paneer; adding
    // "paneer" leaves product 3 alone, because the tikka is in category 1. An unknown category
    // such as 77 gives an empty list, not the unfiltered one.
    menu.setCategoryFilter(2);
    EXPECT_EQ(menu.filteredProducts().size(), 2);
    menu.setSearchQuery(QStringLiteral("paneer"));
    ASSERT_EQ(menu.filteredProducts().size(), 1);
    EXPECT_EQ(menu.filteredProducts()[0].id, 3);
    menu.setCategoryFilter(77);
    EXPECT_TRUE(menu.filteredProducts().isEmpty());
    menu.clearFilters();
    EXPECT_EQ(menu.filteredProducts().size(), 3);
}

// The search reads each product's lower-cased text, kept from the last
// change of the catalogue: every change reaches it.
TEST(MenuRules, SearchFollowsEveryChangeOfTheCatalogue)
{
    MenuProvider menu;
    menu.addProduct(product(1, "Paneer Tikka", "", {1}));
    menu.addProduct(product(2, "Fish", "Pan-fried", {2}));
    menu.setSearchQuery(QStringLiteral("PAN"));
    // Matches are positions in the product list, not product ids: products 1 and 2 are found at 0
    // and 1.
    EXPECT_EQ(menu.searchMatches(), (QList<int>{0, 1}));
    // The search text stays "PAN" while the product's name changes, so the matches must be worked
    // out again without a new query.
    menu.updateProduct(product(1, "Dal Makhani", "", {1}));  // renamed
    EXPECT_EQ(menu.searchMatches(), (QList<int>{1}));
    menu.setSearchQuery(QStringLiteral("makh"));
    EXPECT_EQ(menu.searchMatches(), (QList<int>{0}));
    menu.addProduct(product(3, "Makhana Kheer", "", {2}));
    EXPECT_EQ(menu.searchMatches(), (QList<int>{0, 2}));
    // The argument is an id. Removing product 1 moves the ones behind it forward, so "Makhana
    // Kheer" goes from position 2 to 1, and a kept list of positions would now point past it.
    menu.removeProduct(1);
    EXPECT_EQ(menu.searchMatches(), (QList<int>{1}));
    ASSERT_EQ(menu.filteredProducts().size(), 1);
    EXPECT_EQ(menu.filteredProducts()[0].id, 3);
    menu.clearAllData();
    EXPECT_TRUE(menu.searchMatches().isEmpty());
}

// The search within the matches of a shorter text it grew from, and the
// matches of texts typed before kept for the way back: after every step the
// matches are those of the products as they are, read one by one.
TEST(MenuRules, TypedAndDeletedLettersMatchTheProductsAsTheyAre)
{
    MenuProvider menu;
    menu.addProduct(product(1, "Paneer Tikka", "", {1}));
    menu.addProduct(product(2, "Fish", "Pan-fried", {2}));
    menu.addProduct(product(3, "Pani Puri", "tangy water", {1}));
    menu.addProduct(product(4, "Dal", "", {2}));
    // One step of the typing session: a label for the failure trace and the action itself, which
    // either changes the search text or changes the catalogue while a search is active.
    struct Step {
        const char *what;
        std::function<void()> act;
    };
    // Returns an action that keeps the pointer to the text, so the text must outlive the step
    // list; the string literals used here do.
    auto search = [&](const char *text) { return [&menu, text] { menu.setSearchQuery(QString::fromUtf8(text)); }; };
    // The order is the point of this list. Catalogue changes come between texts that were searched
    // before, so matches kept for "pan" become outdated. After the rename, product 1 has to leave
    // them; after the new description, product 4 has to enter them, although it was not in the
    // earlier list that a narrower search would start from.
    const Step steps[] = {
        {"p", search("p")},
        {"pa", search("pa")},
        {"pan", search("pan")},
        {"pane", search("pane")},
        {"back to pan", search("pan")},
        {"back to pa", search("pa")},
        {"PAN in capitals", search("PAN")},
        {"pani", search("pani")},
        {"pan, a text typed before", search("pan")},
        {"renamed out of pan", [&] { menu.updateProduct(product(1, "Tikka", "", {1})); }},
        {"pane after the rename", search("pane")},
        {"pan after the rename", search("pan")},
        {"described into pan", [&] { menu.updateProduct(product(4, "Dal", "with paneer", {2})); }},
        {"pa after the description", search("pa")},
        {"pan after the description", search("pan")},
        {"added while pan", [&] { menu.addProduct(product(5, "Pancake", "", {1})); }},
        {"pa after the addition", search("pa")},
        {"pan after the addition", search("pan")},
        {"removed while pan", [&] { menu.removeProduct(3); }},
        {"pani after the removal", search("pani")},
        {"empty", search("")},
        {"pan from empty", search("pan")},
        {"a text that is no beginning of the last", search("ish")},
        {"nothing matches", search("zzz")},
        {"back to z", search("z")},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        QList<int> expected;
        // The expected positions come from testing each product by itself, with nothing remembered
        // between steps. At "pan" they are 0, 1, 2 at first, 1, 2 after the rename, 1, 2, 3 after
        // the description and 1, 2, 3, 4 with the pancake. Removing product 3 shifts those behind
        // it, giving 1, 2, 3.
        for (int i = 0; i < menu.products().size(); ++i) {
            if (MenuProvider::matchesSearch(menu.products()[i], menu.searchQuery()))
                expected << i;
        }
        EXPECT_EQ(menu.searchMatches(), expected) << menu.searchQuery().toStdString();
    }
}

TEST(MenuRules, CategoryCacheOperations)
{
    // The categories are added out of order, with orders 2, 1 and 0, so the holder has to sort
    // them by that number on every addition.
    MenuProvider menu;
    menu.addCategoryDirectly(Json{{"id", 2}, {"category_name", "Main"}, {"order", 2}});
    menu.addCategoryDirectly(Json{{"id", 1}, {"category_name", "Starters"}, {"order", 1}});
    menu.addCategoryDirectly(Json{{"id", 3}, {"category_name", "beverages"}, {"order", 0}});
    QStringList names;
    for (const Json &c : menu.categories())
        names << QString::fromStdString(c["category_name"].get<std::string>());
    // The saved order, never the names': what the next load and "Manage
    // Categories" show.
    EXPECT_EQ(names, QStringList({"beverages", "Starters", "Main"}));
    menu.updateCategoryDirectly(1, QStringLiteral("Appetizers"));
    EXPECT_EQ(menu.categories()[1]["category_name"], "Appetizers");  // a rename keeps its place
    Changes changes(&menu);
    // An unknown id changes nothing and must not signal a change either.
    menu.updateCategoryDirectly(99, QStringLiteral("Nothing"));
    EXPECT_EQ(changes.count, 0);

    // Removing the last product of a category drops the category.
    menu.addProduct(product(1, "Tea", "", {3}));
    menu.addProduct(product(2, "Dal", "", {2}));
    // Product 1 was the last in category 3, so that category goes. Category 1 has no product in
    // this test and goes as well, which leaves category 2 alone, still used by the dal.
    menu.removeProduct(1);
    ASSERT_EQ(menu.categories().size(), 1);
    EXPECT_EQ(menu.categories()[0]["id"], 2);
}

TEST_F(Catalogue, SortOptionIsStoredAndKeptByClearing)
{
    MenuProvider menu;
    await(menu.setSortOption(QStringLiteral("price_low_to_high")));
    EXPECT_EQ(StorageManager::instance().getMenuSortOption(), "price_low_to_high");
    // Clearing drops the catalogue but not the sort choice, which is a setting of the user and not
    // menu data.
    menu.clearAllData();
    EXPECT_EQ(menu.sortOption(), "price_low_to_high");
    // A second holder starts without the choice in memory, so finding it after the load shows that
    // it was read back from storage.
    MenuProvider next;
    await(next.loadProducts());
    EXPECT_EQ(next.sortOption(), "price_low_to_high");
}

TEST_F(Catalogue, BulkReorderAndBulkUpdateRoundTrips)
{
    MenuProvider menu;
    await(menu.loadProducts());
    ASSERT_GE(menu.products().size(), 2);
    const int64_t first = menu.products()[0].id;
    const int64_t second = menu.products()[1].id;
    // The orders reverse the first two products, 20 against 10, and std::nullopt says that no
    // category is to be moved.
    await(MenuService().bulkReorder(std::nullopt, Json::array({{{"id", first}, {"order", 20}}, {{"id", second}, {"order", 10}}})));
    // The reorder went past the holder, so a forced load is needed to see it; a plain one would
    // keep the old orders.
    await(menu.loadProducts(true));
    // Looks products up by id, because their places in the list may change with the new order. A
    // missing product gives -1, which equals neither expected value.
    auto orderOf = [&](int64_t id) {
        for (const Product &p : menu.products())
            if (p.id == id)
                return p.order;
        return int64_t(-1);
    };
    EXPECT_EQ(orderOf(first), 20);
    EXPECT_EQ(orderOf(second), 10);

    MenuManagementService service;
    // Nothing to change still posts an empty change set.
    await(service.bulkUpdateProduct(std::nullopt, Json::object(), first, std::nullopt));
    EXPECT_EQ(lastBody(QStringLiteral("menu/bulk-update/")), TestJson::object());

    // The shapes of the image entries (answered without applying them).
    const Json images = Json::array({{{"url", ""}, {"order", 2}},
                                     {{"url", "https://img.example/p.jpg"}},
                                     {{"action", "delete"}, {"id", 9}}});
    sharedBackend().addFault({{"path", "menu/bulk-update/"}, {"status", 200}, {"body", "{}"}, {"times", 1}});
    await(service.bulkUpdateProduct(images, Json{{"product_name", "Renamed dish"}}, first, std::nullopt));
    const TestJson body = lastBody(QStringLiteral("menu/bulk-update/"));
    ASSERT_EQ(body["images"].size(), 2u);
    EXPECT_EQ(body["images"][0], TestJson::parse(R"({"action":"create","data":{"product":)" + std::to_string(first)
                                                 + R"(,"url":"https://img.example/p.jpg","order":1}})"));
    EXPECT_EQ(body["images"][1]["action"], "delete");
    EXPECT_EQ(body["products"][0], TestJson::parse(R"({"action":"update","id":)" + std::to_string(first)
                                                   + R"(,"data":{"product_name":"Renamed dish"}})"));
    // The rename itself, applied by the back end.
    await(service.bulkUpdateProduct(std::nullopt, Json{{"product_name", "Renamed dish"}}, first, std::nullopt));
    await(menu.loadProducts(true));
    // The reloaded list is searched for id and new name together, so another dish with the same
    // name would not satisfy the check.
    bool renamed = false;
    for (const Product &p : menu.products())
        renamed = renamed || (p.id == first && p.productName == "Renamed dish");
    EXPECT_TRUE(renamed);
}

TEST_F(Catalogue, NewProductWithAPhotoReplacesThePlaceholder)
{
    const QString dir = makeScratchDir(QStringLiteral("new-product"));
    const QString photo = writeImage(dir, QStringLiteral("IMG_0001.png"));
    MenuManagementService service;
    // The two variants differ on purpose: one price is text and the other a number, and the first
    // has no availability while the second has no type. Values the caller left out must not stop
    // the creation.
    const Json variants = Json::array({{{"label", "Half"}, {"price", "120"}, {"product_type", "half"}, {"order", 1}},
                                       {{"label", "Full"}, {"price", 200}, {"is_available", true}, {"order", 2}}});
    // The placeholder marks where the address of the uploaded photo belongs, since it is unknown
    // until the upload has been answered. The upload must therefore come before the change set.
    const Json images = Json::array({{{"url", MenuManagementService::kImageUrlPlaceholder.toStdString()}, {"order", 1}}});
    const Json data = {{"product_name", "Paneer  Tikka (Large)!"}, {"description", ""}, {"food_type", "veg"},
                       {"is_featured_product", false}, {"is_available", true}};
    const Json answer = await(service.createNewProductWithBulkUpdate(photo, images, data, variants));
    EXPECT_TRUE(answer.is_object());

    const TestJson upload = requestsTo(QStringLiteral("upload-image/"));
    ASSERT_EQ(upload.size(), 1u);
    // Stays empty if no image part was sent, and the pattern below then fails instead of passing
    // unnoticed.
    QString fileName;
    for (const TestJson &part : upload[0]["parts"]) {
        if (part["name"] == "image")
            fileName = QString::fromStdString(part["filename"]);
        if (part["name"] == "product_name") {
            EXPECT_EQ(part["value"], "Paneer  Tikka (Large)!");
        }
    }
    // The name comes from the product, not from the picked IMG_0001.png. "Paneer  Tikka (Large)!"
    // becomes paneer_tikka_large: lower case, the double space as one underscore, brackets and
    // exclamation mark gone. Fourteen digits and .jpg follow, even though the photo was a .png.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^paneer_tikka_large_\\d{14}\\.jpg$")).match(fileName).hasMatch())
        << fileName.toStdString();

    const TestJson body = lastBody(QStringLiteral("menu/bulk-update/"));
    EXPECT_EQ(body["products"][0]["action"], "create");
    // The product has no id yet, so a temporary one ties its variants to it within the same change
    // set. It must be the same text in both places.
    const std::string tempId = body["products"][0]["temp_id"];
    EXPECT_EQ(tempId.rfind("new_product_", 0), 0u);
    ASSERT_EQ(body["variants"].size(), 2u);
    EXPECT_EQ(body["variants"][0]["data"]["product_temp_id"], tempId);
    // Values the caller did not give for this variant are sent as null, not filled with a default.
    EXPECT_TRUE(body["variants"][0]["data"]["discount_price"].is_null());
    EXPECT_TRUE(body["variants"][0]["data"]["is_available"].is_null());
    ASSERT_EQ(body["images"].size(), 1u);
    const std::string url = body["images"][0]["data"]["url"];
    EXPECT_NE(url, MenuManagementService::kImageUrlPlaceholder.toStdString());
    EXPECT_FALSE(url.empty());
    EXPECT_EQ(body["images"][0]["data"]["order"], 1);
    // Searches the whole body as text, so a placeholder left in any other field would be noticed
    // too.
    EXPECT_EQ(body.dump().find("TEMP_URL_PLACEHOLDER"), std::string::npos);
}

TEST_F(Catalogue, FailedPhotoUploadSendsNoChangeSet)
{
    const QString photo = writeImage(makeScratchDir(QStringLiteral("upload-fail")), QStringLiteral("a.jpg"));
    // The upload is refused with status 200, so the service has to read the success flag; the
    // status alone would let the creation go on with no photo address.
    sharedBackend().addFault({{"path", "upload-image/"}, {"status", 200},
                              {"body", R"({"success": false, "message": "File too large"})"}, {"times", 1}});
    MenuManagementService service;
    try {
        await(service.createNewProductWithBulkUpdate(photo, Json::array(), Json{{"product_name", "Dal"}}, Json::array()));
        ADD_FAILURE() << "the upload failed";
    } catch (const AppException &e) {
        // Each stage puts its own words in front, so the server's reason, "File too large", is
        // still at the end of the text.
        EXPECT_EQ(e.message(), "Failed to create new product: Image upload failed: File too large");
    }
    // The failed upload must stop the sequence before the change set, or a dish without its photo
    // would be created.
    EXPECT_TRUE(requestsTo(QStringLiteral("menu/bulk-update/")).empty());

    // Without a photo, a placeholder is simply left out.
    await(service.createNewProductWithBulkUpdate(std::nullopt,
                                                 Json::array({{{"url", "TEMP_URL_PLACEHOLDER"}, {"order", 1}}}),
                                                 Json{{"product_name", "Dal"}, {"description", ""}, {"food_type", "veg"},
                                                      {"is_featured_product", false}, {"is_available", true}},
                                                 Json::array({{{"label", "regular"}, {"price", 90}, {"product_type", "full"},
                                                               {"is_available", true}, {"order", 1}}})));
    // The list of images is sent empty; the key itself does not disappear.
    EXPECT_EQ(lastBody(QStringLiteral("menu/bulk-update/"))["images"], TestJson::array());
}

TEST_F(Catalogue, CategoryCreationOfTheManagementService)
{
    // The order and the active flag are given by the caller and both reach the body, unlike
    // CategoryService, whose body has no order.
    const Json created = await(MenuManagementService().createCategory(QStringLiteral("Soups"), true, 10));
    EXPECT_EQ(lastBody(QStringLiteral("categories/")), TestJson({{"category_name", "Soups"}, {"order", 10}, {"is_active", true}}));
    EXPECT_EQ(created["category_name"], "Soups");

    // Deleting a product through the change set, then reloading.
    MenuProvider menu;
    await(menu.loadProducts());
    ASSERT_TRUE(menu.hasData());
    // The id is copied before the deletion because the reload replaces the products it was read
    // from.
    const int64_t gone = menu.products().back().id;
    await(MenuManagementService().deleteProduct(gone));
    EXPECT_EQ(lastBody(QStringLiteral("menu/bulk-update/")),
              TestJson::parse(R"({"products":[{"action":"delete","id":)" + std::to_string(gone) + "}]}"));
    // The deletion went through the service and not the holder, so the holder knows of it only
    // after a forced load.
    await(menu.loadProducts(true));
    for (const Product &p : menu.products())
        EXPECT_NE(p.id, gone);
}

// Menu-photo upload: batches of two, totals, the reload, and a failing batch.
TEST_F(Catalogue, PhotoUploadInBatchesWithAPartialFailure)
{
    const QString dir = makeScratchDir(QStringLiteral("menu-photos"));
    QStringList photos;
    for (int i = 0; i < 5; ++i)
        photos << writeImage(dir, QStringLiteral("p%1.jpg").arg(i));
    MenuProvider menu;
    MenuUploadProvider upload;

    // Every batch answers: 5 photos in 3 requests.
    sharedBackend().addFault({{"path", "menu/upload-menu-images/"}, {"status", 200},
                              {"body", R"({"results": {"products_created": 4, "categories_created": 1}})"}, {"times", 1}});
    sharedBackend().addFault({{"path", "menu/upload-menu-images/"}, {"status", 200},
                              {"body", R"({"results": {"products_created": 3, "categories_created": 0}})"}, {"times", 1}});
    QString success, error;
    await(upload.uploadImages(photos, &menu, [&](const QString &t) { error = t; }, [&](const QString &t) { success = t; },
                              false, 5));
    // The wording follows the number: "1 category" is singular, "7 products" plural.
    EXPECT_EQ(success, "Successfully processed 5 images\nCreated 7 products\nCreated 1 category");
    EXPECT_TRUE(error.isEmpty());
    const TestJson batches = requestsTo(QStringLiteral("menu/upload-menu-images/"));
    ASSERT_EQ(batches.size(), 3u);
    // Counts the files in a request, leaving the form fields aside. Five photos split as 2, 2 and
    // 1.
    auto imageParts = [](const TestJson &request) {
        int n = 0;
        for (const TestJson &part : request["parts"])
            n += part["name"] == "images" ? 1 : 0;
        return n;
    };
    EXPECT_EQ(imageParts(batches[0]), 2);
    EXPECT_EQ(imageParts(batches[2]), 1);
    EXPECT_EQ(requestsTo(QStringLiteral("products/")).size(), 1u);  // the forced reload
    EXPECT_FALSE(upload.isUploading());
    EXPECT_EQ(upload.statusMessage(), "");

    // The second batch fails: no third batch, the error text, and the menu
    // is reloaded since the first batch may have created products.
    sharedBackend().clearRequests();
    // Faults are used in the order they were added, so the first batch succeeds and the second
    // meets the 500.
    sharedBackend().addFault({{"path", "menu/upload-menu-images/"}, {"status", 200},
                              {"body", R"({"results": {"products_created": 2}})"}, {"times", 1}});
    sharedBackend().addFault({{"path", "menu/upload-menu-images/"}, {"status", 500}, {"body", "{}"}, {"times", 1}});
    success.clear();
    await(upload.uploadImages(photos, &menu, [&](const QString &t) { error = t; }, [&](const QString &t) { success = t; },
                              true, 12.5));
    // The success callback stays silent although one batch went through; the caller hears about
    // the failure alone.
    EXPECT_TRUE(success.isEmpty());
    EXPECT_EQ(error, "Upload failed: Exception: Server error occurred. Please try again later.");
    // After a failure the status keeps the error text, whereas after a success it was empty again.
    EXPECT_EQ(upload.statusMessage(), error);
    EXPECT_EQ(requestsTo(QStringLiteral("menu/upload-menu-images/")).size(), 2u);
    // Counting starts anew with each upload: the total is the 2 of this run's first batch, not 9
    // with the 7 from before.
    EXPECT_EQ(upload.productsCreated(), 2);
    EXPECT_FALSE(upload.isUploading());
    EXPECT_EQ(requestsTo(QStringLiteral("products/")).size(), 1u);
}

TEST_F(Catalogue, PhotoUploadValidationAndSecondCall)
{
    const QString dir = makeScratchDir(QStringLiteral("menu-photos-invalid"));
    // One byte over the limit, 10485761 bytes, so the whole upload is refused before a request is
    // made.
    const QString big = writeImage(dir, QStringLiteral("big.jpg"), 10 * 1024 * 1024 + 1);
    MenuProvider menu;
    MenuUploadProvider upload;
    QString error;
    await(upload.uploadImages({big}, &menu, [&](const QString &t) { error = t; }, {}, false, 5));
    EXPECT_EQ(error, "Please select valid images (max 10MB each)");
    EXPECT_TRUE(requestsTo(QStringLiteral("menu/upload-menu-images/")).empty());

    // While one upload runs, a second call sends nothing and calls nobody.
    const QString ok = writeImage(dir, QStringLiteral("ok.jpg"));
    // The delay keeps the first upload open long enough for the second call to arrive while it is
    // running.
    sharedBackend().addFault({{"path", "menu/upload-menu-images/"}, {"delay_ms", 500}, {"times", 1}});
    bool firstDone = false;
    // Starts the upload without waiting for it. The coroutine runs at once up to its first
    // suspension, so it already counts as uploading when the next call is made.
    QCoro::connect(upload.uploadImages({ok}, &menu, {}, {}, false, 5), &upload, [&] { firstDone = true; });
    int calls = 0;
    await(upload.uploadImages({ok}, &menu, [&](const QString &) { ++calls; }, [&](const QString &) { ++calls; }, false, 5));
    EXPECT_EQ(calls, 0);
    // The first upload must finish before the test ends, since its completion handler writes to a
    // local variable and it still uses the local holders.
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(requestsTo(QStringLiteral("menu/upload-menu-images/")).size(), 1u);
}

TEST_F(Catalogue, PhotoUploadProgressFollowsTheClock)
{
    const Timestamp start = Timestamp::parseIso8601("2031-01-01T10:00:00Z").value();
    // Progress is measured on this clock, which moves only when the test sets it, so the steps
    // below do not depend on real time.
    ScopedTestClock clock(start);
    const QString dir = makeScratchDir(QStringLiteral("menu-progress"));
    MenuProvider menu;
    MenuUploadProvider upload;

    // One photo: a 40 s estimate.
    sharedBackend().addFault({{"path", "menu/upload-menu-images/"}, {"delay_ms", 1500}, {"times", 1}});
    bool done = false;
    QCoro::connect(upload.uploadImages({writeImage(dir, QStringLiteral("one.jpg"))}, &menu, {}, {}, false, 5), &upload,
                   [&] { done = true; });
    ASSERT_TRUE(upload.isTicking());
    struct Step {
        int seconds;
        double progress;
        bool ticking;
    };
    // At 20 s the progress is 20 / 40 = 0.5. At 45 s it would be 1.125 and is held at 0.99, as the
    // answer has not come. Ticking goes on up to twice the estimate: still on at 80 s, off at 81
    // s, with the progress left where it was.
    const Step steps[] = {{20, 0.5, true}, {45, 0.99, true}, {80, 0.99, true}, {81, 0.99, false}};
    for (const Step &s : steps) {
        clock.clock().set(start.addSeconds(s.seconds));
        upload.tick();
        EXPECT_DOUBLE_EQ(upload.progress(), s.progress) << s.seconds;
        EXPECT_EQ(upload.isTicking(), s.ticking) << s.seconds;
    }
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));

    // Five photos: the third batch starts at 0.8.
    sharedBackend().clearRequests();
    QStringList five;
    for (int i = 0; i < 5; ++i)
        five << writeImage(dir, QStringLiteral("f%1.jpg").arg(i));
    // Two instant answers followed by a delayed one hold the upload inside its third batch, where
    // the starting progress can be read.
    sharedBackend().addFault({{"path", "menu/upload-menu-images/"}, {"times", 2}, {"status", 200}, {"body", "{}"}});
    sharedBackend().addFault({{"path", "menu/upload-menu-images/"}, {"delay_ms", 1500}, {"times", 1}});
    done = false;
    QCoro::connect(upload.uploadImages(five, &menu, {}, {}, false, 5), &upload, [&] { done = true; });
    // Three logged requests mean that two batches are finished and the third is on its way.
    ASSERT_TRUE(waitUntil([] { return requestsTo(QStringLiteral("menu/upload-menu-images/")).size() == 3; }));
    upload.tick();
    // Four of five photos are done, 4 / 5 = 0.8. The clock has not moved since the upload began,
    // so the running batch adds nothing to that.
    EXPECT_DOUBLE_EQ(upload.progress(), 0.8);
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
}
