/*
 * Checks the reading and writing of a user with its nested organization and config. One complete
 * document serves as the base: it is read field by field and written back, then changed a little
 * at a time to show which keys are required and which types are refused. The organization and
 * config are also tested alone, for the choice between two name keys and for the exact keys and
 * nulls that the writers give.
 */
#include "app/models/user.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

Json parse(const char *text) { return Json::parse(text); }

// Complete and valid, so a test that alters one key can blame the outcome on that key. It holds
// both organization_name and name, with different values, to show which one wins.
Json fullUser()
{
    return parse(R"({"id": 4, "phone_number": "9876543210", "first_name": "Asha", "last_name": "K", "role": "owner",
                     "organization": {"id": 3, "organization_name": "Acme Cafe", "name": "ignored", "slug": "acme-cafe",
                                      "logo": "https://x/logo.png", "app_icon": null, "description": "d",
                                      "config": {"owner_table_narrative": "Counter", "tax_included": false,
                                                 "gst_number": "GST1", "wallet_cashback_max_limit": 100,
                                                 "wallet_cashback_percentage": 2.5}}})");
}

}  // namespace

TEST(UserFromJson, FullUser)
{
    const User u = User::fromJson(fullUser());
    EXPECT_EQ(u.id, 4);
    EXPECT_EQ(u.role, "owner");
    ASSERT_TRUE(u.organization.has_value());
    EXPECT_EQ(u.organization->name, "Acme Cafe");
    EXPECT_EQ(u.organization->slug, "acme-cafe");
    EXPECT_FALSE(u.organization->appIcon.has_value());
    ASSERT_TRUE(u.organization->config.has_value());
    const Config &c = *u.organization->config;
    EXPECT_EQ(c.ownerTableNarrative, "Counter");
    EXPECT_EQ(c.taxIncluded, false);
    // The document holds the integer 100; cashback figures accept integers and reals alike and are
    // kept as reals.
    EXPECT_EQ(c.walletCashbackMaxLimit, 100.0);
    EXPECT_EQ(c.walletCashbackPercentage, 2.5);
    EXPECT_FALSE(c.walletCashbackMinOrderValue.has_value());
    EXPECT_EQ(User::fromJson(u.toJson()), u);
}

TEST(UserFromJson, VariationsTable)
{
    // Ids must be JSON integers, so 3.0 is refused, while a cashback limit of 100.0 is fine. Names
    // and role may be absent but not of another type. An organization may be absent, but one that
    // is present needs a config with a narrative.
    struct Case {
        const char *name;
        const char *patch;
        bool ok;
    } cases[] = {
        {"organization null", R"({"organization": null})", true},
        {"names absent", R"({"phone_number": null, "first_name": null, "last_name": null, "role": null})", true},
        {"first name as number", R"({"first_name": 5})", false},
        {"id as text", R"({"id": "4"})", false},
        {"id missing", R"({"id": null})", false},
        {"organization without config", R"({"organization": {"config": null}})", false},
        {"config without narrative", R"({"organization": {"config": {"owner_table_narrative": null}}})", false},
        {"config not an object", R"({"organization": {"config": "x"}})", false},
        {"organization id as real", R"({"organization": {"id": 3.0}})", false},
        {"cashback as real", R"({"organization": {"config": {"wallet_cashback_max_limit": 100.0}}})", true},
        {"cashback as text", R"({"organization": {"config": {"wallet_cashback_max_limit": "100"}}})", false},
        {"tax included as text", R"({"organization": {"config": {"tax_included": "true"}}})", false},
        {"slug as number", R"({"organization": {"slug": 7}})", false},
        {"organization as list", R"({"organization": []})", false},
    };
    for (const auto &c : cases) {
        // A fresh copy each round, so that one case's patch does not carry over into the next.
        Json json = fullUser();
        // A merge patch goes into objects key by key, removes a key whose patch value is null, and
        // replaces anything else. So {"organization": {"config": null}} takes out only the config
        // and leaves the id and names, and {"id": null} tests a missing id, not a null one.
        json.merge_patch(parse(c.patch));
        if (c.ok)
            EXPECT_NO_THROW(User::fromJson(json)) << c.name;
        else
            EXPECT_THROW(User::fromJson(json), std::exception) << c.name;
    }
    // The table only shows that absent names are accepted; this shows that they are read as empty
    // text.
    Json noNames = fullUser();
    noNames.erase("role");
    noNames.erase("first_name");
    const User u = User::fromJson(noNames);
    EXPECT_EQ(u.role, "");
    EXPECT_EQ(u.firstName, "");
}

TEST(OrganizationFromJson, NameKeys)
{
    // Each literal carries a config with a narrative, because without it fromJson would throw
    // before a name could be compared.
    auto nameOf = [](const char *json) { return Organization::fromJson(Json::parse(json)).name; };
    EXPECT_EQ(nameOf(R"({"id": 1, "name": "B", "organization_name": "A", "config": {"owner_table_narrative": "c"}})"), "A");
    // A null organization_name counts as absent, so the reader goes on to name.
    EXPECT_EQ(nameOf(R"({"id": 1, "name": "B", "organization_name": null, "config": {"owner_table_narrative": "c"}})"),
              "B");
    EXPECT_EQ(nameOf(R"({"id": 1, "config": {"owner_table_narrative": "c"}})"), "");
}

TEST(OrganizationWriter, WithoutConfigWritesEmptyObjectThatDoesNotReadBack)
{
    Organization o;
    o.id = 3;
    o.name = QStringLiteral("Acme");
    const Json out = o.toJson();
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it)
        keys.push_back(it.key());
    // The list is in the order of writing; sorted keys would start with app_icon.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "description", "slug", "logo", "app_icon", "config"}));
    EXPECT_TRUE(out["config"].is_object());
    EXPECT_TRUE(out["config"].empty());
    // The empty config lacks the narrative that the reader requires, so an organization without a
    // config cannot make the round trip.
    EXPECT_THROW(Organization::fromJson(out), std::exception);

    Config c;
    c.ownerTableNarrative = QStringLiteral("Counter");
    c.walletCashbackMaxLimit = 100.0;
    const Json cj = c.toJson();
    // Unset values are written as null, not left out, and 100.0 keeps its decimal. The raw strings
    // join into one text, so each part but the last must end with its comma.
    EXPECT_EQ(cj.dump(), R"({"owner_table_narrative":"Counter","tax_included":null,"gst_number":null,"pan_number":null,)"
                         R"("bill_footer":null,"is_cashback_enabled":null,"app_primary_color":null,)"
                         R"("wallet_cashback_max_limit":100.0,"wallet_cashback_percentage":null,)"
                         R"("wallet_cashback_min_order_value":null})");
}
