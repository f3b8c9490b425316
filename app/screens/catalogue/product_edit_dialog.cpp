/*
 * Builds the product form and saves it through the back end. Widgets write straight into one
 * shared ProductFormState, and refreshControls redraws buttons and the category summary from it,
 * so a handler that changes the state behind those controls calls it afterwards. saveProduct
 * validates and then starts runSave, which turns a snapshot of the state into one creation or one
 * bulk update, reports the result through the save callback and reloads the menu. Categories take
 * a separate path: addNewCategory creates them on the back end before the product is saved.
 * Because requests can outlast the dialog, coroutines hold the state by shared pointer and check a
 * QPointer before touching the dialog.
 */
#include "app/screens/catalogue/product_edit_dialog.h"

#include "app/api/failure_text.h"
#include "app/api/menu_management_service.h"
#include "app/models/json_read.h"
#include "app/models/menu_category.h"
#include "app/providers/menu_provider.h"
#include "app/root_view.h"
#include "app/app_scope.h"
#include "app/screens/pos/menu_screen.h"
#include "app/screens/reports/report_widgets.h"
#include "app/theme/app_colors.h"
#include "app/theme/theme_follow.h"
#include "app/utils/app_exception.h"
#include "app/utils/clock.h"
#include "app/utils/log.h"
#include "app/utils/screen_utils.h"
#include "app/widgets/amount_validator.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/button_text.h"
#include "app/widgets/image_upload_button.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/snack_bar.h"
#include "app/widgets/snack_bar_host.h"
#include "app/widgets/themed_form_field.h"
#include "app/utils/field_limits.h"
#include "app/widgets/text_limit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// These are private-use code points, so the picture each one gives depends on the icon font
// AppIcons draws with. Changing that font means checking them again.
constexpr char16_t kEditIcon = 0xe3c9;
constexpr char16_t kSaveIcon = 0xe161;
constexpr char16_t kAddIcon = 0xe145;
constexpr char16_t kDeleteIcon = 0xe872;
constexpr char16_t kSeedling = 0xea35;
constexpr char16_t kDrumstick = 0xe842;
constexpr char16_t kEgg = 0xeacc;
constexpr char16_t kChevronDown = 0xe5cf;
constexpr char16_t kSearch = 0xe8b6;

// Temporary ids are built from this value: addNewVariant negates it, while new images and
// categories append it to a text prefix. runSave also falls back to it when the answer to a
// creation has no integer id.
int64_t nowMs()
{
    return Clock::current().now().millis();
}

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setProperty("role", QStringLiteral("sectionTitle"));
    QFont f = l->font();
    f.setPixelSize(15);
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel *hintLine(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    setThemedStyleSheet(l, [=] { return QStringLiteral("color: %1;").arg(AppColors::getTextSecondaryColor().name()); });
    return l;
}

// The type check comes before get because reading a non-string JSON value as a string throws. A
// missing, non-text or unknown type ends up as "Custom Size", so {"product_type": "half"} gives
// "Half Portion" and {} gives "Custom Size".
QString typeLabel(const Json &portion)
{
    const Json *t = json_read::find(portion, "product_type");
    const std::string type = t && t->is_string() ? t->get<std::string>() : std::string("custom");
    if (type == "half")
        return QStringLiteral("Half Portion");
    if (type == "full")
        return QStringLiteral("Full Portion");
    return QStringLiteral("Custom Size");
}

// "veg" has no branch of its own: it shares the success colour with an empty or unknown type.
QColor foodColor(const QString &type)
{
    if (type == QLatin1String("non_veg"))
        return AppColors::error();
    if (type == QLatin1String("contains_egg"))
        return QColor::fromRgb(0xFF9800);
    return AppColors::success();
}

// isNew decides which key counts: tempId for a category created in the dialog, id for one from the
// catalogue. The other key keeps its default, so test isNew before comparing either.
struct CategoryEntry {
    bool isNew = false;
    int64_t id = 0;
    QString tempId;
    QString name;
};

// Existing categories first (one entry per name, nameless ones left out),
// then the ones created in the dialog.
QList<CategoryEntry> categoryEntries(const QList<Json> &categories, const ProductFormState &state)
{
    QList<CategoryEntry> out;
    QSet<QString> names;
    for (const Json &c : categories) {
        const QString name = menu_category::nameOf(c);
        const std::optional<int64_t> id = menu_category::idOf(c);
        // Names are compared exactly, case included, and the first category with a name wins. With
        // ids 3 and 7 both called "Drinks", the list holds one "Drinks" entry with id 3.
        if (name.isEmpty() || !id || names.contains(name))
            continue;
        names.insert(name);
        out.push_back({false, *id, QString(), name});
    }
    // No duplicate check is needed for these, because addNewCategory refuses a name that is
    // already taken before it adds to this list.
    for (const NewCategory &c : state.newCategories)
        out.push_back({true, 0, c.tempId, c.name});
    return out;
}

