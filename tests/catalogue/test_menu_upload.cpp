// The menu-photo upload panel against the local back end over HTTP: photos in
// batches with the pricing fields, the stored tax preference, a refused batch
// and the panel's texts.
#include "app/api/image_picker.h"
#include "app/providers/menu_provider.h"
#include "app/providers/menu_upload_provider.h"
#include "app/screens/catalogue/ai_menu_upload_screen.h"
#include "app/screens/catalogue/menu_upload_widget.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "app/widgets/toggle_switch.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The tests take the upload panel from picking photos to the back end's answers, with a list of
// paths in place of a file chooser. The fixture owns that list and the picker reads it at each
// pick, so a test changes `picked` and calls selectImages() to choose again. uploadImages() is
// started without being awaited; its course is followed through the snack bar, the provider and
// the recorded requests. Storage is set up afresh for each test because the tax choice is kept
// there.
class ListPicker : public ImagePicker {
public:
    // Keeps the pointer without owning the list, which must outlive the picker.
    explicit ListPicker(QStringList *files) : m_files(files) {}
    QStringList pickImages() override { return *m_files; }

private:
    QStringList *m_files;
};

// Builds a page stack with the upload screen on top and three small photos ready to be picked.
class MenuUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sharedBackend().isRunning()) << sharedBackend().startError().toStdString();
        signInClient();
        sharedBackend().clearFaults();
        sharedBackend().clearRequests();
        // A new directory keeps the tax choice stored by one test from reaching the next;
        // initialize() has to finish before the screen is built.
        StorageManager::resetInstance(makeScratchDir(QStringLiteral("upload-store")));
        await(StorageManager::instance().initialize());
        const QString dir = makeScratchDir(QStringLiteral("photos"));
        // At 40 by 30 the photos need no scaling, so the selection holds these very paths and can
        // be compared with `photos`.
        for (int i = 0; i < 3; ++i) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 100, 200, 200));
            const QString path = dir + QStringLiteral("/menu%1.png").arg(i);
            ASSERT_TRUE(image.save(path));
            photos << path;
        }
        picked = photos;
        uploads = std::make_unique<MenuUploadProvider>(std::make_unique<ListPicker>(&picked));
        menu = std::make_unique<MenuProvider>();
        nav = std::make_unique<Navigator>();
        screen = new AiMenuUploadScreen(*uploads, menu.get());
        // A page below the upload screen gives it somewhere to return to: the route count is 2 now
        // and 1 after it closes.
        nav->push(new QWidget);
        nav->push(screen);
        nav->resize(900, 900);
        nav->show();
    }

    // The screen refers to both providers, so the navigator that shows it is destroyed before
    // them.
    void TearDown() override
    {
        nav.reset();
        uploads.reset();
        menu.reset();
        sharedBackend().clearFaults();
    }

    QString lastSnack() const
    {
        auto bar = nav->snackBars()->current();
        return bar ? bar->message : QString();
    }

    QStringList photos;
    // Declared before `uploads`, whose picker points to it, so it is destroyed later.
    QStringList picked;
    std::unique_ptr<MenuUploadProvider> uploads;
    std::unique_ptr<MenuProvider> menu;
    std::unique_ptr<Navigator> nav;
    AiMenuUploadScreen *screen = nullptr;
};

}  // namespace

TEST_F(MenuUploadTest, PanelTextsAndGstField)
{
    MenuUploadWidget *panel = screen->panel();
    EXPECT_EQ(panel->face(), MenuUploadWidget::Face::Empty);
    // A single photo first, because the count line has a singular form.
    picked = photos.mid(0, 1);
    panel->selectImages();
    EXPECT_EQ(panel->countLine(), QStringLiteral("1 Image Selected"));
    picked = photos;
    panel->selectImages();
    EXPECT_EQ(panel->countLine(), QStringLiteral("3 Images Selected"));
    picked.clear();
    panel->selectImages();  // an empty pick keeps the selection
    EXPECT_EQ(panel->selection(), photos);
    EXPECT_EQ(panel->face(), MenuUploadWidget::Face::Selected);

    // The rows build on each other: 12.5 is taken, then 150, "a" and the empty text leave it
    // standing. Both ends of the range, 0 and 100, are accepted, and the line shows one decimal.
    const struct {
        const char *typed;
        const char *shown;
    } gst[] = {{"12.5", "Current GST: 12.5%"}, {"150", "Current GST: 12.5%"}, {"a", "Current GST: 12.5%"},
               {"", "Current GST: 12.5%"},   {"100", "Current GST: 100.0%"}, {"0", "Current GST: 0.0%"}};
    for (const auto &g : gst) {
        panel->setGstText(QString::fromLatin1(g.typed));
        EXPECT_EQ(panel->currentGstLine(), QString::fromLatin1(g.shown)) << g.typed;
    }
    // The percentage is cut, not rounded: 0.999 gives 99, so 100% does not show before the work is
    // complete.
    EXPECT_EQ(MenuUploadWidget::percentText(0.999), QStringLiteral("99%"));
    EXPECT_EQ(MenuUploadWidget::percentText(0), QStringLiteral("0%"));
    panel->removeImage(0);
    EXPECT_EQ(panel->selection(), photos.mid(1));
    panel->clearImages();
    EXPECT_EQ(panel->face(), MenuUploadWidget::Face::Empty);
}

