#pragma once

#include "app/utils/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel {

// One organization of the phone, as the code verification lists it. The
// entries are read leniently: a missing or odd value gives an empty text, and
// an entry whose "organization_id" is neither a whole number nor a text of
// one cannot be chosen.
struct OrganizationEntry {
    QString name;
    QString role;
    QString slug;
    std::optional<int64_t> organizationId;
    std::optional<QString> phoneNumber;

    static OrganizationEntry fromJson(const Json &entry);
    static QList<OrganizationEntry> listFromJson(const Json &entries);

    bool canBeChosen() const { return organizationId.has_value(); }
    // "Role: owner  •  demo", or "Role: owner" without a slug.
    QString subtitle() const;
};

// Where the organization list scrolls after the highlight moved to `index`,
// with every row `rowHeight` high: the row's top or bottom is brought to the
// edge it lies beyond; a row already in view leaves `scrollTop` unchanged.
int scrollTopForRow(int index, int scrollTop, int viewportHeight, int rowHeight = 80);

}  // namespace quorvel