// Runs as a coroutine that owns copies of its arguments, so closing the dialog does not stop a
// save in progress: the request, onSave and the menu reload still happen, and only done is
// skipped. The failures caught below become a message text, so done receives either ok or the
// reason.
QCoro::Task<void> runSave(QPointer<ProductEditDialog> dialog, std::shared_ptr<ProductFormState> shared,
                          QList<Json> categories, ProductEditDialog::OnSave onSave, QPointer<MenuProvider> menu,
                          std::function<void(bool ok, QString error)> done)
{
    MenuManagementService service;
    bool ok = false;
    QString error;
    try {
        if (shared->isNew()) {
            // Categories created in the dialog but not yet on the back end
            // (a failed earlier attempt) are created first, once each.
            for (qsizetype i = 0; i < shared->newCategories.size(); ++i) {
                // The entry is copied and the list is reached by index because the co_await below
                // can let other code append to newCategories, which may move its storage. A
                // reference or iterator held across that wait could dangle.
                const NewCategory c = shared->newCategories[i];
                // An unselected category is not created for the product's sake, and one that
                // already has an id is passed over. Since createdId is written to the shared
                // state, a retry after a later failure does not create the category twice.
                if (!shared->selectedTempIds.contains(c.tempId) || c.createdId)
                    continue;
                Json answer;
                try {
                    const bool active = c.isActive.is_boolean() ? c.isActive.get<bool>() : true;
                    // The values remembered from an earlier answer may be null or of another type,
                    // so they are checked first: a non-boolean state counts as active and a
                    // non-integer order becomes 10.
                    const int64_t order = c.order.is_number_integer() ? c.order.get<int64_t>() : 10;
                    answer = co_await service.createCategory(c.name, active, order);
                } catch (...) {
                    // The failure is wrapped so that the user can tell a failed category from a
                    // failed product. The outer catch turns it into the final error text, and the
                    // product request is not sent.
                    throw AppException(QStringLiteral("Failed to create category: ")
                                       + failure_text::messageOf(std::current_exception()));
                }
                const Json *id = json_read::find(answer, "id");
                if (!id || !id->is_number_integer())
                    throw AppException(QStringLiteral("Failed to create category: the answer carries no id"));
                shared->newCategories[i].createdId = id->get<int64_t>();
            }
            // The snapshot is taken after the loop so that it includes the new createdId values.
            // From here on, edits in the still open form cannot make the request and the saved
            // copy disagree.
            const ProductFormState state = *shared;
            const Json images = ProductChangeSet::createImageEntries(state);
            std::optional<QString> file;
            if (!state.pendingFile.isEmpty())
                file = state.pendingFile;
            const Json answer = co_await service.createNewProductWithBulkUpdate(
                file, images, ProductChangeSet::createProductData(state, ProductChangeSet::categoryIdsWithCreated(state)),
                ProductChangeSet::createPortionEntries(state));
            const Json *id = json_read::find(answer, "id");
            // The product exists by now, so an answer without an integer id does not fail the
            // save. The current time stands in as the id of the local copy until the reload brings
            // the real list.
            const int64_t savedId = id && id->is_number_integer() ? id->get<int64_t>() : nowMs();
            std::vector<Json> savedImages;
            // The local copy gets at most one picture, and its address and id come from the answer
            // rather than from the form. A missing address becomes an empty text and a missing id
            // becomes null, so both keys exist in the entry.
            if (!images.empty()) {
                Json entry = Json::object();
                const Json *url = json_read::find(answer, "image_url");
                entry["url"] = url && url->is_string() ? *url : Json("");
                const Json *imageId = json_read::find(answer, "image_id");
                entry["id"] = imageId ? *imageId : Json(nullptr);
                savedImages.push_back(entry);
            }
            if (onSave)
                onSave(ProductChangeSet::savedProduct(state, categories, savedId, savedImages, 0));
        } else {
            // The three change sets and the saved copy come from this one snapshot, so typing
            // while the request runs cannot slip into only some of them.
            const ProductFormState state = *shared;
            const Json changes = ProductChangeSet::changedProductData(state);
            const Json variants = ProductChangeSet::variantChanges(state);
            const Json images = ProductChangeSet::imageChanges(state);
            // When nothing changed, no request is sent, but the save still counts as a success:
            // onSave runs with the form's values and the dialog closes as usual.
            if (ProductChangeSet::hasUpdate(state, changes, variants, images)) {
                // Each change set is a named value handed to the service.
                std::optional<Json> imageOps;
                // An empty change set stays an empty optional, so the service can tell "no changes
                // of this kind" from a set of changes. If only the name changed, productOps has a
                // value while imageOps and variantOps have none.
                std::optional<Json> productOps;
                std::optional<Json> variantOps;
                if (!images.empty())
                    imageOps = images;
                if (!changes.empty())
                    productOps = changes;
                if (!variants.empty())
                    variantOps = variants;
                co_await service.bulkUpdateProduct(imageOps, productOps, state.product.id, variantOps);
            } else {
                log::plain(QStringLiteral("ℹ️ No changes found for product %1").arg(state.product.id));
            }
            if (onSave)
                onSave(ProductChangeSet::savedProduct(state, categories, state.product.id, state.currentImages,
                                                      state.product.order));
        }
        // Set last, so an exception from a request or from onSave leaves ok false and the reload
        // below is skipped.
        ok = true;
    } catch (...) {
        error = failure_text::messageOf(std::current_exception());
        log::error(QStringLiteral("❌ Error saving product: ") + error);
    }
    if (ok && menu) {
        // The saved copy carries temporary ids (new portions, the uploaded
        // picture); the back end's list replaces it so the next edit starts
        // from real ids.
        co_await menu->loadProducts(true);
    }
    // Called after the reload on success, so the save button stays busy until the fresh list has
    // arrived. The check is needed because the dialog may have been closed during one of the
    // waits.
    if (dialog)
        done(ok, error);
}

}  // namespace

// The state lives behind a shared pointer because runSave and addNewCategory keep using it after
// the dialog may be gone. build must run before refreshControls, which dereferences the save
// button, spinner and category summary that build creates.
ProductEditDialog::ProductEditDialog(const Product &product, QList<Json> categories, OnSave onSave, MenuProvider *menu,
                                     bool desktopLayout, QWidget *parent)
    : QFrame(parent)
    , m_state(std::make_shared<ProductFormState>(ProductChangeSet::initialState(product)))
    , m_categories(std::move(categories))
    , m_onSave(std::move(onSave))
    , m_menu(menu)
    , m_desktop(desktopLayout)
{
    setObjectName(QStringLiteral("productEditDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setThemedStyleSheet(this, [=] { return QStringLiteral("QFrame#productEditDialog { background: %1; border-radius: 16px; }")
                      .arg(AppColors::getSurfaceColor().name()); });
    build();
    refreshControls();
}

ProductEditDialog::~ProductEditDialog() = default;

// Uploading is tested first, so it wins when both flags are set: (true, true, true) gives
// "Uploading Image...", and (true, true, false) gives "Creating...".
QString ProductEditDialog::saveLabel(bool isNew, bool saving, bool uploading)
{
    if (uploading)
        return QStringLiteral("Uploading Image...");
    if (saving)
        return isNew ? QStringLiteral("Creating...") : QStringLiteral("Saving...");
    return isNew ? QStringLiteral("Create Product") : QStringLiteral("Save Changes");
}

QString ProductEditDialog::saveButtonText() const
{
    return m_saveButton->text();
}

// The size follows the parent widget, with 1300 by 800 assumed when there is none. On the desktop
// layout that gives 1000 by 680, as the width is capped at 1000; in the narrow layout a 400 by 800
// parent gives 380 by 720.
QSize ProductEditDialog::sizeHint() const
{
    const QWidget *host = parentWidget();
    const QSize window = host ? host->size() : QSize(1300, 800);
    if (m_desktop)
        return QSize(std::min(1000, window.width()), int(window.height() * 0.85));
    return QSize(int(window.width() * 0.95), int(window.height() * 0.9));
}

