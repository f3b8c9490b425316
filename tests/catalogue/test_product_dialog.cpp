// The product dialog and the image upload button against the local back end
// over HTTP: a product created with two portions, a category and a picture,
// edited twice (the second change set holds only the back end's ids), a
// failed save that keeps every entry, categories created inline, and the
// upload button's callbacks and messages.
#include "app/providers/menu_provider.h"
#include "app/providers/menu_upload_provider.h"
#include "app/screens/catalogue/category_management_dialog.h"
#include "app/screens/catalogue/menu_upload_widget.h"
#include "app/theme/app_theme.h"
#include "app/screens/catalogue/product_edit_dialog.h"
#include "app/widgets/image_upload_button.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "app/widgets/themed_form_field.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/http_call.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Gives each test a signed-in client, a loaded menu and a shown navigator whose host page carries
// the dialogs and buttons. The file picker is replaced, so no native dialog opens, and the back
// end is shared between tests, which is why its faults and recorded requests are cleared here.
class ProductDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a back end that did not
        // start is reported once with its own error text.
        ASSERT_TRUE(sharedBackend().isRunning()) << sharedBackend().startError().toStdString();
        signInClient();
        sharedBackend().clearFaults();
        sharedBackend().clearRequests();
        scratch = makeScratchDir(QStringLiteral("catalogue"));
        picture = scratch + QStringLiteral("/dish.png");
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        ASSERT_TRUE(image.save(picture));
        // The picker is static state shared by all upload buttons. The gallery returns whatever
        // pickResult holds at the moment of the pick, so a test chooses the next file by setting
        // that member; the camera throws to stand for a device that cannot be used.
        ImageUploadButton::setPicker([this](ImageUploadButton::Source source) -> QString {
            if (source == ImageUploadButton::Source::Camera)
                throw std::runtime_error("no camera here");
            return pickResult;
        });
        pickResult = picture;
        menu = std::make_unique<MenuProvider>();
        // The products are loaded before any dialog opens, because the tests take their existing
        // product and the list of categories from this provider.
        await(menu->loadProducts(true));
        ASSERT_FALSE(menu->categories().isEmpty());
        nav = std::make_unique<Navigator>();
        host = new QWidget;
        nav->push(host);
        nav->resize(1300, 800);
        nav->show();
    }

    // The order matters. Overlays close first and their pending events run while the navigator
    // still exists; the navigator goes before the menu, because dialogs in it were given a pointer
    // to the menu. The picker is reset last of these since its lambda captures this fixture.
    void TearDown() override
    {
        for (ModalOverlay *o : ModalOverlay::openOverlays(nav.get()))
            o->close();
        QCoreApplication::processEvents();
        nav.reset();
        menu.reset();
        ImageUploadButton::setPicker({});
        sharedBackend().clearFaults();
    }

    // Opens the dialog with a fresh save record, so a later "saves" of 1 means one save since this
    // call and not since the test began. Returns null when no overlay appears or its content is
    // another widget.
    ProductEditDialog *openDialog(const Product &product)
    {
        saved.reset();
        saves = 0;
        ModalOverlay *overlay = ProductEditDialog::open(host, product, menu->categories(), [this](const Product &p) {
            saved = p;
            ++saves;
        }, menu.get());
        EXPECT_TRUE(overlay);
        return overlay ? qobject_cast<ProductEditDialog *>(overlay->content()) : nullptr;
    }

    // Finds a price or label field through the card's variantIndex property and the name
    // "variant_" plus the key. The search runs anew on each call, so tests need not hold a pointer
    // across an added or removed portion. Returns null when no card has that index.
    static QLineEdit *portionField(ProductEditDialog *d, int index, const char *key)
    {
        for (QWidget *card : d->findChildren<QWidget *>(QStringLiteral("variantCard"))) {
            if (card->property("variantIndex").toInt() == index)
                return card->findChild<QLineEdit *>(QStringLiteral("variant_") + QString::fromLatin1(key));
        }
        return nullptr;
    }

    // The result points into the provider's own list. Copy the product before anything that may
    // reload the menu, as the create test does.
    const Product *productNamed(const QString &name) const
    {
        for (const Product &p : menu->products()) {
            if (p.productName == name)
                return &p;
        }
        return nullptr;
    }

    // Clicks Save and waits for an outcome: the dialog is gone, a new save was reported, or a
    // message starting with "Failed" is showing once saving has stopped. True therefore also
    // covers a failed save, so callers must check the saves count as well.
    bool save(ProductEditDialog *d)
    {
        // The dialog may be deleted during the wait. The guard turns null then, and is tested
        // before each use.
        QPointer<ProductEditDialog> guard(d);
        const int before = saves;
        d->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        return waitUntil([&] { return !guard || (!guard->isSaving() && saves > before) || (!guard->isSaving() && lastSnack().startsWith("Failed")); });
    }

    // Gives an empty string when no message is showing, so tests can compare without a null check.
    QString lastSnack() const
    {
        auto bar = nav->snackBars()->current();
        return bar ? bar->message : QString();
    }

    // The recorded request and the application use different JSON types, so the body crosses over
    // as text.
    static Json bodyOf(const TestJson &request) { return Json::parse(request["json"].dump()); }

    QString scratch;
    QString picture;
    QString pickResult;
    // Declared before the navigator, so the menu is also destroyed after it when the members go.
    std::unique_ptr<MenuProvider> menu;
    std::unique_ptr<Navigator> nav;
    QWidget *host = nullptr;
    // Filled by the dialog's save callback and empty until then; check the saves count before
    // reading it.
    std::optional<Product> saved;
    int saves = 0;
};