TEST_F(MenuUploadTest, ThreePhotosGoAsAPairAndASingleAndTheScreenCloses)
{
    // The page closes about a second after the upload: on a slow run it can
    // be gone by the time the answer has been checked.
    QPointer<MenuUploadWidget> panel = screen->panel();
    panel->selectImages();
    panel->setGstText(QStringLiteral("12.5"));
    // The switch starts on, so one click turns it off; both the request and the storage must then
    // say false.
    panel->findChild<ToggleSwitch *>(QStringLiteral("taxIncludedSwitch"))->click();
    EXPECT_FALSE(panel->taxIncluded());
    panel->uploadImages();
    ASSERT_TRUE(waitUntil([&] { return lastSnack() == QStringLiteral("Menu uploaded successfully!"); }, 60000))
        << lastSnack().toStdString();
    const TestJson posts = requestsTo(QStringLiteral("menu/upload-menu-images/"), "POST");
    // Three photos in batches of two make two requests, the second with one photo.
    ASSERT_EQ(posts.size(), 2u);
    // The photos of a request share the part name "images", so the parts are collected by name and
    // counted.
    auto partsNamed = [](const TestJson &request, const char *name) {
        TestJson out = TestJson::array();
        for (const auto &p : request["parts"])
            if (p["name"] == name)
                out.push_back(p);
        return out;
    };
    EXPECT_EQ(partsNamed(posts[0], "images").size(), 2u);
    EXPECT_EQ(partsNamed(posts[1], "images").size(), 1u);
    // Form fields travel as text, hence the comparison with strings and not with a number or a
    // bool.
    EXPECT_EQ(partsNamed(posts[0], "gst_percentage")[0]["value"], "12.5");
    EXPECT_EQ(partsNamed(posts[0], "tax_included")[0]["value"], "false");
    EXPECT_FALSE(StorageManager::instance().getTaxIncluded());
    // The pointer is null if the page has already been destroyed, and the selection can then no
    // longer be asked for.
    if (panel)
        EXPECT_TRUE(panel->selection().isEmpty());
    // The page closes about a second later.
    ASSERT_TRUE(waitUntil([&] { return nav->routeCount() == 1; }));
}

// The count box appears with the first answer and then follows each further
// answer in place, a first category line included.
TEST_F(MenuUploadTest, TheCountBoxFollowsEveryAnswerInPlace)
{
    // Faults with status 200 serve as prepared answers. Each applies once, so the first batch
    // reports 4 products and the second 3, which the panel adds up to 7.
    sharedBackend().addFault({{"path", "menu/upload-menu-images/"}, {"status", 200},
                              {"body", R"({"results": {"products_created": 4, "categories_created": 0}})"}, {"times", 1}});
    sharedBackend().addFault({{"path", "menu/upload-menu-images/"}, {"status", 200},
                              {"body", R"({"results": {"products_created": 3, "categories_created": 2}})"}, {"times", 1}});
    MenuUploadWidget *panel = screen->panel();
    panel->selectImages();
    panel->uploadImages();
    // Looks the label up again at each call and gives an empty string while it does not exist, so
    // it can be polled before the box appears.
    auto label = [&](const char *name) {
        auto *l = panel->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return label("productsCreated") == QStringLiteral("4 products created"); }, 60000));
    // Kept to compare later: the same pointer after the second answer means the box was updated
    // and not rebuilt.
    QWidget *box = panel->findChild<QWidget *>(QStringLiteral("uploadCounts"));
    // The first answer created no categories, so there must be no line saying zero.
    EXPECT_TRUE(label("categoriesCreated").isEmpty());
    ASSERT_TRUE(waitUntil([&] { return label("productsCreated") == QStringLiteral("7 products created"); }, 60000));
    // Shows that the new count arrived while the upload was still running and not with its end.
    EXPECT_TRUE(uploads->isUploading());
    EXPECT_EQ(panel->findChild<QWidget *>(QStringLiteral("uploadCounts")), box);
    EXPECT_EQ(label("categoriesCreated"), QStringLiteral("2 categories created"));
    // Lets the upload finish before TearDown destroys the provider that runs it.
    ASSERT_TRUE(waitUntil([&] { return !uploads->isUploading(); }, 60000));
}

