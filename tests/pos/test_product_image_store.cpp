// The catalogue's photo store: bounded in bytes, the photos drawn longest
// ago let go first, never fewer than what one frame draws, and the loads a
// frame no longer asks for aborted.
#include "app/screens/pos/product_image_store.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>
#include <QPointer>

using namespace quorvel;

namespace {

QImage photo(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

QString url(int i) { return QStringLiteral("http://127.0.0.1/media/%1.png").arg(i); }

// A photo loaded as the catalogue loads it.
void load(ProductImageStore &store, const QString &address, const QImage &image)
{
    store.startedLoading(address, nullptr);
    store.finishedLoading(address, image);
}

}  // namespace

TEST(ProductImageStore, KeepsTheRecentlyDrawnWithinTheBound)
{
    // 100 x 100 photos are 40,000 bytes: a bound of 200,000 holds five.
    const struct {
        const char *what;
        int drawnPerFrame;  // photos of the first ones drawn in each frame
        int loaded;
        qsizetype maxBytesAfter;
        QList<int> kept;  // photos still stored at the end
    } cases[] = {
        {"nothing drawn: the oldest go", 0, 8, 200000, {3, 4, 5, 6, 7}},
        {"one drawn again and again stays", 1, 8, 200000, {0, 4, 5, 6, 7}},
        {"a frame of four photos doubles the bound", 4, 10, 320000, {0, 1, 2, 3, 6, 7, 8, 9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProductImageStore store(200000);
        for (int i = 0; i < c.loaded; ++i) {
            store.startFrame();
            for (int d = 0; d < c.drawnPerFrame && d < i; ++d)
                ASSERT_NE(store.find(url(d)), nullptr) << d;
            store.endFrame();
            load(store, url(i), photo(100));
        }
        EXPECT_EQ(store.maxBytes(), c.maxBytesAfter);
        EXPECT_LE(store.bytes(), store.maxBytes());
        QList<int> kept;
        for (int i = 0; i < c.loaded; ++i) {
            if (store.contains(url(i)))
                kept << i;
        }
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(ProductImageStore, FailedAndOversizedPhotosAreKept)
{
    ProductImageStore store(100000);
    load(store, url(0), QImage());  // could not be loaded: not asked for again
    const QImage *failed = store.find(url(0));
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->isNull());
    EXPECT_GT(store.bytes(), 0);

    load(store, url(1), photo(200));  // 160,000 bytes, above the bound
    store.startFrame();
    const QImage *big = store.find(url(1));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->size(), QSize(200, 200));
    EXPECT_EQ(store.maxBytes(), 320000);
}

TEST(ProductImageStore, LoadsTheLastFrameDidNotAskForAreAborted)
{
    ProductImageStore store(200000);
    auto *stillShown = new QObject;
    auto *scrolledPast = new QObject;
    const QPointer<QObject> shownRequest(stillShown), pastRequest(scrolledPast);

    store.startFrame();
    ASSERT_FALSE(store.isLoading(url(0)));
    store.startedLoading(url(0), stillShown);
    ASSERT_FALSE(store.isLoading(url(1)));
    store.startedLoading(url(1), scrolledPast);
    store.endFrame();
    EXPECT_EQ(store.loadsUnderWay(), 2);

    // The next frame shows the first photo's tile only.
    store.startFrame();
    EXPECT_TRUE(store.isLoading(url(0)));
    store.endFrame();
    EXPECT_EQ(store.loadsUnderWay(), 1);
    EXPECT_FALSE(pastRequest) << "the load of the tile scrolled past is aborted";
    ASSERT_TRUE(shownRequest);

    // An answer for the aborted load is not stored; the other one is.
    store.finishedLoading(url(1), photo(100));
    EXPECT_FALSE(store.contains(url(1)));
    store.finishedLoading(url(0), photo(100));
    EXPECT_TRUE(store.contains(url(0)));
    EXPECT_EQ(store.loadsUnderWay(), 0);
    delete stillShown;  // the loader's, in the program
}