// Accepts a change set whose updates and deletes carry positive integer ids. Creates are skipped
// because they have no id to check, and a missing list passes. A placeholder such as -1 or a text
// id such as "new_image_1" makes it false.
bool onlyBackEndIds(const Json &changeSet)
{
    for (const char *list : {"variants", "images"}) {
        if (!changeSet.contains(list))
            continue;
        for (const Json &op : changeSet[list]) {
            const std::string action = op["action"].get<std::string>();
            if (action == "create")
                continue;
            if (!op["id"].is_number_integer() || op["id"].get<int64_t>() <= 0)
                return false;
        }
    }
    return true;
}

}  // namespace

// Follows one product through a create and two edits. Each stage checks the request that was sent,
// then waits for the reloaded menu before going on, because the next dialog must start from the
// ids the back end assigned.
TEST_F(ProductDialogTest, CreateEditAndEditAgainAgainstTheBackEnd)
{
    const Json category = menu->categories().front();
    Product blank;
    blank.id = -1;
    blank.foodType = QStringLiteral("veg");
    blank.isAvailable = true;
    blank.categories = {Json{{"id", category["id"]}, {"category_name", category["category_name"]}}};

    ProductEditDialog *d = openDialog(blank);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->saveButtonText(), QStringLiteral("Create Product"));
    // A product without variants opens with the default portion.
    EXPECT_EQ(portionField(d, 0, "label")->text(), QStringLiteral("regular"));
    // No price yet: the empty field with its "0" hint, for the first portion
    // and for every added one alike.
    EXPECT_EQ(portionField(d, 0, "price")->text(), QString());
    EXPECT_EQ(portionField(d, 0, "price")->placeholderText(), QStringLiteral("0"));
    // The default portion is already of the full type, so a second full one cannot be added. The
    // half button goes the same way after its click below.
    EXPECT_FALSE(d->findChild<QPushButton *>(QStringLiteral("addVariant_full"))->isEnabled());

    d->findChild<ThemedFormField *>(QStringLiteral("productNameField"))->setText(QStringLiteral("Test Biryani"));
    portionField(d, 0, "price")->setText(QStringLiteral("180"));
    d->findChild<QPushButton *>(QStringLiteral("addVariant_half"))->click();
    // Lets the dialog finish its update for the added portion before the new card is looked up.
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->findChild<QPushButton *>(QStringLiteral("addVariant_half"))->isEnabled());
    EXPECT_EQ(portionField(d, 1, "price")->text(), QString());
    EXPECT_EQ(portionField(d, 1, "price")->placeholderText(), QStringLiteral("0"));
    portionField(d, 1, "price")->setText(QStringLiteral("100"));
    portionField(d, 1, "discount_price")->setText(QStringLiteral("90"));

    d->imageButton()->pickImage(ImageUploadButton::Source::Gallery);
    // The dialog and the button each keep an uploading flag. Both must clear, or the save could
    // start before the URL has reached the dialog.
    ASSERT_TRUE(waitUntil([&] { return !d->isUploading() && !d->imageButton()->isUploading(); }));
    const QString uploadedUrl = d->imageButton()->currentUrl().value_or(QString());
    ASSERT_FALSE(uploadedUrl.isEmpty());

    ASSERT_TRUE(save(d));
    // The wait also ends on a failure, so the count is what proves the save, and the last message
    // explains a miss.
    ASSERT_EQ(saves, 1) << lastSnack().toStdString();
    // Product, portions and picture travel in one bulk request, so a single POST is expected for
    // the whole create.
    const TestJson creates = requestsTo(QStringLiteral("menu/bulk-update/"), "POST");
    ASSERT_EQ(creates.size(), 1u);
    const Json body = bodyOf(creates[0]);
    EXPECT_EQ(body["products"][0]["data"]["product_name"], "Test Biryani");
    EXPECT_EQ(body["products"][0]["data"]["category_ids"], Json::array({category["id"]}));
    ASSERT_EQ(body["variants"].size(), 2u);
    EXPECT_EQ(body["variants"][0]["data"]["price"], 180.0);
    EXPECT_EQ(body["variants"][1]["data"]["product_type"], "half");
    EXPECT_EQ(body["variants"][1]["data"]["discount_price"], 90.0);
    ASSERT_EQ(body["images"].size(), 1u);
    EXPECT_EQ(body["images"][0]["data"]["url"], toStdString(uploadedUrl));

    // The catalogue reloads with the back end's ids.
    ASSERT_TRUE(waitUntil([&] { return productNamed(QStringLiteral("Test Biryani")) != nullptr; }));
    // A copy, because later reloads may replace the list the pointer refers to.
    Product created = *productNamed(QStringLiteral("Test Biryani"));
    ASSERT_EQ(created.variants.size(), 2u);
    ASSERT_EQ(created.images.size(), 1u);
    // The first dialog's overlay has to be gone before the next one opens, so that the later
    // checks see one dialog.
    ASSERT_TRUE(waitUntil([&] { return ModalOverlay::openOverlays(nav.get()).isEmpty(); }));

    // Edit: rename, change a price, remove a portion, replace the picture.
    sharedBackend().clearRequests();
    d = openDialog(created);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->saveButtonText(), QStringLiteral("Save Changes"));
    d->findChild<ThemedFormField *>(QStringLiteral("productNameField"))->setText(QStringLiteral("Test Biryani Special"));
    // The price typed as "180" comes back in the one-decimal form the dialog uses for stored
    // amounts.
    EXPECT_EQ(portionField(d, 0, "price")->text(), QStringLiteral("180.0"));
    portionField(d, 0, "price")->setText(QStringLiteral("200"));
    // Index 1 is the half portion. It was stored, so this removal must appear as a delete with its
    // id.
    d->removeVariant(1);
    QCoreApplication::processEvents();
    d->imageButton()->pickImage(ImageUploadButton::Source::Gallery);
    // The button already shows the stored picture, so having some URL proves nothing; the URL has
    // to differ from the first upload.
    ASSERT_TRUE(waitUntil([&] { return !d->isUploading() && d->imageButton()->currentUrl() != uploadedUrl; }));
    ASSERT_TRUE(save(d));
    ASSERT_EQ(saves, 1) << lastSnack().toStdString();
    TestJson updates = requestsTo(QStringLiteral("menu/bulk-update/"), "POST");
    ASSERT_EQ(updates.size(), 1u);
    Json update = bodyOf(updates[0]);
    // The other product fields were left alone, so the name must be the single key sent.
    EXPECT_EQ(update["products"][0]["data"], Json::parse(R"({"product_name":"Test Biryani Special"})"));
    EXPECT_EQ(update["variants"].size(), 2u) << update.dump();  // the price update, the delete
    EXPECT_TRUE(onlyBackEndIds(update)) << update.dump();
    // Waits for the state after the delete and the replacement, not just for the new name: one
    // portion and one picture.
    ASSERT_TRUE(waitUntil([&] {
        const Product *p = productNamed(QStringLiteral("Test Biryani Special"));
        return p && p->variants.size() == 1 && p->images.size() == 1;
    }));

    // Edit again straight after: every id sent is one the back end gave.
    sharedBackend().clearRequests();
    // The second edit opens from the freshly loaded product. A leftover placeholder id from the
    // previous save would show up in the check below.
    ASSERT_TRUE(waitUntil([&] { return ModalOverlay::openOverlays(nav.get()).isEmpty(); }));
    d = openDialog(*productNamed(QStringLiteral("Test Biryani Special")));
    portionField(d, 0, "price")->setText(QStringLiteral("210"));
    ASSERT_TRUE(save(d));
    updates = requestsTo(QStringLiteral("menu/bulk-update/"), "POST");
    ASSERT_EQ(updates.size(), 1u);
    update = bodyOf(updates[0]);
    EXPECT_TRUE(onlyBackEndIds(update)) << update.dump();
    // The stored price is read through parsePrice, so the check holds whether the back end returns
    // 210 as a number or as text.
    ASSERT_TRUE(waitUntil([&] {
        const Product *p = productNamed(QStringLiteral("Test Biryani Special"));
        return p && !p->variants.empty() && p->variants[0].contains("price")
               && quorvel::ProductChangeSet::parsePrice(&p->variants[0]["price"]) == 210.0;
    }));
}