TEST_F(MenuUploadTest, ARefusedBatchKeepsTheSelectionAndSaysWhy)
{
    MenuUploadWidget *panel = screen->panel();
    panel->selectImages();
    // The fault meets the first batch, and that one refusal is enough to fail the upload with all
    // three photos still selected.
    sharedBackend().addFault(TestJson{{"path", "menu/upload-menu-images/"}, {"status", 500}, {"times", 1}});
    panel->uploadImages();
    ASSERT_TRUE(waitUntil([&] { return lastSnack().startsWith(QStringLiteral("Upload failed: ")); }, 60000))
        << lastSnack().toStdString();
    // The message may come before the provider is done, so the end is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return !uploads->isUploading(); }));
    EXPECT_EQ(panel->selection(), photos);
    EXPECT_EQ(panel->face(), MenuUploadWidget::Face::Selected);
    // The tax choice was stored before the import started.
    EXPECT_TRUE(StorageManager::instance().getTaxIncluded());
}

TEST_F(MenuUploadTest, AnOversizedPhotoSendsNothing)
{
    // A picture small enough to go as it is, its file padded past 10 MiB
    // (the bytes after its end are no part of the picture).
    const QString big = makeScratchDir(QStringLiteral("big")) + QStringLiteral("/big.png");
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    ASSERT_TRUE(small.save(big));
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // This makes 10485761 bytes, one more than the limit. The picture itself still decodes, so it
    // gets past selection and it is the size check that stops it.
    ASSERT_TRUE(f.resize(10 * 1024 * 1024 + 1));
    f.close();
    picked = {big};
    MenuUploadWidget *panel = screen->panel();
    panel->selectImages();
    panel->uploadImages();
    ASSERT_TRUE(waitUntil([&] { return lastSnack() == QStringLiteral("Please select valid images (max 10MB each)"); }));
    // No method is given, so a request of any kind to this path would fail the test.
    EXPECT_TRUE(requestsTo(QStringLiteral("menu/upload-menu-images/")).empty());
}

// Photos are made ready as they are picked: what is not a picture is refused
// by its name and nothing is selected or sent; a photo larger than 1920 by
// 1080 goes scaled to fit, its shape kept.
TEST_F(MenuUploadTest, PickedPhotosArePicturesScaledToFit)
{
    const QString dir = makeScratchDir(QStringLiteral("picked"));
    // The name ends like a photo but the content is plain text, so the refusal has to come from
    // reading the file.
    const QString notes = dir + QStringLiteral("/prices.jpg");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Paneer Tikka 160\nDal Makhani 220\n");
    }
    MenuUploadWidget *panel = screen->panel();
    // A good photo is picked along with the bad one to show that the pick is refused as a whole.
    picked = {photos[0], notes};
    panel->selectImages();
    EXPECT_TRUE(lastSnack().startsWith(QStringLiteral("Failed to select images: ")));
    EXPECT_TRUE(lastSnack().contains(QStringLiteral("\"prices.jpg\" is not a picture"))) << lastSnack().toStdString();
    EXPECT_TRUE(panel->selection().isEmpty());
    EXPECT_EQ(panel->face(), MenuUploadWidget::Face::Empty);

    // 4000 by 3000 and 1000 by 3000: scaled to 1440 by 1080 and 360 by 1080;
    // one that fits goes as it is.
    const struct {
        // Height is the tighter limit for the first two: 1080 / 3000 is 0.36, which makes 4000
        // into 1440 and 1000 into 360. The third lies exactly on the limit and still counts as
        // fitting.
        QSize size;
        QSize sent;
    } sizes[] = {{{4000, 3000}, {1440, 1080}}, {{1000, 3000}, {360, 1080}}, {{1920, 1080}, {1920, 1080}}};
    picked.clear();
    for (const auto &s : sizes) {
        QImage photo(s.size, QImage::Format_RGB32);
        photo.fill(Qt::darkRed);
        picked << dir + QStringLiteral("/photo-%1x%2.jpg").arg(s.size.width()).arg(s.size.height());
        ASSERT_TRUE(photo.save(picked.back(), "JPEG", 100));
    }
    panel->selectImages();
    ASSERT_EQ(panel->selection().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QImageReader(panel->selection()[i]).size(), sizes[i].sent) << i;
        // The path stays the same exactly when the size does; a scaled photo is selected as
        // another file.
        EXPECT_EQ(panel->selection()[i] == picked[i], sizes[i].size == sizes[i].sent) << i;
    }
    // Copied before the upload, because a successful one empties the selection.
    const QStringList sent = panel->selection();
    panel->uploadImages();
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("menu/upload-menu-images/"), "POST").size() == 2; }, 60000));
    // The image parts of both requests are added up and compared with the sizes of the selected
    // files, so the scaled files must be what was sent, not the larger originals.
    qint64 bytes = 0;
    for (const TestJson &post : requestsTo(QStringLiteral("menu/upload-menu-images/"), "POST"))
        for (const TestJson &part : post["parts"])
            if (part["name"] == "images")
                bytes += part["size"].get<qint64>();
    qint64 expected = 0;
    for (const QString &path : sent)
        expected += QFileInfo(path).size();
    EXPECT_EQ(bytes, expected);
}