// Initial values are put into the widgets before their change signals are connected where the
// signals are connected here, so filling the form does not count as an edit. The close and cancel
// buttons only emit closeRequested; whoever opened the dialog has to act on it.
void ProductEditDialog::build()
{
    const bool isNew = m_state->isNew();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header.
    auto *header = new QWidget(this);
    auto *hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(16, 12, 8, 12);
    hrow->addWidget(AppIcons::label(kEditIcon, 22, AppColors::primary(), header));
    auto *title = sectionTitle(isNew ? QStringLiteral("Create New Product") : QStringLiteral("Edit Product"), header);
    title->setObjectName(QStringLiteral("dialogTitle"));
    hrow->addWidget(title, 1);
    auto *close = new QPushButton(header);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setProperty("kind", QStringLiteral("text"));
    followTheme(close, QStringLiteral("icon"), [=] { close->setIcon(QIcon(AppIcons::pixmap(AppIcons::close, 20, AppColors::getTextPrimaryColor()))); });
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &ProductEditDialog::closeRequested);
    hrow->addWidget(close);
    outer->addWidget(header);

    // The form.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("productFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *form = new QWidget(scroll);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);

    ImageUploadButton::Options img;
    img.uploadText = QStringLiteral("Add Image");
    img.replaceText = QStringLiteral("Replace Image");
    img.uploadingText = QStringLiteral("Uploading...");
    img.width = 100;
    img.height = 100;
    img.borderRadius = 6;
    img.iconSize = 10;
    img.showPreview = true;
    // Only the first image is previewed. If its address is missing or not text, the preview
    // address is left empty instead of reading the value and throwing.
    if (!m_state->currentImages.empty()) {
        const Json *url = json_read::find(m_state->currentImages.front(), "url");
        img.currentImageUrl = url && url->is_string() ? toQString(url->get<std::string>()) : QString();
    }
    // The button's callbacks can arrive after an upload that outlasted the dialog, so they go
    // through this weak pointer instead of capturing this.
    QPointer<ProductEditDialog> self(this);
    img.onImageSelected = [self](const QString &file) {
        if (self)
            self->m_state->pendingFile = file;
    };
    // The flag set here and cleared in onUploadEnd blocks saving twice over: refreshControls
    // disables the button, and saveProduct checks the flag itself.
    img.onUploadStart = [self] {
        if (!self)
            return;
        self->m_uploading = true;
        self->refreshControls();
    };
    img.onUploadEnd = [self] {
        if (!self)
            return;
        self->m_uploading = false;
        self->refreshControls();
    };
    // The uploaded picture replaces the whole image list, so the product holds one primary image
    // afterwards. Its text id marks it as not yet known to the product's stored images.
    // pendingFile is cleared so that the same picture is not also handed to the save as a file.
    img.onImageUploaded = [self](const QString &url) {
        if (!self)
            return;
        Json entry = Json::object();
        entry["id"] = toStdString(QStringLiteral("new_image_") + QString::number(nowMs()));
        entry["url"] = toStdString(url);
        entry["order"] = 1;
        entry["is_primary"] = true;
        self->m_state->currentImages = {entry};
        self->m_state->pendingFile.clear();
        if (!url.isEmpty())
            self->showMessage(QStringLiteral("Image uploaded successfully!"), true, 4000);
    };
    m_imageButton = new ImageUploadButton(img, form);

    ThemedFormField::Options nameOptions;
    nameOptions.label = QStringLiteral("Product Name");
    nameOptions.initialValue = m_state->name;
    // The validator returns the error text, or nothing when the name is acceptable. A name made
    // only of spaces counts as empty, though the spaces in a valid name are kept in the state.
    nameOptions.validator = [](const QString &t) -> std::optional<QString> {
        if (t.trimmed().isEmpty())
            return QStringLiteral("Product name is required");
        return std::nullopt;
    };
    nameOptions.onChanged = [self](const QString &t) {
        if (self)
            self->m_state->name = t;
    };
    m_name = new ThemedFormField(nameOptions, form);
    m_name->setObjectName(QStringLiteral("productNameField"));
    TextLimit::apply(m_name->lineEdit(), FieldLimits::forKey("product_name"));

    auto *descBox = new QWidget(form);
    auto *descCol = new QVBoxLayout(descBox);
    descCol->setContentsMargins(0, 0, 0, 0);
    descCol->addWidget(new QLabel(QStringLiteral("Description"), descBox));
    m_description = new QPlainTextEdit(descBox);
    m_description->setObjectName(QStringLiteral("productDescriptionField"));
    TextLimit::apply(m_description, FieldLimits::forKey("description"));
    m_description->setPlainText(m_state->description);
    const int lines = m_desktop ? 5 : 3;
    // The height is fixed from the font, so 5 lines with a spacing of 20 pixels take 116 pixels.
    // Longer text scrolls inside the field instead of stretching the form.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * lines + 16);
    connect(m_description, &QPlainTextEdit::textChanged, this,
            [this] { m_state->description = m_description->toPlainText(); });
    descCol->addWidget(m_description);

    // The sections come back without a parent and get one when their layout is attached to the
    // form. A new section therefore has to be added in both layout branches below, or it stays
    // unowned and unseen in one of them.
    QWidget *variants = buildVariantSection();
    QWidget *food = buildFoodTypeSelector();
    QWidget *cats = buildCategorySelector();
    QWidget *status = buildStatusSection();

    if (m_desktop) {
        auto *row = new QHBoxLayout(form);
        row->setContentsMargins(20, 8, 20, 8);
        row->setSpacing(24);
        auto *left = new QVBoxLayout;
        left->setSpacing(14);
        left->addWidget(m_imageButton, 0, Qt::AlignHCenter);
        left->addWidget(m_name);
        left->addWidget(variants);
        left->addWidget(food);
        left->addWidget(descBox);
        left->addWidget(cats);
        left->addStretch(1);
        auto *right = new QVBoxLayout;
        right->addWidget(status);
        right->addStretch(1);
        row->addLayout(left, 3);
        row->addLayout(right, 2);
    } else {
        auto *col = new QVBoxLayout(form);
        col->setContentsMargins(14, 8, 14, 8);
        col->setSpacing(14);
        auto *top = new QHBoxLayout;
        top->setSpacing(12);
        top->addWidget(m_imageButton, 0, Qt::AlignTop);
        auto *fields = new QVBoxLayout;
        fields->addWidget(m_name);
        fields->addWidget(descBox);
        top->addLayout(fields, 1);
        col->addLayout(top);
        col->addWidget(variants);
        col->addWidget(food);
        col->addWidget(cats);
        col->addWidget(status);
        col->addStretch(1);
    }

    // Footer.
    auto *footer = new QWidget(this);
    auto *frow = new QHBoxLayout(footer);
    frow->setContentsMargins(16, 10, 16, 14);
    frow->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("kind", QStringLiteral("outlined"));
    cancel->setMinimumHeight(40);
    connect(cancel, &QPushButton::clicked, this, &ProductEditDialog::closeRequested);
    frow->addWidget(cancel);
    m_saveButton = new QPushButton(footer);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setMinimumHeight(40);
    m_saveButton->setMinimumWidth(170);
    m_saveButton->setIcon(QIcon(AppIcons::pixmap(kSaveIcon, 18, Qt::white)));
    connect(m_saveButton, &QPushButton::clicked, this, &ProductEditDialog::saveProduct);
    // The spinner is a child of the button and is placed by hand, outside any layout.
    // refreshControls removes the button's icon while the spinner shows, so the two do not
    // overlap.
    m_saveSpinner = new BusyIndicator(m_saveButton, 16, 2);
    m_saveSpinner->setColor(Qt::white);
    m_saveSpinner->move(12, 12);
    m_saveSpinner->hide();
    frow->addWidget(m_saveButton);
    outer->addWidget(footer);
}

