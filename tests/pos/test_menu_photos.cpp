// Product photos in the signed-in main window against the local back end: a
// catalogue with more photos than the menu keeps in memory is scrolled from
// top to bottom and back, as a cashier does through a long menu. Every photo
// on screen shows, the photos kept stay within the bound, and the photos at
// the top show again when scrolled back to.
#include "app/api/api_client.h"
#include "app/providers/menu_provider.h"
#include "app/screens/pos/editable_product_card.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/screens/pos/menu_screen.h"
#include "app/screens/pos/product_image_store.h"
#include "app/widgets/animations.h"
#include "app/widgets/network_image_loader.h"
#include "tests/pos/menu_window.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QScrollBar>

#include <algorithm>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Photos of 600 x 600 are decoded at most 300 x 300 (360,000 bytes each):
// 96 of them hold several times what the menu's photo store keeps.
constexpr int kPhotoProducts = 96;
constexpr qsizetype kDecodedPhotoBytes = 300 * 300 * 4;
const QColor kPhotoColour(20, 70, 210);

// The photo dishes, created once per test program in the demo restaurant of
// the shared back end; their photos are files the back end serves.
void seedPhotoDishes()
{
    static bool seeded = false;
    if (seeded)
        return;
    LocalBackend &backend = sharedBackend();
    const QString token = backend.signIn();
    const HttpResult category = backend.call("POST", QStringLiteral("categories/"),
                                             TestJson{{"category_name", "Photo Dishes"}}, token);
    ASSERT_EQ(category.status, 201) << category.body.toStdString();
    const int64_t categoryId = category.json()["id"].get<int64_t>();

    const QString media = QDir(backend.dataDir()).filePath(QStringLiteral("media"));
    ASSERT_TRUE(QDir().mkpath(media));
    QImage photo(600, 600, QImage::Format_RGB32);
    photo.fill(kPhotoColour);
    TestJson products = TestJson::array(), variants = TestJson::array(), images = TestJson::array();
    for (int i = 0; i < kPhotoProducts; ++i) {
        // Each dish has its own address, as uploaded photos have.
        const QString name = QStringLiteral("photo-dish-%1.png").arg(i);
        ASSERT_TRUE(photo.save(QDir(media).filePath(name)));
        const std::string temp = "dish" + std::to_string(i);
        products.push_back({{"action", "create"},
                            {"temp_id", temp},
                            {"data",
                             {{"product_name", QStringLiteral("Photo Dish %1").arg(i, 3, 10, QLatin1Char('0')).toStdString()},
                              {"category_ids", {categoryId}}}}});
        variants.push_back({{"action", "create"}, {"data", {{"product_temp_id", temp}, {"price", "120"}}}});
        images.push_back({{"action", "create"},
                          {"data", {{"product_temp_id", temp}, {"url", (backend.baseUrl() + QStringLiteral("media/") + name).toStdString()}}}});
    }
    const HttpResult made = backend.call("POST", QStringLiteral("menu/bulk-update/"),
                                         TestJson{{"products", products}, {"variants", variants}, {"images", images}}, token);
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    seeded = true;
}

class MenuPhotos : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override
    {
        Animations::setEnabled(false);
        ASSERT_NO_FATAL_FAILURE(seedPhotoDishes());
        NetworkImageLoader::instance().setCacheDirectory(makeScratchDir(QStringLiteral("menu-photos-cache")));
        signInOwnerOfDemoWithStore(QStringLiteral("menu-photos"));

        ASSERT_NO_FATAL_FAILURE(openMainWindow(root, GetParam().width, GetParam().dark));
        ASSERT_NO_FATAL_FAILURE(openMenuTab(*root, menu));
        area = menu->contentArea();
        area->ensureLaidOut();
    }

    void TearDown() override
    {
        if (root && GetParam().dark)
            await(root->scope().get<ThemeProvider>().setThemeMode(ThemeMode::Light));
        root.reset();
    }

    // The photo dishes whose whole tile is on screen.
    QList<int64_t> photoDishesOnScreen() const
    {
        QList<int64_t> shown;
        for (int64_t id : area->productIdsIn(QStringLiteral("Photo Dishes"))) {
            const QRect tile = area->tileRect(id);
            if (!tile.isNull() && area->viewport()->rect().contains(tile))
                shown << id;
        }
        return shown;
    }

    // Whether the tile of `id` shows its photo, as drawn on the screen.
    static bool showsPhoto(const QImage &screen, const QRect &tile)
    {
        const QRect picture = EditableProductCard::pictureRect(tile, false);
        const QPoint at = picture.topLeft() + QPoint(picture.width() / 4, picture.height() / 4);
        return QColor(screen.pixel(at)) == kPhotoColour;
    }

    bool allPhotosShow(const QList<int64_t> &ids) const
    {
        const QImage screen = area->viewport()->grab().toImage().scaled(area->viewport()->size());
        for (int64_t id : ids) {
            if (!showsPhoto(screen, area->tileRect(id)))
                return false;
        }
        return true;
    }

    std::unique_ptr<RootView> root;
    MenuScreen *menu = nullptr;
    MenuContentArea *area = nullptr;
};