// The fault answers one bulk request with status 500 and is then used up, so the same dialog can
// be saved again without clearing anything.
TEST_F(ProductDialogTest, AFailedSaveKeepsTheDialogOpenWithItsEntries)
{
    const Product existing = menu->products().front();
    ProductEditDialog *d = openDialog(existing);
    ASSERT_TRUE(d);
    QPointer<ProductEditDialog> guard(d);
    d->findChild<ThemedFormField *>(QStringLiteral("productNameField"))->setText(QStringLiteral("Renamed Dish"));
    portionField(d, 0, "price")->setText(QStringLiteral("321"));
    sharedBackend().addFault(TestJson{{"path", "menu/bulk-update/"}, {"status", 500}, {"times", 1}});
    // An older message starting with "Failed" could otherwise be taken for the outcome of this
    // save.
    nav->snackBars()->clear();
    ASSERT_TRUE(save(d));
    // The dialog must still exist before the lines below use its pointer again.
    ASSERT_TRUE(guard);
    EXPECT_EQ(saves, 0);
    // The message has two prefixes, one for the update and one for the bulk request; the cause
    // follows and is not compared.
    EXPECT_TRUE(lastSnack().startsWith(QStringLiteral("Failed to update product: Failed to bulk update product: ")))
        << lastSnack().toStdString();
    EXPECT_FALSE(d->isSaving());
    EXPECT_EQ(d->saveButtonText(), QStringLiteral("Save Changes"));
    EXPECT_EQ(d->findChild<ThemedFormField *>(QStringLiteral("productNameField"))->text(), QStringLiteral("Renamed Dish"));
    EXPECT_EQ(portionField(d, 0, "price")->text(), QStringLiteral("321"));
    // The second try goes through.
    ASSERT_TRUE(save(d));
    // The count was 0 after the failed try, so 1 means that the callback ran for the second try
    // alone. It also makes the saved product safe to read.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(saved->productName, QStringLiteral("Renamed Dish"));
}