QWidget *ProductEditDialog::buildVariantSection()
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(sectionTitle(QStringLiteral("Pricing & Portions"), box));
    col->addWidget(hintLine(QStringLiteral("Set different prices for different portion sizes (e.g., Small ₹50, Large ₹100)"), box));
    auto *buttons = new QHBoxLayout;
    const std::pair<const char *, const char *> types[] = {{"full", "Full"}, {"half", "Half"}, {"custom", "Custom"}};
    for (const auto &[type, label] : types) {
        auto *b = new QPushButton(QString::fromLatin1(label), box);
        // The object name carries data as well: refreshControls cuts off the "addVariant_" prefix
        // to learn the type, so "addVariant_half" becomes "half". Renaming the buttons means
        // changing that code too.
        b->setObjectName(QStringLiteral("addVariant_") + QString::fromLatin1(type));
        b->setProperty("kind", QStringLiteral("outlined"));
        b->setIcon(QIcon(AppIcons::pixmap(kAddIcon, 16, AppColors::primary())));
        const QString t = QString::fromLatin1(type);
        connect(b, &QPushButton::clicked, this, [this, t] { addNewVariant(t); });
        buttons->addWidget(b);
        m_typeButtons << b;
    }
    buttons->addStretch(1);
    col->addLayout(buttons);
    m_variantCards = new QVBoxLayout;
    m_variantCards->setSpacing(8);
    col->addLayout(m_variantCards);
    rebuildVariantCards();
    return box;
}

// Two passes put stored portions before added ones without reordering the state: ids 5, -1, 8 are
// shown as positions 0, 2, 1. Each card gets its position in currentPortions, not its place on
// screen. A portion without a numeric id gets no card but stays in the list.
void ProductEditDialog::rebuildVariantCards()
{
    ReportWidgets::discardAll(m_variantCards);
    const auto &portions = m_state->currentPortions;
    QList<int> order;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < int(portions.size()); ++i) {
            const Json *id = json_read::find(portions[size_t(i)], "id");
            if (!id || !id->is_number())
                continue;
            const bool stored = id->get<double>() >= 0;
            // Pass 0 accepts stored portions and pass 1 accepts the others, because the two
            // booleans must be equal. Within a pass the list order is kept.
            if ((pass == 0) == stored)
                order << i;
        }
    }
    for (int i : order)
        m_variantCards->addWidget(buildVariantCard(i));
}

