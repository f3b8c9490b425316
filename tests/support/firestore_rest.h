#pragma once

// Reads and writes documents of the Cloud Firestore emulator over its REST
// API, as the owner ("Authorization: Bearer owner"). Paths are relative to
// the database root: "orders/demo/orders/101", "tables/demo/tables".
//
//   quorvel::test::FirestoreRest fs(backend.firestoreProject());
//   auto doc = fs.get("orders/demo/orders/101");      // {name, fields, ...}
//   EXPECT_EQ(FirestoreRest::plain((*doc)["fields"])["status"], "placed");
//   fs.wipe();                                          // empty the project

#include "tests/support/http_call.h"

#include <QString>
#include <optional>
#include <vector>

namespace quorvel::test {

class FirestoreRest
{
public:
    // `host` defaults to the emulator of the `firestore` ctest fixture.
    explicit FirestoreRest(QString project, QString host = {});

    bool available() const { return !m_host.isEmpty(); }
    QString project() const { return m_project; }
    QString host() const { return m_host; }

    // The document ({name, fields, createTime, updateTime}); none when missing.
    std::optional<TestJson> get(const QString &path) const;
    // Every document of a collection, in name order.
    std::vector<TestJson> list(const QString &collectionPath) const;
    // Creates or replaces a document with typed fields ({"x": {"integerValue": "1"}}).
    bool write(const QString &path, const TestJson &fields) const;
    bool remove(const QString &path) const;
    // Deletes every document of the project (the emulator's reset endpoint).
    bool wipe() const;

    // Typed values to plain JSON: integers as numbers, timestamps as their
    // text, maps and arrays recursively, null as null.
    static TestJson plain(const TestJson &fields);
    static TestJson plainValue(const TestJson &value);

private:
    QString documentsUrl() const;

    QString m_project;
    QString m_host;
};

}  // namespace quorvel::test
