// What the local back end acknowledges is stored: on a full disk it answers
// that it could not store a change and keeps nothing of it (not in memory,
// not in Cloud Firestore), no id is handed out twice, and a restart finds
// exactly what was acknowledged. Orders stay within the lines and the total
// the till allows, and a refused bill takes no id.
#include "tests/shell/wait.h"
#include "tests/support/firestore_rest.h"
#include "tests/support/local_backend.h"
#include "tests/support/test_env.h"

#include "app/models/request_limits.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

using namespace quorvel::test;

namespace {

// A small tmpfs of its own, mounted for the test's life (needs root).
class SmallDisk
{
public:
    explicit SmallDisk(const QByteArray &size) : m_dir(makeScratchDir(QStringLiteral("quorvel-small-disk")))
    {
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir).constData(), "tmpfs", 0, ("size=" + size).constData()) == 0;
        if (!m_mounted) m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        if (m_mounted) ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
        QDir(m_dir).removeRecursively();
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_dir; }

    // Zeros until not one more byte fits (as `dd if=/dev/zero` would).
    void fill() const
    {
        const int fd = ::open(QFile::encodeName(fillPath()).constData(), O_CREAT | O_WRONLY | O_APPEND, 0600);
        if (fd < 0) return;
        static const char zeros[64 * 1024] = {};
        for (size_t chunk : {sizeof zeros, size_t(4096), size_t(512), size_t(1)})
            while (::write(fd, zeros, chunk) == ssize_t(chunk)) {
            }
        ::fsync(fd);
        ::close(fd);
    }
    void release() const { QFile::remove(fillPath()); }

private:
    QString fillPath() const { return m_dir + QStringLiteral("/fill"); }

    QString m_dir;
    bool m_mounted = false;
    QString m_error;
};

HttpResult postBill(const LocalBackend &b, const TestJson &bill, const QString &token)
{
    return b.call("POST", QStringLiteral("orders/quick_bill/"), bill, token);
}

// A walk-in bill of `lines` lines of the variant, each with a kitchen note
// `notes` characters long (so that a bill takes room on disk).
TestJson walkIn(int lines, qint64 variant = 12, int quantity = 1, size_t notes = 200)
{
    TestJson items = TestJson::array();
    for (int i = 0; i < lines; ++i)
        items.push_back({{"product_id", variant}, {"quantity", quantity}, {"notes", std::string(notes, char('a' + i % 26))}});
    return {{"items", items}, {"walk_in", true}};
}

int orderCount(const LocalBackend &b, const QString &token)
{
    return b.call("GET", QStringLiteral("orders/report/"), nullptr, token).json().value("total_orders", -1);
}

std::set<std::string> categoryNames(const LocalBackend &b, const QString &token)
{
    std::set<std::string> names;
    const TestJson list = b.call("GET", QStringLiteral("categories/"), nullptr, token).json();
    for (const TestJson &c : list.value("results", TestJson::array())) names.insert(c.value("category_name", std::string()));
    return names;
}

// Order ids Cloud Firestore holds for the demo restaurant.
std::set<qint64> firestoreOrderIds(const FirestoreRest &fs)
{
    std::set<qint64> ids;
    for (const TestJson &doc : fs.list(QStringLiteral("orders/demo/orders")))
        ids.insert(FirestoreRest::plain(doc["fields"]).value("id", qint64(0)));
    return ids;
}

}  // namespace