TEST_F(ProductDialogTest, NameIsRequired)
{
    Product blank;
    blank.id = -1;
    blank.foodType = QStringLiteral("veg");
    ProductEditDialog *d = openDialog(blank);
    auto *name = d->findChild<ThemedFormField *>(QStringLiteral("productNameField"));
    // Lets the layout settle first; the position measured below would otherwise not be the resting
    // one.
    QCoreApplication::processEvents();
    // Whatever lies below the name keeps its place while the message comes
    // and goes, so nothing moves under the pointer.
    QLineEdit *below = portionField(d, 0, "label");
    ASSERT_NE(below, nullptr);
    const int belowAt = below->mapTo(d, QPoint(0, 0)).y();
    // Blanks alone count as no name, which an emptiness check without trimming would miss.
    name->setText(QStringLiteral("   "));
    d->saveProduct();
    EXPECT_FALSE(d->isSaving());
    EXPECT_EQ(name->errorText(), QStringLiteral("Product name is required"));
    QCoreApplication::processEvents();
    EXPECT_EQ(below->mapTo(d, QPoint(0, 0)).y(), belowAt);
    // No method is given, so this rules out requests of any kind to the bulk address, not just a
    // POST.
    EXPECT_EQ(requestsTo(QStringLiteral("menu/bulk-update/")).size(), 0u);
    // Corrected, the message goes at once, before any save.
    name->lineEdit()->setText(QStringLiteral("Paneer Tikka"));
    EXPECT_EQ(name->errorText(), QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(below->mapTo(d, QPoint(0, 0)).y(), belowAt);
}

// Prices of six digits and more open written out in full, and an edit that
// keeps them is taken as it is typed.
TEST_F(ProductDialogTest, LargePricesOpenInFullAndStayEditable)
{
    Product product;
    product.id = 77;
    product.productName = QStringLiteral("Catering Platter");
    product.foodType = QStringLiteral("veg");
    product.isAvailable = true;
    // The amounts mix numbers and numeric text, and range from 0.0005 to 200000, where a short
    // number format could switch to an exponent or drop digits.
    product.variants = {Json{{"id", 701}, {"label", "Full"}, {"price", 100000.0}, {"product_type", "full"}, {"order", 1}},
                        Json{{"id", 702}, {"label", "Half"}, {"price", "200000"}, {"discount_price", 150000}, {"product_type", "half"},
                             {"order", 2}},
                        Json{{"id", 703}, {"label", "Taste"}, {"price", 0.0005}, {"product_type", "custom"}, {"order", 3}}};
    ProductEditDialog *d = openDialog(product);
    ASSERT_TRUE(d);
    const struct {
        int index;
        const char *key;
        const char *shown;
    } cases[] = {{0, "price", "100000.0"}, {1, "price", "200000.0"}, {1, "discount_price", "150000.0"}, {2, "price", "0.0005"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " of portion " + std::to_string(c.index));
        QLineEdit *edit = portionField(d, c.index, c.key);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        // The amount check takes a further digit after the point (inserted
        // as typing does, through the field's check).
        edit->end(false);
        // QLineEdit's insert goes through the validator, whereas setText does not, so a refused
        // digit would leave the text unchanged. With the cursor at the end and nothing selected,
        // "100000.0" has to become "100000.05" and "0.0005" has to become "0.00055".
        edit->insert(QStringLiteral("5"));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown) + QLatin1Char('5'));
    }
}