// index must be a valid position in currentPortions, as it is used here unchecked. The portion
// reference serves only while the card is built; the handlers look the portion up again. A card's
// index goes stale when an earlier portion is removed, so removals are followed by a rebuild.
QWidget *ProductEditDialog::buildVariantCard(int index)
{
    const Json &portion = m_state->currentPortions[size_t(index)];
    const Json *id = json_read::find(portion, "id");
    const bool stored = id && id->is_number() && id->get<double>() >= 0;
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("variantCard"));
    card->setProperty("variantIndex", index);
    setThemedStyleSheet(card, [=] { return QStringLiteral("QFrame#variantCard { border: 1px solid %1; border-radius: 10px; }")
                            .arg(AppColors::getGlassBorderColor().name(QColor::HexArgb)); });
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 10);
    auto *top = new QHBoxLayout;
    auto *badge = new QLabel((stored ? QStringLiteral("✓ ") : QStringLiteral("+ ")) + typeLabel(portion), card);
    badge->setObjectName(QStringLiteral("variantBadge"));
    badge->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;")
                             .arg((stored ? AppColors::primary() : AppColors::success()).name()));
    top->addWidget(badge);
    top->addStretch(1);
    auto *example = new QLabel(QStringLiteral("Example: <s>₹150</s> ₹120 (Price → Discount Price)"), card);
    setThemedStyleSheet(example, [=] { return QStringLiteral("color: %1;").arg(AppColors::getTextSecondaryColor().name()); });
    top->addWidget(example);
    auto *remove = new QPushButton(card);
    remove->setObjectName(QStringLiteral("removeVariantButton"));
    remove->setProperty("kind", QStringLiteral("text"));
    remove->setIcon(QIcon(AppIcons::pixmap(kDeleteIcon, 18, AppColors::error())));
    remove->setToolTip(QStringLiteral("Remove portion"));
    connect(remove, &QPushButton::clicked, this, [this, index] { removeVariant(index); });
    top->addWidget(remove);
    col->addLayout(top);

    auto *fields = new QHBoxLayout;
    // The key does three jobs: it forms the object name, picks the length limit for "label", and
    // gives the other fields a numeric input hint. The hint only guides on-screen keyboards, so
    // checking the typed text is left to the validators installed below.
    auto field = [&](const QString &label, const QString &hint, const QString &value, const char *key) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(label, card));
        auto *edit = new QLineEdit(value, card);
        edit->setObjectName(QStringLiteral("variant_") + QString::fromLatin1(key));
        edit->setPlaceholderText(hint);
        if (qstrcmp(key, "label") != 0)
            edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        else
            TextLimit::apply(edit, FieldLimits::forKey("label"));
        box->addWidget(edit);
        fields->addLayout(box, 1);
        return edit;
    };
    const Json *labelValue = json_read::find(portion, "label");
    const QString label = labelValue && labelValue->is_string() ? toQString(labelValue->get<std::string>()) : QString();
    const auto price = ProductChangeSet::parsePrice(json_read::find(portion, "price"));
    const auto discount = ProductChangeSet::parsePrice(json_read::find(portion, "discount_price"));
    QLineEdit *nameEdit = field(QStringLiteral("Portion Name"), QStringLiteral("e.g., Small, Large, Regular"), label, "label");
    // No price yet (a new portion, or one stored without a price) shows as
    // the empty field with its "0" hint, the same for every portion.
    QLineEdit *priceEdit = field(QStringLiteral("Price (₹)"), QStringLiteral("0"),
                                 price && *price != 0 ? ProductChangeSet::priceText(*price) : QString(), "price");
    QLineEdit *discountEdit = field(QStringLiteral("Discount Price (₹)"), QStringLiteral("Optional"),
                                    discount ? ProductChangeSet::priceText(*discount) : QString(), "discount_price");
    // The portion is looked up at each edit because adding or removing portions can move the
    // vector's elements, which would leave a stored pointer dangling. An index past the end gives
    // null and the edit is dropped.
    auto entry = [this, index]() -> Json * {
        if (index < 0 || index >= int(m_state->currentPortions.size()))
            return nullptr;
        return &m_state->currentPortions[size_t(index)];
    };
    AmountValidator::install(priceEdit);
    AmountValidator::install(discountEdit);
    connect(nameEdit, &QLineEdit::textChanged, this, [entry](const QString &t) {
        if (Json *e = entry())
            (*e)["label"] = toStdString(t);
    });
    // Text that is not a number counts as no price and stores 0.0: " 99.5 " gives 99.5, while an
    // empty field gives 0.0. The key stays in place, unlike the discount below.
    connect(priceEdit, &QLineEdit::textChanged, this, [entry](const QString &t) {
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        if (Json *e = entry())
            (*e)["price"] = ok ? v : 0.0;
    });
    // For the discount, zero and none are different things. Typing "0" stores 0.0, while clearing
    // the field removes the key, since a missing key is how the state says "absent".
    connect(discountEdit, &QLineEdit::textChanged, this, [entry](const QString &t) {
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        if (Json *e = entry()) {
            if (ok)
                (*e)["discount_price"] = v;
            else
                e->erase("discount_price");
        }
    });
    col->addLayout(fields);
    return card;
}

// A type other than "full" or "half" gets the "Custom" label. Nothing is sent yet; the portion
// becomes a create when the product is saved.
void ProductEditDialog::addNewVariant(const QString &type)
{
    const QString label = type == QLatin1String("full")   ? QStringLiteral("Full")
                          : type == QLatin1String("half") ? QStringLiteral("Half")
                                                          : QStringLiteral("Custom");
    Json p = Json::object();
    // The negative id is what marks the portion as added in the dialog, for the badge, the card
    // order and the change set. A positive one would make it look stored on the back end.
    p["id"] = -nowMs();
    p["label"] = toStdString(label);
    p["price"] = 0.0;
    p["product_type"] = toStdString(type);
    p["is_available"] = true;
    // The new portion goes last: with two portions in the list it gets order 3. The count is taken
    // before push_back, hence the added one.
    p["order"] = int64_t(m_state->currentPortions.size()) + 1;
    m_state->currentPortions.push_back(p);
    rebuildVariantCards();
    refreshControls();
}

// Only the dialog's list changes here; a stored portion is deleted on the back end when the save
// compares the state, so cancelling keeps it.
void ProductEditDialog::removeVariant(int index)
{
    if (index < 0 || index >= int(m_state->currentPortions.size()))
        return;
    m_state->currentPortions.erase(m_state->currentPortions.begin() + index);
    // The cards hold indexes: build them again.
    QTimer::singleShot(0, this, [this] {
        rebuildVariantCards();
        refreshControls();
    });
}

QWidget *ProductEditDialog::buildFoodTypeSelector()
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(sectionTitle(QStringLiteral("Food Type"), box));
    auto *row = new QHBoxLayout;
    const std::pair<const char *, char16_t> types[] = {{"veg", kSeedling}, {"non_veg", kDrumstick}, {"contains_egg", kEgg}};
    for (const auto &[type, glyph] : types) {
        auto *b = new QPushButton(box);
        const QString t = QString::fromLatin1(type);
        b->setObjectName(QStringLiteral("foodType_") + t);
        b->setFixedSize(52, 52);
        b->setProperty("foodType", t);
        // The type and glyph are kept as properties so that refreshControls can redraw each button
        // without a second table. The glyph is stored as an int and cast back to char16_t there.
        b->setProperty("glyph", int(glyph));
        b->setToolTip(t);
        connect(b, &QPushButton::clicked, this, [this, t] {
            m_state->foodType = t;
            refreshControls();
        });
        row->addWidget(b);
        m_foodButtons << b;
    }
    row->addStretch(1);
    col->addLayout(row);
    return box;
}

QWidget *ProductEditDialog::buildCategorySelector()
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    head->addWidget(sectionTitle(QStringLiteral("Categories"), box));
    head->addStretch(1);
    auto *chip = new QPushButton(QStringLiteral("Add Category"), box);
    chip->setObjectName(QStringLiteral("addCategoryChip"));
    chip->setProperty("kind", QStringLiteral("outlined"));
    chip->setIcon(QIcon(AppIcons::pixmap(kAddIcon, 16, AppColors::primary())));
    connect(chip, &QPushButton::clicked, this, &ProductEditDialog::showAddCategoryDialog);
    head->addWidget(chip);
    col->addLayout(head);
    auto *summary = new QPushButton(box);
    summary->setObjectName(QStringLiteral("categorySummaryBox"));
    summary->setProperty("kind", QStringLiteral("outlined"));
    summary->setMinimumHeight(48);
    auto *inner = new QHBoxLayout(summary);
    inner->setContentsMargins(12, 4, 12, 4);
    m_categorySummary = new QLabel(summary);
    m_categorySummary->setObjectName(QStringLiteral("categorySummary"));
    m_categorySummary->setWordWrap(true);
    // The label covers the inside of the button, so it must let mouse events through; otherwise
    // clicks on the text would not open the category sheet.
    m_categorySummary->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(m_categorySummary, 1);
    inner->addWidget(AppIcons::label(kChevronDown, 20, ThemeTextRole::Secondary, summary));
    connect(summary, &QPushButton::clicked, this, &ProductEditDialog::showCategorySheet);
    col->addWidget(summary);
    return box;
}