TEST(BackendStorage, AFullDiskAcknowledgesOnlyWhatItStoredAndReusesNoId)
{
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
    SmallDisk disk("3m");
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    LocalBackendOptions options;
    options.dataDir = disk.path() + QStringLiteral("/data");
    LocalBackend backend(options);
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString owner = backend.signIn();
    ASSERT_FALSE(owner.isEmpty());
    FirestoreRest fs(backend.firestoreProject());

    // What was acknowledged, order id -> final amount.
    std::map<qint64, double> acknowledged;
    for (int i = 0; i < 2; ++i) {
        const HttpResult r = postBill(backend, walkIn(3), owner);
        ASSERT_EQ(r.status, 201) << r.body.toStdString();
        acknowledged[r.json()["order_id"].get<qint64>()] = r.json()["final_amount"].get<double>();
    }

    disk.fill();
    int refused = 0;
    for (int i = 0; i < 8; ++i) {
        const HttpResult r = postBill(backend, walkIn(20), owner);
        if (r.status == 201) {
            acknowledged[r.json()["order_id"].get<qint64>()] = r.json()["final_amount"].get<double>();
            continue;
        }
        ++refused;
        EXPECT_EQ(r.status, 503) << r.body.toStdString();
        EXPECT_NE(r.json().value("detail", std::string()).find("could not store"), std::string::npos) << r.body.toStdString();
    }
    const HttpResult category = backend.call("POST", QStringLiteral("categories/"), {{"category_name", "Full Disk Specials"}}, owner);
    EXPECT_TRUE(category.status == 201 || category.status == 503) << category.status << " " << category.body.toStdString();
    refused += category.status == 503 ? 1 : 0;
    std::printf("on the full disk: %d change(s) refused, %zu bill(s) acknowledged in all\n", refused, acknowledged.size());

    // Served from memory exactly what was stored.
    EXPECT_EQ(orderCount(backend, owner), int(acknowledged.size()));
    EXPECT_EQ(categoryNames(backend, owner).count("Full Disk Specials"), category.status == 201 ? 1u : 0u);

    // Room again: the next bill takes an id no acknowledged bill has.
    disk.release();
    const HttpResult next = postBill(backend, walkIn(1), owner);
    ASSERT_EQ(next.status, 201) << next.body.toStdString();
    const qint64 nextId = next.json()["order_id"].get<qint64>();
    EXPECT_EQ(acknowledged.count(nextId), 0u) << "order id " << nextId << " handed out twice";
    EXPECT_GT(nextId, acknowledged.rbegin()->first);
    acknowledged[nextId] = next.json()["final_amount"].get<double>();

    // A restart on the same folder finds every acknowledged bill, and nothing else.
    ASSERT_TRUE(backend.restart()) << backend.startError().toStdString();
    EXPECT_EQ(orderCount(backend, owner), int(acknowledged.size()));
    for (const auto &[id, amount] : acknowledged) {
        const HttpResult got = backend.call("GET", QStringLiteral("orders/%1/").arg(id), nullptr, owner);
        ASSERT_EQ(got.status, 200) << "acknowledged order " << id << " lost";
        EXPECT_DOUBLE_EQ(std::stod(got.json()["final_amount"].get<std::string>()), amount) << "order " << id;
    }
    EXPECT_EQ(categoryNames(backend, owner).count("Full Disk Specials"), category.status == 201 ? 1u : 0u);

    EXPECT_GT(refused, 0) << "the full disk took every change: the checks above prove nothing";

    // Cloud Firestore holds the stored orders, no more, each as stored.
    if (fs.available()) {
        std::set<qint64> stored;
        for (const auto &[id, amount] : acknowledged) stored.insert(id);
        EXPECT_TRUE(waitUntil([&] { return firestoreOrderIds(fs) == stored; }, 20000));
        for (const auto &[id, amount] : acknowledged) {
            const auto doc = fs.get(QStringLiteral("orders/demo/orders/%1").arg(id));
            ASSERT_TRUE(doc.has_value()) << id;
            EXPECT_DOUBLE_EQ(FirestoreRest::plain((*doc)["fields"])["final_amount"].get<double>(), amount) << "order " << id;
        }
    }
}

// One bill cannot hold the back end: beyond the lines and the total the till
// allows it is refused before any work, and a refused bill takes no id.
TEST(BackendStorage, OrdersStayWithinTheTillsLinesAndTotal)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString owner = backend.signIn();
    const HttpResult first = postBill(backend, walkIn(1), owner);
    ASSERT_EQ(first.status, 201) << first.body.toStdString();
    const qint64 firstId = first.json()["order_id"].get<qint64>();

    // What variant 12 charges, to build a bill just above the largest total.
    double price = 0;
    for (const TestJson &p : backend.call("GET", QStringLiteral("products/"), nullptr, owner).json().value("results", TestJson::array()))
        for (const TestJson &v : p["variants"]) {
            if (v["id"] != 12) continue;
            const double discounted = v["discount_price"].is_string() ? std::stod(v["discount_price"].get<std::string>()) : 0;
            price = discounted > 0 ? discounted : std::stod(v["price"].get<std::string>());
        }
    ASSERT_GT(price, 0);
    const int quantity = 1000;
    const int linesOverTotal = int(10'000'000 / (price * quantity)) + 1;
    ASSERT_LE(linesOverTotal, quorvel::kMaxOrderLines);

    struct Case
    {
        const char *what;
        TestJson bill;
        const char *message;  // part of the "items" message; empty: accepted
    };
    const Case cases[] = {
        {"one line too many", walkIn(quorvel::kMaxOrderLines + 1), "at most 500 lines"},
        {"sixty thousand lines", walkIn(60000, 12, 1, 0), "at most 500 lines"},
        {"a total above the largest amount", walkIn(linesOverTotal, 12, quantity), "total cannot be more than 10000000"},
        {"the most lines an order holds", walkIn(quorvel::kMaxOrderLines), ""},
    };
    qint64 expectedId = firstId + 1;
    for (const Case &c : cases) {
        const HttpResult r = postBill(backend, c.bill, owner);
        if (*c.message == 0) {
            ASSERT_EQ(r.status, 201) << c.what << ": " << r.body.toStdString();
            EXPECT_EQ(r.json()["order_id"], expectedId) << c.what << ": a refused bill took an id";
            ++expectedId;
            continue;
        }
        ASSERT_EQ(r.status, 400) << c.what << ": " << r.body.toStdString();
        const std::string text = r.json()["items"][0].get<std::string>();
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
    }

    // A table's open order takes new lines only up to the same bound.
    const TestJson table = {{"table_narrative", "Table 01"}, {"walk_in", false}};
    TestJson opening = walkIn(quorvel::kMaxOrderLines - 1);
    opening.erase("walk_in");
    opening.update(table);
    const HttpResult open = postBill(backend, opening, owner);
    ASSERT_EQ(open.status, 201) << open.body.toStdString();
    TestJson two = walkIn(2);
    two.erase("walk_in");
    two.update(table);
    const HttpResult over = postBill(backend, two, owner);
    ASSERT_EQ(over.status, 400) << over.body.toStdString();
    EXPECT_NE(over.json()["items"][0].get<std::string>().find("at most 500 lines"), std::string::npos);
    TestJson one = walkIn(1);
    one.erase("walk_in");
    one.update(table);
    const HttpResult fits = postBill(backend, one, owner);
    ASSERT_EQ(fits.status, 201) << fits.body.toStdString();
    EXPECT_EQ(fits.json()["order_flow"], "added_to_existing");
    EXPECT_EQ(backend.call("GET", QStringLiteral("orders/%1/").arg(open.json()["order_id"].get<qint64>()), nullptr, owner)
                  .json()["items"]
                  .size(),
              size_t(quorvel::kMaxOrderLines));
}

