#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace quorvel {

// The longest text, in characters (UTF-16 units, as a text field counts
// them), that each kind of field takes, by the key the field is sent under.
// The forms stop typing there and the back end (tools/local-backend) refuses
// more, so a form can never send what the back end turns away.
struct FieldLimits {
    enum class Kind { Name, OrganizationName, Vendor, Notes, Url, Text };

    static constexpr int kName = 150;              // names and labels: people, products, portions, categories, items
    static constexpr int kOrganizationName = 100;  // the restaurant's name
    static constexpr int kVendor = 200;            // an expense's vendor or supplier
    static constexpr int kNotes = 500;             // an order line's kitchen notes
    static constexpr int kText = 2000;             // descriptions, addresses, the bill footer and other texts
    static constexpr int kUrl = 2048;              // image and logo addresses

    static constexpr Kind kindOf(std::string_view key)
    {
        constexpr std::array<std::string_view, 19> names = {
            "first_name", "last_name", "product_name", "category_name", "name", "label", "user",
            "measurement_unit", "user_name", "device_id", "device_name", "device_type", "state", "country",
            "variant_name", "table_narrative", "product_type", "food_type", "payment_mode"};
        constexpr std::array<std::string_view, 8> urls = {"logo", "app_icon", "table_image", "receipt_image",
                                                          "url", "image_url", "profile_picture", "image"};
        if (key == "notes") return Kind::Notes;
        if (key == "vendor") return Kind::Vendor;
        if (key == "organization_name") return Kind::OrganizationName;
        if (std::find(names.begin(), names.end(), key) != names.end()) return Kind::Name;
        if (std::find(urls.begin(), urls.end(), key) != urls.end()) return Kind::Url;
        return Kind::Text;
    }

    static constexpr int of(Kind kind)
    {
        switch (kind) {
        case Kind::Name: return kName;
        case Kind::OrganizationName: return kOrganizationName;
        case Kind::Vendor: return kVendor;
        case Kind::Notes: return kNotes;
        case Kind::Url: return kUrl;
        case Kind::Text: return kText;
        }
        return kText;
    }

    // The longest text a field sent under `key` takes.
    static constexpr int forKey(std::string_view key) { return of(kindOf(key)); }
};

}  // namespace quorvel