TEST_P(MenuPhotos, ScrollingALongMenuKeepsOnlyTheBoundOfPhotos)
{
    QScrollBar *bar = area->verticalScrollBar();
    const int firstDishTop = area->sectionTop(QStringLiteral("Photo Dishes"));
    ASSERT_GE(firstDishTop, 0);

    // A fast scroll to the end, a frame drawn at each screen: only the
    // photos of the last screen are still being loaded.
    for (int top = 0; top < bar->maximum(); top += area->viewport()->height()) {
        bar->setValue(top);
        area->viewport()->repaint();
    }
    bar->setValue(bar->maximum());
    area->viewport()->repaint();
    EXPECT_LE(area->imageLoadsUnderWay(), photoDishesOnScreen().size() + 2 * area->columns())
        << "loads of photos scrolled past run on";

    // Down the whole menu a screen at a time, each screen's photos shown
    // before the next. The store keeps its bound, or twice one screen of
    // photos where a screen holds more than half the bound.
    QList<int64_t> firstScreen;
    QSet<int64_t> seen;
    qsizetype bound = ProductImageStore::kDefaultMaxBytes;
    for (int top = firstDishTop;; top += area->viewport()->height()) {
        bar->setValue(top);
        const QList<int64_t> shown = photoDishesOnScreen();
        if (firstScreen.isEmpty())
            firstScreen = shown;
        // Photos of the tiles cut by the edges are drawn too.
        bound = std::max(bound, 2 * (shown.size() + 2 * area->columns()) * kDecodedPhotoBytes);
        ASSERT_TRUE(waitUntil([&] { return allPhotosShow(shown); }, 30000)) << "photos at " << top;
        for (int64_t id : shown)
            seen.insert(id);
        EXPECT_LE(area->storedImageBytes(), bound) << "after the photos at " << top;
        // The cards on screen are kept as pictures, for the next keystroke
        // of the search, and not much more: the room is one and a half
        // screens of cards (those cut by the edges too, and a row more for
        // the frames drawn while the window took its size), or the least room.
        const QSize tile = area->tileRect(shown.value(0, area->productIdsIn(QStringLiteral("Photo Dishes")).front())).size();
        const qsizetype cardBytes = qsizetype(tile.width()) * tile.height() * 4;
        const int rows = area->viewport()->height() / std::max(1, tile.height()) + 3;
        EXPECT_GE(area->keptCardBytes(), qsizetype(shown.size()) * cardBytes) << "cards on screen at " << top;
        EXPECT_LE(area->keptCardBytes(), area->keptCardRoom());
        EXPECT_LE(area->keptCardRoom(), std::max(EditableProductCard::kLeastKeptBytes, rows * area->columns() * cardBytes * 3 / 2))
            << "kept cards at " << top;
        if (bar->value() >= bar->maximum())
            break;
    }
    ASSERT_FALSE(firstScreen.isEmpty());
    // The menu showed more photos than the store may keep.
    ASSERT_GT(qsizetype(seen.size()) * kDecodedPhotoBytes, bound * 3 / 2);
    EXPECT_LE(area->storedImageLimit(), bound);

    // Back to the first photos: they were let go, and show again.
    bar->setValue(firstDishTop);
    EXPECT_EQ(photoDishesOnScreen(), firstScreen);
    EXPECT_TRUE(waitUntil([&] { return allPhotosShow(firstScreen); }, 30000));
    EXPECT_LE(area->storedImageBytes(), bound);
}

INSTANTIATE_TEST_SUITE_P(Windows, MenuPhotos, ::testing::Values(WindowCase{800, false}, WindowCase{1300, true}),
                         [](const ::testing::TestParamInfo<WindowCase> &info) {
                             return std::to_string(info.param.width) + (info.param.dark ? "_dark" : "_light");
                         });

}  // namespace