// Names follow the order of categoryEntries, not the order of selection. With "Drinks" and a
// category just created as "Grill" selected, the result is "Drinks, Grill (New)". A selected id
// that has no entry adds nothing.
QString ProductEditDialog::categorySummary() const
{
    QStringList names;
    for (const CategoryEntry &e : categoryEntries(m_categories, *m_state)) {
        if (!e.isNew && m_state->selectedCategoryIds.contains(e.id))
            names << e.name;
        else if (e.isNew && m_state->selectedTempIds.contains(e.tempId))
            names << e.name + QStringLiteral(" (New)");
    }
    return names.join(QStringLiteral(", "));
}

QWidget *ProductEditDialog::buildStatusSection()
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(sectionTitle(QStringLiteral("Product Status"), box));
    col->addWidget(hintLine(QStringLiteral("Control product visibility and promotion"), box));
    // Besides the box, the helper adds its explanatory line to the column, so the order of the
    // calls is the order on screen. The state is set before toggled is connected, so the initial
    // value triggers no handler.
    auto check = [&](const QString &text, const QString &line, bool value, const char *name) {
        auto *c = new QCheckBox(literalButtonText(text), box);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(value);
        col->addWidget(c);
        auto *l = hintLine(line, box);
        l->setContentsMargins(26, 0, 0, 6);
        col->addWidget(l);
        return c;
    };
    m_featured = check(QStringLiteral("Featured Product"), QStringLiteral("Show this product prominently on your menu"),
                       m_state->featured, "featuredCheck");
    m_available = check(QStringLiteral("Available for Order"), QStringLiteral("Allow customers to order this product"),
                        m_state->available, "availableCheck");
    connect(m_featured, &QCheckBox::toggled, this, [this](bool on) { m_state->featured = on; });
    connect(m_available, &QCheckBox::toggled, this, [this](bool on) { m_state->available = on; });
    return box;
}

// Derives the controls from the state and the two busy flags without changing either, so it can be
// called at any time after build. The text fields and the status boxes are not touched, which
// keeps the cursor and typed text in place.
void ProductEditDialog::refreshControls()
{
    const bool busy = m_saving || m_uploading;
    m_saveButton->setText(saveLabel(m_state->isNew(), m_saving, m_uploading));
    m_saveButton->setEnabled(!busy);
    m_saveSpinner->setVisible(busy);
    m_saveButton->setIcon(busy ? QIcon() : QIcon(AppIcons::pixmap(kSaveIcon, 18, Qt::white)));
    for (QPushButton *b : m_typeButtons) {
        const QString type = b->objectName().mid(QStringLiteral("addVariant_").size());
        // A type already among the portions disables its button, so the dialog adds at most one
        // portion of a type. Removing that portion makes the button usable again at the next
        // refresh.
        const bool taken = std::any_of(m_state->currentPortions.begin(), m_state->currentPortions.end(), [&](const Json &p) {
            const Json *t = json_read::find(p, "product_type");
            return t && t->is_string() && toQString(t->get<std::string>()) == type;
        });
        b->setEnabled(!taken);
    }
    for (QPushButton *b : m_foodButtons) {
        const QString type = b->property("foodType").toString();
        const bool on = type == m_state->foodType;
        const QColor c = foodColor(type);
        const QColor neutral = AppColors::getTextSecondaryColor();
        b->setIcon(QIcon(AppIcons::pixmap(char16_t(b->property("glyph").toInt()), 26, on ? c : neutral)));
        b->setIconSize(QSize(26, 26));
        setThemedStyleSheet(b, [=] { return on ? QStringLiteral("QPushButton { border: 2px solid %1; border-radius: 10px; background: %2; }")
                                  .arg(c.name(), AppColors::withOpacity(c, 0.12).name(QColor::HexArgb))
                            : QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px; background: transparent; }")
                                  .arg(AppColors::getGlassBorderColor().name(QColor::HexArgb)); });
        b->setChecked(on);
    }
    const QString summary = categorySummary();
    if (summary.isEmpty()) {
        m_categorySummary->setText(QStringLiteral("Select categories..."));
        setThemedStyleSheet(m_categorySummary, [=] { return QStringLiteral("color: %1;").arg(AppColors::getTextSecondaryColor().name()); });
    } else {
        const QFontMetrics fm(m_categorySummary->font());
        // The text is shortened to about two lines of the label: a width of 300 allows 584 pixels.
        // Before the first layout the width may be tiny, so at least 120 is assumed, which allows
        // 224.
        const int width = std::max(120, m_categorySummary->width());
        m_categorySummary->setText(fm.elidedText(summary, Qt::ElideRight, width * 2 - 16));
        m_categorySummary->setStyleSheet(QString());
    }
    // Keeps the whole summary available on the label, since its visible text may have been cut. It
    // is empty when no category is selected, even though the label then shows a prompt.
    m_categorySummary->setProperty("fullText", summary);
}

// Used for product saves and for category creation alike. While a category is being created the
// save button is therefore blocked, and a product cannot be sent without the category that is
// about to be selected.
void ProductEditDialog::setSaving(bool on)
{
    m_saving = on;
    refreshControls();
}

// Without a snack bar host for this widget the message is dropped silently, so callers must not
// rely on it having been seen.
void ProductEditDialog::showMessage(const QString &text, bool success, int durationMs)
{
    SnackBarHost *host = SnackBarHost::of(this);
    if (!host)
        return;
    SnackBar bar;
    bar.message = text;
    bar.background = success ? AppColors::success() : AppColors::error();
    bar.durationMs = durationMs;
    host->show(bar);
}