// A category typed into the dialog is created on the back end at once, ahead of the product save.
// The save then refers to it by its real id.
TEST_F(ProductDialogTest, CategoriesCreatedInline)
{
    const Product existing = menu->products().front();
    ProductEditDialog *d = openDialog(existing);
    const QString existingName = toQString(menu->categories().front()["category_name"].get<std::string>());
    // A duplicate in another case: refused, nothing sent.
    nav->snackBars()->clear();
    // The upper-case copy of an existing name shows that the comparison ignores case, while the
    // message repeats the name as it was typed.
    await(d->addNewCategory(existingName.toUpper()));
    EXPECT_EQ(lastSnack(), QStringLiteral("Category \"%1\" already exists").arg(existingName.toUpper()));
    EXPECT_EQ(requestsTo(QStringLiteral("categories/"), "POST").size(), 0u);

    await(d->addNewCategory(QStringLiteral("  Soups  ")));
    const TestJson posts = requestsTo(QStringLiteral("categories/"), "POST");
    ASSERT_EQ(posts.size(), 1u);
    const Json body = bodyOf(posts[0]);
    EXPECT_EQ(body["category_name"], "Soups");
    // The expected order is one past the provider's category list as it stands here: with five
    // categories in it, the new one gets 6.
    EXPECT_EQ(body["order"], int64_t(menu->categories().size()) + 1);
    EXPECT_TRUE(d->categorySummary().endsWith(QStringLiteral("Soups (New)"))) << d->categorySummary().toStdString();
    // The category is sent with the product.
    ASSERT_TRUE(save(d));
    const TestJson updates = requestsTo(QStringLiteral("menu/bulk-update/"), "POST");
    ASSERT_EQ(updates.size(), 1u);
    const Json update = bodyOf(updates[0]);
    // The create has already returned an id, so no temporary id is left to resolve and the
    // category goes into category_ids.
    EXPECT_EQ(update["products"][0]["data"]["category_temp_ids"], Json::array());
    const Json ids = update["products"][0]["data"]["category_ids"];
    ASSERT_FALSE(ids.empty());
    // The provider picks up the new category by reloading, which may finish after the save has
    // been reported.
    ASSERT_TRUE(waitUntil([&] {
        for (const Json &c : menu->categories())
            if (c["category_name"] == "Soups")
                return true;
        return false;
    }));
}

