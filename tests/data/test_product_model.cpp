/*
 * Checks that a product is read strictly, with only its order and its three lists optional, and is
 * written back without loss. Variants, images and categories stay raw JSON, so keys the program
 * does not know survive the trip.
 */
#include "app/models/product.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The "extra" key, the real 2.0, the price text "120.00" and the explicit null are the details a
// typed conversion would lose or rewrite.
const char *kProduct = R"({"id": 12, "product_name": "Paneer Tikka", "description": "", "food_type": "veg",
  "is_featured_product": true, "is_available": false, "order": 3,
  "variants": [{"id": -1, "label": "Half", "price": "120.00", "discount_price": null, "product_type": "half",
                "is_available": true, "order": 0, "extra": {"kept": [1, 2.0]}}],
  "images": [{"id": 1, "url": "https://x/p.jpg", "order": 0}],
  "categories": [{"id": 2, "category_name": "Starters", "order": 1, "is_active": true}]})";

}  // namespace

TEST(ProductFromJson, RoundTripKeepsNestedObjectsByteForByte)
{
    const Json in = Json::parse(kProduct);
    const Product p = Product::fromJson(in);
    EXPECT_EQ(p.id, 12);
    EXPECT_EQ(p.description, "");
    EXPECT_TRUE(p.isFeaturedProduct);
    EXPECT_FALSE(p.isAvailable);
    EXPECT_EQ(p.order, 3);
    ASSERT_EQ(p.variants.size(), 1u);
    EXPECT_EQ(p.variants[0]["price"], "120.00");
    // Comparing the dumps as text also catches reordered keys and 2.0 turning into 2, which a
    // comparison by value could miss.
    EXPECT_EQ(p.toJson().dump(), in.dump());
}

TEST(ProductFromJson, VariationsTable)
{
    struct Case {
        const char *name;
        const char *patch;
        bool ok;
    } cases[] = {
        {"lists and order missing", R"({"order": null, "variants": null, "images": null, "categories": null})", true},
        {"description null", R"({"description": null})", false},
        {"description number", R"({"description": 1})", false},
        {"id text", R"({"id": "12"})", false},
        {"id real", R"({"id": 12.0})", false},
        {"name missing", R"({"product_name": null})", false},
        {"food type number", R"({"food_type": 1})", false},
        {"featured as 1", R"({"is_featured_product": 1})", false},
        {"available as text", R"({"is_available": "true"})", false},
        {"order as text", R"({"order": "3"})", false},
        {"variants as object", R"({"variants": {}})", false},
        {"images holding a number", R"({"images": [5]})", false},
    };
    for (const auto &c : cases) {
        Json json = Json::parse(kProduct);
        // A null in a patch deletes the key, so "description null" really tests a missing
        // description. An empty one is accepted.
        json.merge_patch(Json::parse(c.patch));
        if (c.ok)
            EXPECT_NO_THROW(Product::fromJson(json)) << c.name;
        else
            EXPECT_THROW(Product::fromJson(json), std::exception) << c.name;
    }
    // The table only shows that missing lists do not throw; this part checks that they come out
    // empty and the order as 0.
    Json bare = Json::parse(kProduct);
    for (const char *key : {"order", "variants", "images", "categories"})
        bare.erase(key);
    const Product p = Product::fromJson(bare);
    EXPECT_EQ(p.order, 0);
    EXPECT_TRUE(p.variants.empty() && p.images.empty() && p.categories.empty());
}