void ProductEditDialog::saveProduct()
{
    m_state->name = m_name->text();
    // validate comes first in the condition so that the name is checked even while a save or
    // upload is running. A result from it means an error, and the save stops with the dialog left
    // open.
    if (m_name->validate() || m_saving || m_uploading)
        return;
    setSaving(true);
    const bool isNew = m_state->isNew();
    QPointer<ProductEditDialog> self(this);
    // Messages go to the window's host, which outlives the dialog.
    QPointer<SnackBarHost> host(SnackBarHost::of(this));
    // The task is not awaited: it runs on by itself and reports through the callback. It receives
    // the shared state rather than a copy, so category ids created in a failed attempt are still
    // there for the next one.
    runSave(self, m_state, m_categories, m_onSave, m_menu, [self, host, isNew](bool ok, const QString &error) {
        if (!self)
            return;
        self->setSaving(false);
        if (ok) {
            // Closing may lead to the dialog's destruction, so the success branch uses only the
            // captured host and isNew after this signal.
            emit self->closeRequested();
            if (host) {
                SnackBar bar;
                bar.message = isNew ? QStringLiteral("Product created successfully")
                                    : QStringLiteral("Product updated successfully");
                bar.background = AppColors::success();
                host->show(bar);
            }
            return;
        }
        // On failure the dialog stays open with the user's edits intact and the button enabled
        // again, so the save can be repeated.
        self->showMessage(QStringLiteral("Failed to ") + (isNew ? QStringLiteral("create") : QStringLiteral("update"))
                              + QStringLiteral(" product: ") + error,
                          false, 4000);
    });
}

// The name is taken by value because a coroutine may resume after the caller's string is gone.
// Failures, duplicates included, are shown as messages and not thrown, so the caller continues in
// the same way whatever the outcome.
QCoro::Task<void> ProductEditDialog::addNewCategory(QString name)
{
    name = name.trimmed();
    const QString lower = name.toLower();
    bool duplicate = false;
    for (const Json &c : m_categories)
        duplicate = duplicate || menu_category::nameOf(c).toLower() == lower;
    for (const NewCategory &c : m_state->newCategories)
        duplicate = duplicate || c.name.toLower() == lower;
    if (duplicate) {
        showMessage(QStringLiteral("Category \"%1\" already exists").arg(name), false, 4000);
        co_return;
    }
    if (m_creatingCategory)
        co_return;  // one typed name creates at most one category
    m_creatingCategory = true;
    setSaving(true);
    QPointer<ProductEditDialog> self(this);
    // The dialog may be destroyed while the request runs, so this copy keeps the state alive and
    // the code after the wait goes through it instead of through m_state.
    auto state = m_state;
    // The new category is placed after the known ones: with four catalogue categories and one
    // created here, it gets order 6.
    const int64_t order = m_categories.size() + m_state->newCategories.size() + 1;
    MenuManagementService service;
    try {
        const Json answer = co_await service.createCategory(name, true, order);
        const Json *id = json_read::find(answer, "id");
        if (!id || !id->is_number_integer())
            throw AppException(QStringLiteral("the answer carries no id"));
        NewCategory c;
        c.tempId = QStringLiteral("new_category_") + QString::number(nowMs());
        c.name = name;
        // An order or active flag missing from the answer is recorded as null or true, so both
        // fields have a value when the saved product is put together.
        c.order = json_read::find(answer, "order") ? answer["order"] : Json(nullptr);
        c.isActive = json_read::find(answer, "is_active") ? answer["is_active"] : Json(true);
        c.createdId = id->get<int64_t>();
        state->newCategories.push_back(c);
        // The new category is selected at once by its temporary id. Its real id sits in createdId,
        // from which categoryIdsWithCreated builds the list for the product.
        state->selectedTempIds << c.tempId;
        if (self)
            self->showMessage(QStringLiteral("Category \"%1\" created successfully").arg(name), true, 4000);
    } catch (...) {
        const QString error = failure_text::messageOf(std::current_exception());
        if (self)
            self->showMessage(QStringLiteral("Failed to create category: ") + error, false, 4000);
    }
    // Reached after success and failure alike, as the catch block does not leave the function.
    // Without this reset, later category creations would be ignored and the save button would stay
    // disabled.
    if (self) {
        self->m_creatingCategory = false;
        self->setSaving(false);
    }
}

void ProductEditDialog::showAddCategoryDialog()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("addCategoryDialog"));
    card->setAttribute(Qt::WA_StyledBackground);
    setThemedStyleSheet(card, [=] { return QStringLiteral("QFrame#addCategoryDialog { background: %1; border-radius: 14px; }")
                            .arg(AppColors::getSurfaceColor().name()); });
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(20, 18, 20, 14);
    col->addWidget(sectionTitle(QStringLiteral("Add New Category"), card));
    ThemedFormField::Options o;
    o.label = QStringLiteral("Category Name");
    o.hint = QStringLiteral("Enter category name");
    auto *field = new ThemedFormField(o, card);
    field->setObjectName(QStringLiteral("categoryNameField"));
    TextLimit::apply(field->lineEdit(), FieldLimits::forKey("category_name"));
    col->addWidget(field);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), card);
    cancel->setObjectName(QStringLiteral("cancelCategoryButton"));
    cancel->setProperty("kind", QStringLiteral("text"));
    auto *add = new QPushButton(QStringLiteral("Add"), card);
    add->setObjectName(QStringLiteral("addCategoryButton"));
    row->addWidget(cancel);
    row->addWidget(add);
    col->addLayout(row);
    ModalOverlay::Options options;
    options.maxContentWidth = 420;
    QPointer<ModalOverlay> overlay = ModalOverlay::open(this, card, options);
    connect(cancel, &QPushButton::clicked, card, [overlay] {
        if (overlay)
            overlay->close();
    });
    QPointer<ProductEditDialog> self(this);
    auto submit = [self, field, add, overlay]() -> QCoro::Task<void> {
        const QString name = field->text().trimmed();
        // The button's enabled state doubles as the lock for the Return key, which reaches this
        // code without passing through the button. An empty name does nothing and leaves the
        // window open.
        if (name.isEmpty() || !self || !add->isEnabled())
            co_return;
        add->setEnabled(false);  // a second "Add" while this one runs does nothing
        QPointer<QPushButton> guard(add);
        co_await self->addNewCategory(name);
        // The window closes after a refusal or a failed request too, since addNewCategory has
        // already shown the outcome as a message.
        if (self) {
            self->refreshControls();
            if (overlay)
                overlay->close();
        }
    };
    connect(add, &QPushButton::clicked, card, submit);
    connect(field->lineEdit(), &QLineEdit::returnPressed, card, submit);
    field->lineEdit()->setFocus();
}