// Each case runs a new button through one upload and compares the exact order of its callbacks. A
// reply of 200 without a URL must be handled as a failure, just like a status 500.
TEST_F(ProductDialogTest, UploadButtonCallbacksAndMessages)
{
    const struct {
        const char *name;
        TestJson fault;  // null: none
        QStringList calls;
        QString message;
    } cases[] = {
        {"success", nullptr, {"selected", "start", "uploaded", "end"}, QString()},
        {"status 500", TestJson{{"path", "upload-image/"}, {"status", 500}, {"times", 1}}, {"selected", "start", "end"},
         QStringLiteral("Failed to upload image: Server error occurred. Please try again later.")},
        {"200 without a URL", TestJson{{"path", "upload-image/"}, {"status", 200}, {"body", TestJson::object()}, {"times", 1}},
         {"selected", "start", "end"}, QStringLiteral("Failed to upload image: Unknown error")},
    };
    for (const auto &c : cases) {
        sharedBackend().clearFaults();
        // The success case holds a JSON null here, which means that no fault is registered.
        if (!c.fault.is_null())
            sharedBackend().addFault(c.fault);
        nav->snackBars()->clear();
        QStringList calls;
        ImageUploadButton::Options o;
        o.uploadText = QStringLiteral("Add Image");
        o.replaceText = QStringLiteral("Replace Image");
        o.showPreview = true;
        o.onImageSelected = [&](const QString &) { calls << "selected"; };
        o.onUploadStart = [&] { calls << "start"; };
        o.onImageUploaded = [&](const QString &) { calls << "uploaded"; };
        o.onUploadEnd = [&] { calls << "end"; };
        // The callbacks capture locals of this loop pass by reference, so the button is deleted at
        // the end of the pass, before they go out of scope.
        auto *b = new ImageUploadButton(o, host);
        b->show();
        EXPECT_EQ(b->buttonText(), QStringLiteral("Add Image"));
        EXPECT_EQ(b->sourceEntries(), QStringList({"Camera", "Gallery"}));
        b->pickImage(ImageUploadButton::Source::Gallery);
        // Checked before any wait: the text has to change within pickImage itself, not when the
        // reply arrives.
        EXPECT_EQ(b->buttonText(), QStringLiteral("Uploading...")) << c.name;
        // The end is reported on success and on failure alike, which makes it the one callback all
        // cases can wait for.
        ASSERT_TRUE(waitUntil([&] { return calls.contains("end"); })) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(lastSnack(), c.message) << c.name;
        // After a failed first upload the text reads "Replace Image" but no
        // removal is offered.
        EXPECT_EQ(b->buttonText(), QStringLiteral("Replace Image")) << c.name;
        // An empty expected message marks the successful case, so removal and preview are expected
        // exactly there.
        EXPECT_EQ(b->sourceEntries().contains("Remove Image"), c.message.isEmpty()) << c.name;
        EXPECT_EQ(b->showsPreview(), c.message.isEmpty()) << c.name;
        delete b;
    }
}