namespace {

struct UploadFile
{
    QByteArray field;
    QByteArray name;
    QByteArray data;
};

HttpResult upload(const LocalBackend &b, const QString &path, const QString &token, const std::vector<UploadFile> &files)
{
    const QByteArray boundary = "quorvel-test-boundary-7f3a";
    QByteArray body;
    for (const UploadFile &f : files)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.field + "\"; filename=\"" + f.name
            + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + f.data + "\r\n";
    body += "--" + boundary + "--\r\n";
    return httpCall("POST", b.apiUrl(QStringLiteral("demo"), path), body,
                    {{"Content-Type", "multipart/form-data; boundary=" + boundary}, {"Authorization", "Token " + token.toUtf8()}},
                    15000);
}

int mediaFiles(const LocalBackend &b)
{
    return int(QDir(b.dataDir() + QStringLiteral("/media")).entryList(QDir::Files).size());
}

}  // namespace

// Uploads take pictures only, and say which file was not one; menu photos come
// two a request, as the application sends them; a refused request keeps none
// of its files.
TEST(BackendStorage, UploadsTakePicturesOnlyAndNameTheFileThatIsNot)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString owner = backend.signIn();
    const QByteArray png("\x89PNG\r\n\x1A\n picture bytes", 22);
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 picture bytes", 19);
    const QByteArray text = "Paneer Tikka 160\nDal Makhani 220\n";

    struct Case
    {
        const char *what;
        QString path;
        std::vector<UploadFile> files;
        int status;
        const char *field;    // the refused field, when 400
        const char *message;  // part of its message
        int kept;             // files kept
    };
    const Case cases[] = {
        {"a picture", QStringLiteral("upload-image/"), {{"image", "dish.png", png}}, 201, "", "", 1},
        {"a text file", QStringLiteral("upload-image/"), {{"image", "menu.txt", text}}, 400, "image", "\"menu.txt\" is not a picture", 0},
        {"text named as a picture", QStringLiteral("upload-image/"), {{"image", "menu.jpg", text}}, 400, "image",
         "\"menu.jpg\" is not a picture", 0},
        {"two menu photos", QStringLiteral("menu/upload-menu-images/"), {{"images", "p1.jpg", jpeg}, {"images", "p2.png", png}}, 200, "", "", 2},
        {"a menu photo and a text file", QStringLiteral("menu/upload-menu-images/"),
         {{"images", "p1.jpg", jpeg}, {"images", "prices.pdf", "%PDF-1.4 prices"}}, 400, "images", "\"prices.pdf\" is not a picture", 0},
        {"three menu photos", QStringLiteral("menu/upload-menu-images/"),
         {{"images", "p1.jpg", jpeg}, {"images", "p2.jpg", jpeg}, {"images", "p3.jpg", jpeg}}, 400, "images", "at most 2 photos", 0},
    };
    for (const Case &c : cases) {
        const int before = mediaFiles(backend);
        const HttpResult r = upload(backend, c.path, owner, c.files);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.toStdString();
        if (c.status == 400) {
            const std::string text = r.json()[c.field][0].get<std::string>();
            EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        }
        EXPECT_EQ(mediaFiles(backend) - before, c.kept) << c.what;
    }
}