// Ticks take effect immediately, so "Done" just closes the sheet and there is no way to cancel a
// choice made in it. The list is read once on opening; a category created later appears when the
// sheet is opened again.
void ProductEditDialog::showCategorySheet()
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("categorySheet"));
    QWidget *host = window();
    sheet->setMaximumHeight(int(host->height() * 0.6));
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(16, 12, 16, 12);
    col->addWidget(sectionTitle(QStringLiteral("Select Categories"), sheet));
    auto *search = new QLineEdit(sheet);
    search->setObjectName(QStringLiteral("categorySearch"));
    search->setPlaceholderText(QStringLiteral("Search categories..."));
    search->addAction(QIcon(AppIcons::pixmap(kSearch, 18, AppColors::getTextSecondaryColor())), QLineEdit::LeadingPosition);
    col->addWidget(search);
    auto *scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(list);
    col->addWidget(scroll, 1);
    auto *empty = new QLabel(QStringLiteral("No categories found"), sheet);
    empty->setObjectName(QStringLiteral("noCategoriesText"));
    empty->setAlignment(Qt::AlignCenter);
    col->addWidget(empty);
    auto *buttons = new QHBoxLayout;
    auto *done = new QPushButton(QStringLiteral("Done"), sheet);
    done->setObjectName(QStringLiteral("categorySheetDone"));
    done->setProperty("kind", QStringLiteral("outlined"));
    auto *addNew = new QPushButton(QStringLiteral("Add New"), sheet);
    addNew->setObjectName(QStringLiteral("categorySheetAddNew"));
    buttons->addWidget(done, 1);
    buttons->addWidget(addNew, 1);
    col->addLayout(buttons);

    const QList<CategoryEntry> entries = categoryEntries(m_categories, *m_state);
    // boxes and entries run in parallel, and the filter relies on it: boxes[i] belongs to
    // entries[i]. Skipping an entry in the loop would hide the wrong rows.
    QList<QCheckBox *> boxes;
    for (const CategoryEntry &e : entries) {
        auto *row = new QWidget(list);
        auto *rl = new QVBoxLayout(row);
        rl->setContentsMargins(0, 2, 0, 2);
        auto *box = new QCheckBox(literalButtonText(e.name), row);
        box->setObjectName(QStringLiteral("categoryCheck"));
        box->setChecked(e.isNew ? m_state->selectedTempIds.contains(e.tempId) : m_state->selectedCategoryIds.contains(e.id));
        rl->addWidget(box);
        if (e.isNew) {
            auto *l = new QLabel(QStringLiteral("New Category"), row);
            l->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::success().name()));
            l->setContentsMargins(26, 0, 0, 0);
            rl->addWidget(l);
        }
        rows->addWidget(row);
        boxes << box;
        QPointer<ProductEditDialog> self(this);
        // The entry is captured by value because the loop's reference is gone by the time a box is
        // toggled. The connection is made after setChecked, so restoring a tick does not add its
        // id to the selection a second time.
        connect(box, &QCheckBox::toggled, box, [self, e](bool on) {
            if (!self)
                return;
            // Each tap reaches the dialog at once.
            if (e.isNew) {
                if (on)
                    self->m_state->selectedTempIds << e.tempId;
                else
                    self->m_state->selectedTempIds.removeOne(e.tempId);
            } else {
                if (on)
                    self->m_state->selectedCategoryIds << e.id;
                else
                    self->m_state->selectedCategoryIds.removeOne(e.id);
            }
            self->refreshControls();
        });
    }
    rows->addStretch(1);
    // Hides the whole row through the box's parent, so the "New Category" line goes with it.
    // Matching ignores case and looks anywhere in the name: "riN" finds "Drinks". Matches are
    // counted while filtering, because isVisible would report false for rows in a sheet not yet
    // shown.
    auto filter = [boxes, entries, empty](const QString &text) {
        const QString q = text.toLower();
        int shown = 0;
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            const bool match = q.isEmpty() || entries[i].name.toLower().contains(q);
            boxes[i]->parentWidget()->setVisible(match);
            shown += match ? 1 : 0;
        }
        empty->setVisible(shown == 0);
    };
    // Runs once with an empty text so that the "No categories found" line starts hidden, or is
    // shown when there are no categories at all.
    filter(QString());
    connect(search, &QLineEdit::textChanged, sheet, filter);
    QPointer<ProductEditDialog> self(this);
    QPointer<ModalOverlay> overlay = BottomSheet::show(this, sheet);
    connect(done, &QPushButton::clicked, sheet, [overlay] {
        if (overlay)
            overlay->close();
    });
    connect(addNew, &QPushButton::clicked, sheet, [overlay, self] {
        if (overlay)
            overlay->close();
        // The add window opens on the next pass of the event loop, after this click and the
        // sheet's close call have been handled.
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->showAddCategoryDialog();
            });
    });
}

// The layout is chosen once from the window's width and does not change if the window is resized
// later. Returns null when no overlay could be opened.
ModalOverlay *ProductEditDialog::open(QWidget *anchor, const Product &product, const QList<Json> &categories,
                                      OnSave onSave, MenuProvider *menu)
{
    const bool desktop = ScreenUtils::isDesktop(anchor->window()->width());
    auto *dialog = new ProductEditDialog(product, categories, std::move(onSave), menu, desktop);
    ModalOverlay::Options options;
    options.maxContentWidth = desktop ? 1000 : 100000;
    // A click outside must not close the dialog, as that would throw away unsaved edits; closing
    // goes through closeRequested.
    options.barrierDismissible = false;
    ModalOverlay *overlay = ModalOverlay::open(anchor, dialog, options);
    if (!overlay) {
        // The dialog was created without a parent, so with no overlay to hold it, it has to be
        // deleted here or it would leak.
        delete dialog;
        return nullptr;
    }
    QPointer<ModalOverlay> guard(overlay);
    connect(dialog, &ProductEditDialog::closeRequested, overlay, [guard] {
        if (guard)
            guard->close();
    });
    return overlay;
}

// Hands the menu screen a way to open this dialog, so it has to run before that screen asks for
// the editor. The menu provider is looked up at each opening rather than now; with no root view it
// stays null, and runSave then skips the reload.
void ProductEditDialog::install()
{
    MenuScreen::setProductEditorOpener([](QWidget *anchor, const Product &product, const QList<Json> &categories,
                                          std::function<void(const Product &)> onSaved) {
        MenuProvider *menu = nullptr;
        if (RootView *root = RootView::current())
            menu = &root->scope().get<MenuProvider>();
        open(anchor, product, categories, std::move(onSaved), menu);
    });
}

}  // namespace quorvel