// Walks one button through the paths without a successful upload: cancel, picker error, removal, a
// changed owner value and deletion in mid-upload.
TEST_F(ProductDialogTest, UploadButtonPickRemoveAndTeardown)
{
    QStringList calls;
    ImageUploadButton::Options o;
    o.uploadText = QStringLiteral("Add Logo");
    o.replaceText = QStringLiteral("Change Logo");
    o.currentImageUrl = QStringLiteral("http://127.0.0.1:9/old.png");
    o.onImageUploaded = [&](const QString &url) { calls << QStringLiteral("uploaded:") + url; };
    o.onUploadStart = [&] { calls << "start"; };
    o.onUploadEnd = [&] { calls << "end"; };
    auto *b = new ImageUploadButton(o, host);
    b->show();
    // No size is set in the options, so this pins the default of 100 by 100.
    EXPECT_EQ(b->width(), 100);
    EXPECT_EQ(b->height(), 100);
    EXPECT_EQ(b->buttonText(), QStringLiteral("Change Logo"));

    // Cancelling the file dialog changes nothing.
    pickResult.clear();
    b->pickImage(ImageUploadButton::Source::Gallery);
    EXPECT_TRUE(calls.isEmpty());
    // The camera cannot be used here.
    nav->snackBars()->clear();
    // The picker throws for the camera. The button has to catch it and show the exception text,
    // and no upload callback may run.
    b->pickImage(ImageUploadButton::Source::Camera);
    EXPECT_EQ(lastSnack(), QStringLiteral("Failed to pick image: no camera here"));
    EXPECT_TRUE(calls.isEmpty());

    // Remove reports an empty URL only.
    b->removeImage();
    EXPECT_EQ(calls, QStringList({"uploaded:"}));
    EXPECT_EQ(b->buttonText(), QStringLiteral("Add Logo"));
    EXPECT_FALSE(b->sourceEntries().contains("Remove Image"));

    // The owner value changes only when it differs from the last one given.
    b->setCurrentImageUrl(QStringLiteral("http://127.0.0.1:9/old.png"));
    EXPECT_FALSE(b->currentUrl());
    b->setCurrentImageUrl(QStringLiteral("http://127.0.0.1:9/new.png"));
    EXPECT_EQ(b->currentUrl(), QStringLiteral("http://127.0.0.1:9/new.png"));

    // Destroyed during an upload: the end is still reported, the URL is not.
    calls.clear();
    // The pick was emptied for the cancel step above and needs a real file again.
    pickResult = picture;
    // The delay of 800 ms keeps the upload open while the button is deleted.
    sharedBackend().addFault(TestJson{{"path", "upload-image/"}, {"delay_ms", 800}, {"times", 1}});
    b->pickImage(ImageUploadButton::Source::Gallery);
    delete b;
    // The end callback runs after the button is gone, so an owner that counts uploads does not
    // stay stuck. Whatever that callback captures must outlive the button, as the list does here.
    ASSERT_TRUE(waitUntil([&] { return calls.contains("end"); }));
    EXPECT_EQ(calls, QStringList({"start", "end"}));
}

// A picked file goes up only when it is a picture, and no larger than 1920 by
// 1080: the stored picture is the scaled one.
TEST_F(ProductDialogTest, UploadButtonSendsPicturesScaledToFit)
{
    QStringList uploaded;
    bool ended = false;
    ImageUploadButton::Options o;
    o.uploadText = QStringLiteral("Add Image");
    o.replaceText = QStringLiteral("Replace Image");
    o.onImageUploaded = [&](const QString &url) { uploaded << url; };
    o.onUploadEnd = [&] { ended = true; };
    auto *b = new ImageUploadButton(o, host);
    b->show();

    pickResult = scratch + QStringLiteral("/menu.png");
    {
        QFile f(pickResult);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    nav->snackBars()->clear();
    b->pickImage(ImageUploadButton::Source::Gallery);
    // The name ends in .png but the content is plain text, so the refusal has to come from the
    // content and not from the extension. It happens before any request is made.
    EXPECT_TRUE(lastSnack().startsWith(QStringLiteral("Failed to pick image: \"menu.png\" is not a picture")))
        << lastSnack().toStdString();
    EXPECT_FALSE(b->isUploading());
    EXPECT_TRUE(requestsTo(QStringLiteral("upload-image/")).empty());

    pickResult = scratch + QStringLiteral("/wide.png");
    // The shape is 1.6 to 1, so the height sets the limit: 1080 / 2400 is 0.45, and 3840 * 0.45 is
    // 1728. Scaling to the width of 1920 would leave a height of 1200, which is too tall.
    QImage wide(3840, 2400, QImage::Format_RGB32);
    wide.fill(Qt::darkBlue);
    ASSERT_TRUE(wide.save(pickResult));
    b->pickImage(ImageUploadButton::Source::Gallery);
    // The end also follows a failed upload, so the list of URLs is checked next, before its first
    // entry is used.
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    ASSERT_EQ(uploaded.size(), 1) << lastSnack().toStdString();
    const HttpResult stored = httpCall("GET", QUrl(uploaded.front()));
    ASSERT_EQ(stored.status, 200);
    EXPECT_EQ(QImage::fromData(stored.body).size(), QSize(1728, 1080));
    // The stored bytes must also be fewer than the picked file's, which shows that the original
    // was not passed through.
    EXPECT_LT(stored.body.size(), QFileInfo(pickResult).size());
    delete b;
}

// Renders the dialogs in both themes for viewing by eye. The pictures are not compared with
// anything; the checks cover little more than that they can be saved.
TEST_F(ProductDialogTest, Screenshots)
{
    // A directory from the environment keeps the pictures in a known place; without it a scratch
    // directory is used, and the path is printed either way.
    QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = makeScratchDir(QStringLiteral("catalogue-screens"));
    QDir().mkpath(dir);
    std::printf("screenshots: %s\n", qPrintable(dir));
    Product blank;
    blank.id = -1;
    blank.foodType = QStringLiteral("veg");
    blank.isAvailable = true;
    const Product existing = menu->products().front();
    // Pending events run first, so that a dialog opened just before is laid out when the window is
    // grabbed.
    auto shoot = [&](const QString &name) {
        QCoreApplication::processEvents();
        const QString path = QStringLiteral("%1/%2.png").arg(dir, name);
        EXPECT_TRUE(nav->grab().save(path)) << path.toStdString();
    };
    // Closes what the last picture showed, so that overlays do not pile up in the next one.
    auto closeAll = [&] {
        for (ModalOverlay *o : ModalOverlay::openOverlays(nav.get()))
            o->close();
        QCoreApplication::processEvents();
    };
    for (Brightness b : {Brightness::Light, Brightness::Dark}) {
        AppTheme::apply(AppTheme::build(b));
        const QString theme = b == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (int width : {800, 1300}) {
            nav->resize(width, 800);
            openDialog(blank);
            shoot(QStringLiteral("product_new_%1_%2").arg(theme).arg(width));
            closeAll();
            ProductEditDialog *d = openDialog(existing);
            shoot(QStringLiteral("product_edit_%1_%2").arg(theme).arg(width));
            d->showCategorySheet();
            shoot(QStringLiteral("category_sheet_%1_%2").arg(theme).arg(width));
            closeAll();
        }
        CategoryManagementDialog::open(host, *menu);
        // The condition is never true, so this is a plain pause that keeps events running while
        // the dialog fills.
        waitUntil([] { return false; }, 300);
        shoot(QStringLiteral("category_dialog_%1").arg(theme));
        closeAll();
        // The panel works on this provider, so the panel is deleted below before the provider goes
        // out of scope.
        MenuUploadProvider uploads;
        auto *panel = new MenuUploadWidget(uploads, menu.get(), {}, host);
        panel->resize(600, 700);
        panel->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(panel->grab().save(QStringLiteral("%1/upload_panel_%2.png").arg(dir, theme)));
        delete panel;
    }
    // The theme applies to the whole application, so the light one is put back for the tests that
    // run later.
    AppTheme::apply(AppTheme::build(Brightness::Light));
}
