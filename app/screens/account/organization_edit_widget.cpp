/*
 * Shows the organization's record as read-only cards or as an editable form, and sends edits back
 * through the provider. load() fetches the record, fill() copies it into the form, and
 * takeSnapshot() keeps the copy that hasChanges() compares with; after a successful save() the
 * fill and the snapshot are repeated. refreshBody() picks one of five stacked pages from the
 * loading flag, the provider's state and the edit flag, so it has to run after these change. The
 * widget does not leave edit mode by itself: it emits a request, and setEditing() carries out the
 * switch.
 */
#include "app/screens/account/organization_edit_widget.h"

#include "app/api/failure_text.h"
#include "app/providers/organization_provider.h"
#include "app/screens/account/account_ui.h"
#include "app/screens/account/organization_form_rules.h"
#include "app/screens/account/picture_upload_field.h"
#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/amount_validator.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/network_image.h"
#include "app/widgets/snack_bar.h"
#include "app/widgets/snack_bar_host.h"
#include "app/widgets/themed_form_field.h"
#include "app/utils/field_limits.h"
#include "app/widgets/text_limit.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <string_view>

namespace quorvel {

namespace {

constexpr char16_t kAddPhotoGlyph = 0xe439;  // add_a_photo
using Rules = OrganizationFormRules;
using account_ui::valueText;

// Keys at the top level of the record that are edited as plain text. fill() looks them up in
// m_fields with operator[] and uses the result at once, so a key added here needs a field made in
// buildForm(); otherwise an empty entry is created and dereferenced.
const char *const kTopKeys[] = {"organization_name", "tagline", "address", "state",
                                "country", "pincode", "gst_number", "pan_number", "max_traffic"};
// Text settings inside the record's "config" object. The two yes/no flags and the bill footer are
// left out because they have no entry in m_fields. A new key needs a field in buildForm() and its
// own line in save(), which writes the config keys by name.
const char *const kConfigTextKeys[] = {"upi_id", "wallet_cashback_max_limit", "wallet_cashback_percentage",
                                       "wallet_cashback_min_order_value", "app_primary_color"};

// Status colours for both modes. In the read-only cards green marks a value that is set or
// switched on, orange one that is missing, red a flag that is off, blue a custom colour and grey
// the default one.
QColor green() { return QColor(0x43, 0xA0, 0x47); }
QColor orange() { return QColor(0xFB, 0x8C, 0x00); }
QColor red() { return QColor(0xE5, 0x39, 0x35); }
QColor blue() { return QColor(0x1E, 0x88, 0xE5); }
QColor grey() { return QColor(0x9E, 0x9E, 0x9E); }

// The equal stretches above and below hold the child in the middle. Adding it to this layout also
// moves it from its earlier parent to the new page, so the caller may create it under any widget.
QWidget *centred(QWidget *parent, QWidget *child)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->addStretch(1);
    col->addWidget(child, 0, Qt::AlignCenter);
    col->addStretch(1);
    return w;
}

// One settings card. The key ties together the config entry, the help text in infoText() and the
// object name of the status label; the title heads the card, and dialogTitle heads its help
// dialog.
struct ConfigCard {
    const char *key;
    const char *title;
    const char *dialogTitle;
    char16_t icon;
};
// buildForm() picks these rows by position, 0 to 4, while rebuildView() walks them in order and
// branches on the key. Reordering them would put an editor under the wrong title, and a new key
// would fall into rebuildView()'s yes/no branch unless it gets a branch of its own.
const ConfigCard kCards[] = {
    {"upi_id", "UPI ID", "UPI ID Configuration", 0xe8a1},
    {"tax_included", "Menu Pricing", "Menu Pricing Configuration", 0xe263},
    {"is_cashback_enabled", "Customer Cashback", "Cashback System", 0xe8f6},
    {"bill_footer", "Bill Footer Message", "Bill Footer Message", 0xe8b0},
    {"app_primary_color", "App Theme Color", "App Theme Color", 0xe40a},
};
}  // namespace

// Help text for a settings card, chosen by key. The edit flag changes the opening sentence of the
// UPI text and nothing else; an unknown key gives a null string.
QString OrganizationEditWidget::infoText(const std::string &key, bool editing)
{
    if (key == "upi_id")
        return (editing ? QStringLiteral("Enter your UPI ID for receiving payments:")
                        : QStringLiteral("Your UPI ID for receiving payments:"))
            + QStringLiteral("\n\n• Format: yourname@paytm, yourname@phonepe, etc.\n• This will be displayed on bills "
                             "for customers to pay\n• Make sure to enter the correct UPI ID");
    if (key == "tax_included")
        return QStringLiteral(
            "This setting determines how prices are displayed and calculated:\n\n• Tax Inclusive: Menu prices already "
            "include tax (recommended for customer clarity)\n• Tax Exclusive: Tax will be added separately during "
            "billing\n\nChoose based on your local regulations and customer preferences.");
    // The sample figures follow from the three settings and must change together with them: 5% of
    // 300 is 15, under the limit of 50; 5% of 1500 is 75, so it is cut to 50; an order of 100 is
    // under the minimum of 200 and earns nothing.
    if (key == "is_cashback_enabled")
        return QStringLiteral(
            "Customer loyalty program that rewards repeat customers:\n\n🎯 How it works:\n• Customers earn cashback "
            "percentage on each order\n• Earned cashback goes to their wallet\n• They can use wallet balance for "
            "future orders\n\n⚙️ Configuration Settings:\n• Cashback Percentage: % of order value given as "
            "cashback\n• Max Limit: Maximum cashback amount per single order\n• Min Order Value: Minimum order amount "
            "to earn cashback\n\n💡 Example:\nIf percentage = 5%, max limit = ₹50, min order = ₹200:\n- Order ₹300 → "
            "Cashback = ₹15 (5% of ₹300)\n- Order ₹1500 → Cashback = ₹50 (capped at max limit)\n- Order ₹100 → No "
            "cashback (below minimum)");
    if (key == "bill_footer")
        return QStringLiteral(
            "Add a custom message that appears at the bottom of every bill:\n\n• Thank you messages\n• Contact "
            "information\n• Promotional text\n• Terms and conditions\n\nKeep it concise and customer-friendly.");
    if (key == "app_primary_color")
        return QStringLiteral(
            "Customize the primary color of your restaurant app:\n\n• Reflects your brand identity\n• Used for "
            "buttons, highlights, and accents\n• Should match your restaurant's branding\n• Affects the overall "
            "visual experience");
    return QString();
}

// Builds the five pages and the action bar first, then connects the provider, and only then calls
// setEditing() and load(). Both of these reach into the stack, the view host, the error label and
// the bar's buttons, so they must stay last.
OrganizationEditWidget::OrganizationEditWidget(OrganizationProvider &organization, QWidget *parent)
    : EditableForm(parent), m_organization(organization)
{
    setObjectName(QStringLiteral("organizationEditWidget"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Pages are addressed by number in refreshBody(), so the order of the addWidget() calls below
    // is part of the contract: inserting a page in the middle shifts the numbers after it.
    m_stack = new QStackedWidget(this);
    col->addWidget(m_stack, 1);

    // 0 loading, 1 error, 2 no record, 3 view, 4 edit
    auto *loading = new QWidget(m_stack);
    auto *loadingCol = new QVBoxLayout(loading);
    loadingCol->setContentsMargins(16, 16, 16, 16);
    // Bars in the shape of the header (logo, name, tagline) and of the
    // labelled values, above the spinner.
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(16);
    headerRow->addWidget(account_ui::shimmerBar(loading, 72, 72, 12));
    auto *headerBars = new QVBoxLayout;
    headerBars->addWidget(account_ui::shimmerBar(loading, 180, 20, 6));
    headerBars->addWidget(account_ui::shimmerBar(loading, 120, 14, 6));
    headerRow->addLayout(headerBars);
    headerRow->addStretch(1);
    loadingCol->addLayout(headerRow);
    for (int i = 0; i < 4; ++i) {
        loadingCol->addSpacing(12);
        loadingCol->addWidget(account_ui::shimmerBar(loading, 90, 12, 6));
        loadingCol->addWidget(account_ui::shimmerBar(loading, 220, 16, 6));
    }
    loadingCol->addStretch(1);
    loadingCol->addWidget(new BusyIndicator(loading, 24, 3), 0, Qt::AlignCenter);
    loadingCol->addWidget(account_ui::textLabel(loading, QStringLiteral("Loading organization details..."), 14,
                                                ThemeTextRole::Secondary),
                          0, Qt::AlignCenter);
    loadingCol->addStretch(1);
    m_stack->addWidget(loading);

    auto *error = new QWidget(m_stack);
    auto *errorCol = new QVBoxLayout(error);
    errorCol->addStretch(1);
    errorCol->addWidget(AppIcons::label(AppIcons::error, 48, red(), error), 0, Qt::AlignCenter);
    errorCol->addWidget(account_ui::textLabel(error, QStringLiteral("Failed to load organization data"), 18,
                                              ThemeTextRole::Primary, true),
                        0, Qt::AlignCenter);
    // Left empty here; refreshBody() puts the provider's error text in it whenever there is one.
    m_errorText = account_ui::textLabel(error, QString(), 14, ThemeTextRole::Secondary);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    errorCol->addWidget(m_errorText);
    auto *retry = new QPushButton(QStringLiteral("Retry"), error);
    retry->setObjectName(QStringLiteral("retryButton"));
    errorCol->addWidget(retry, 0, Qt::AlignCenter);
    errorCol->addStretch(1);
    m_stack->addWidget(error);
    connect(retry, &QPushButton::clicked, this, [this] { load(); });

    m_stack->addWidget(centred(m_stack, account_ui::textLabel(m_stack, QStringLiteral("No organization data available"),
                                                              15, ThemeTextRole::Secondary)));

    // Starts with an empty column layout that rebuildView() empties and fills again. That method
    // casts the layout back to QVBoxLayout, so another layout type here would break it.
    m_viewHost = new QWidget;
    new QVBoxLayout(m_viewHost);
    m_stack->addWidget(account_ui::scrollArea(m_stack, m_viewHost));

    auto *form = new QWidget;
    auto *formCol = new QVBoxLayout(form);
    formCol->setContentsMargins(16, 16, 16, 16);
    formCol->setSpacing(12);
    buildForm(form, formCol);
    m_formScroll = account_ui::scrollArea(m_stack, form);
    m_stack->addWidget(m_formScroll);

    const account_ui::ActionBar actions = account_ui::actionBar(this, QStringLiteral("organizationActionBar"), QStringLiteral("Save"));
    m_bar = actions.bar;
    m_cancel = actions.cancel;
    m_save = actions.save;
    col->addWidget(m_bar);
    // Cancel just asks for the mode change. The owner of the edit mode answers by calling
    // setEditing(), which hides the bar and shows the cards again.
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit editModeChangeRequested(false); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // While editing, a change in the provider leaves the cards alone, since they are not on
    // screen; setEditing(false) rebuilds them later. The page choice is refreshed in both modes
    // because the record or the error may have appeared or gone.
    connect(&m_organization, &OrganizationProvider::changed, this, [this] {
        if (!m_editing)
            rebuildView();
        refreshBody();
    });

    setEditing(false);
    load();
}

// Creates the editors once; fill() puts the values in later. Text fields are registered in
// m_fields under their record key, which is how fillings, comparisons, validation and saving find
// them. The drop-downs, the footer and the pictures are kept in members of their own.
void OrganizationEditWidget::buildForm(QWidget *host, QVBoxLayout *col)
{
    // Makes a text field, limits its length by key and registers it. The object name is the key
    // plus "Field", for example "pincodeField". The caller still has to put the returned field
    // into a layout.
    auto field = [&](const std::string &key, const QString &label, auto validator, bool digits = false) {
        ThemedFormField::Options o;
        o.label = label;
        o.validator = validator;
        o.onChanged = [this](const QString &) { checkForChanges(); };
        o.digitsOnly = digits;
        auto *f = new ThemedFormField(o, host);
        f->setObjectName(QString::fromStdString(key) + QStringLiteral("Field"));
        TextLimit::apply(f->lineEdit(), FieldLimits::forKey(key));
        m_fields[key] = f;
        return f;
    };
    // Validators return a message when the text is refused and nothing when it passes, so this one
    // accepts any text.
    auto noRule = [](const QString &) -> std::optional<QString> { return std::nullopt; };
    auto pair = [&](QWidget *a, QWidget *b) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(a, 1);
        row->addWidget(b, 1);
        col->addLayout(row);
    };

    auto *logoRow = new QHBoxLayout;
    logoRow->addWidget(account_ui::textLabel(host, QStringLiteral("Logo"), 14, ThemeTextRole::Primary, true));
    m_logoField = makePictureUploadField({QStringLiteral("Add Logo"), QStringLiteral("Change Logo"),
                                          QStringLiteral("Uploading..."), QString()},
                                         host);
    m_logoField->setObjectName(QStringLiteral("logoUpload"));
    logoRow->addWidget(m_logoField, 1);
    col->addLayout(logoRow);

    col->addWidget(field("organization_name", QStringLiteral("Organization Name"), &Rules::validateName));
    col->addWidget(field("tagline", QStringLiteral("Tagline"), noRule));

    auto *iconRow = new QHBoxLayout;
    iconRow->addWidget(account_ui::textLabel(host, QStringLiteral("App Icon"), 14, ThemeTextRole::Primary, true));
    m_appIconField = makePictureUploadField({QStringLiteral("Add App Icon"), QStringLiteral("Change App Icon"),
                                             QStringLiteral("Uploading..."), QString()},
                                            host);
    m_appIconField->setObjectName(QStringLiteral("appIconUpload"));
    iconRow->addWidget(m_appIconField, 1);
    m_appIconPreview = new NetworkImage(host);
    m_appIconPreview->setFixedSize(60, 60);
    m_appIconPreview->setCornerRadius(8);
    // No icon yet: an add-photo placeholder; one that fails to load: a picture symbol.
    m_appIconPreview->setErrorPainter([preview = m_appIconPreview](QPainter &p, const QRect &r) {
        // The painter serves two cases and tells them apart by the address: blank means that no
        // icon was chosen, anything else that the picture could not be shown.
        const bool none = preview->url().trimmed().isEmpty();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::getSurfaceVariantColor());
        p.drawRoundedRect(r, 8, 8);
        const QPixmap glyph = AppIcons::pixmap(none ? kAddPhotoGlyph : AppIcons::image, 28,
                                               AppColors::getTextSecondaryColor(), preview->devicePixelRatioF());
        // The glyph is drawn at 28 pixels, so moving its corner back by 14 in both directions puts
        // its middle on the centre of the box.
        p.drawPixmap(r.center() - QPoint(14, 14), glyph);
    });
    m_appIconPreview->setUrl(QString());
    iconRow->addWidget(m_appIconPreview);
    col->addLayout(iconRow);

    col->addWidget(field("address", QStringLiteral("Address"), noRule));
    pair(field("state", QStringLiteral("State"), noRule), field("country", QStringLiteral("Country"), noRule));
    pair(field("pincode", QStringLiteral("Pincode"), &Rules::validatePincode),
         field("max_traffic", QStringLiteral("Max Traffic"), &Rules::validateMaxTraffic));
    col->addWidget(field("gst_number", QStringLiteral("GST Number"), &Rules::validateGst));
    col->addWidget(field("pan_number", QStringLiteral("PAN Number"), &Rules::validatePan));

    col->addWidget(account_ui::textLabel(host, QStringLiteral("Organization Settings"), 18,
                                         ThemeTextRole::Primary, true));
    col->addWidget(account_ui::textLabel(host, QStringLiteral("Configure how your restaurant operates"), 13,
                                         ThemeTextRole::Secondary));

    // Adds a settings card with icon, title, subtitle and help button, and returns its column so
    // that the caller can append the editor below the heading. The card joins the form at the
    // moment of the call, so the order of calls is the order on screen.
    auto cardFor = [&](const ConfigCard &c, const QString &subtitle) {
        QFrame *card = account_ui::card(host);
        auto *cardCol = new QVBoxLayout(card);
        auto *head = new QHBoxLayout;
        head->addWidget(AppIcons::label(c.icon, 22, AppColors::primary(), card));
        auto *texts = new QVBoxLayout;
        texts->addWidget(account_ui::textLabel(card, QString::fromUtf8(c.title), 15, ThemeTextRole::Primary, true));
        texts->addWidget(account_ui::textLabel(card, subtitle, 12, ThemeTextRole::Secondary));
        head->addLayout(texts, 1);
        QPushButton *info = account_ui::iconButton(card, AppIcons::info, ThemeTextRole::Secondary,
                                                   QStringLiteral("More information"), 20);
        const std::string key = c.key;
        connect(info, &QPushButton::clicked, this, [this, key] { showInfo(key); });
        head->addWidget(info);
        cardCol->addLayout(head);
        col->addWidget(card);
        return cardCol;
    };
    // Makes a No/Yes box whose choice is written as "false" or "true" into the given string. The
    // pointer is kept by the connection, so it must point to something that lives as long as the
    // box; both callers pass members of this widget.
    auto yesNo = [&](QString *text) {
        auto *box = new QComboBox(host);
        box->addItem(QStringLiteral("No"), QStringLiteral("false"));
        box->addItem(QStringLiteral("Yes"), QStringLiteral("true"));
        // Shown when the current index is -1, which happens when fill() or setFieldText() looks
        // for a text that matches neither item.
        box->setPlaceholderText(QStringLiteral("No"));
        // The activated signal comes from a choice by the user and not from setCurrentIndex().
        // Code that sets the box therefore updates the string itself, as fill() and setFieldText()
        // do. The body is refreshed because the cashback choice shows or hides the cashback card.
        connect(box, &QComboBox::activated, this, [this, box, text](int) {
            *text = box->currentData().toString();
            refreshBody();
            checkForChanges();
        });
        return box;
    };

    cardFor(kCards[0], QStringLiteral("Enter your UPI payment ID"))->addWidget(field("upi_id", QString(), noRule));
    m_tax = yesNo(&m_taxText);
    m_tax->setObjectName(QStringLiteral("taxIncludedChoice"));
    cardFor(kCards[1], QStringLiteral("Are your menu prices inclusive of tax?"))->addWidget(m_tax);
    m_cashback = yesNo(&m_cashbackText);
    m_cashback->setObjectName(QStringLiteral("cashbackChoice"));
    cardFor(kCards[2], QStringLiteral("Enable cashback rewards for customers?"))->addWidget(m_cashback);

    // Belongs to the cashback choice above it: refreshBody() shows this card while cashbackOn()
    // holds and hides it otherwise. Its fields exist in both cases and keep their text while
    // hidden.
    m_cashbackCard = account_ui::card(host);
    auto *cbCol = new QVBoxLayout(m_cashbackCard);
    cbCol->addWidget(account_ui::textLabel(m_cashbackCard, QStringLiteral("Cashback Settings"), 15, green(), true));
    // Wraps one cashback field with a title and a hint. The field is still registered through
    // field(), so it takes part in fill() and hasChanges() like the others; the box only adds the
    // captions.
    auto cashbackField = [&](const std::string &key, const QString &title, const QString &hint, const QString &unit,
                             bool percentage) {
        auto *box = new QWidget(m_cashbackCard);
        auto *boxCol = new QVBoxLayout(box);
        boxCol->setContentsMargins(0, 0, 0, 0);
        boxCol->addWidget(account_ui::textLabel(box, title, 13, ThemeTextRole::Primary, true));
        boxCol->addWidget(account_ui::textLabel(box, hint, 12, ThemeTextRole::Secondary));
        // The flag is captured by value because the validator runs long after this lambda has
        // returned.
        ThemedFormField *f = field(key, QString(), [percentage](const QString &t) {
            return Rules::validateCashback(t, percentage);
        });
        f->setParent(box);
        f->lineEdit()->setPlaceholderText(unit);
        // The amount validator goes on the two money fields; the percentage field relies on its
        // rule in validateCashback().
        if (!percentage)
            AmountValidator::install(f->lineEdit());
        boxCol->addWidget(f);
        return box;
    };
    cbCol->addWidget(cashbackField("wallet_cashback_max_limit", QStringLiteral("Max Cashback per Order"),
                                   QStringLiteral("Maximum amount per single order"), QStringLiteral("₹"), false));
    auto *cbRow = new QHBoxLayout;
    cbRow->addWidget(cashbackField("wallet_cashback_percentage", QStringLiteral("Cashback Rate"),
                                   QStringLiteral("Percentage of order value"), QStringLiteral("%"), true));
    cbRow->addWidget(cashbackField("wallet_cashback_min_order_value", QStringLiteral("Minimum Order"),
                                   QStringLiteral("Required for cashback"), QStringLiteral("₹"), false));
    cbCol->addLayout(cbRow);
    col->addWidget(m_cashbackCard);

    // A multi-line editor does not fit the m_fields map, which is why fieldText() and
    // setFieldText() treat "bill_footer" as a special case.
    m_footer = new QPlainTextEdit(host);
    m_footer->setObjectName(QStringLiteral("billFooterField"));
    TextLimit::apply(m_footer, FieldLimits::forKey("bill_footer"));
    // Room for three lines of the current font plus 16 pixels: with a line spacing of 18 the box
    // is 3 * 18 + 16 = 70 pixels high.
    m_footer->setFixedHeight(m_footer->fontMetrics().lineSpacing() * 3 + 16);
    connect(m_footer, &QPlainTextEdit::textChanged, this, [this] { checkForChanges(); });
    cardFor(kCards[3], QStringLiteral("Custom message at the bottom of bills"))->addWidget(m_footer);

    QVBoxLayout *colorCol = cardFor(kCards[4], QStringLiteral("Primary color for your restaurant app"));
    colorCol->addWidget(account_ui::textLabel(host, QStringLiteral("App Primary Color"), 13,
                                              ThemeTextRole::Primary, true));
    auto *colorRow = new QHBoxLayout;
    m_swatch = new QLabel(host);
    m_swatch->setObjectName(QStringLiteral("colorSwatch"));
    m_swatch->setFixedSize(32, 32);
    colorRow->addWidget(m_swatch);
    ThemedFormField *colour = field("app_primary_color", QString(), &Rules::validatePrimaryColor);
    colour->lineEdit()->setPlaceholderText(QStringLiteral("Enter hex code (e.g., #FF5733)"));
    // The swatch has its own connection beside the field's change check, so it follows typing, the
    // colour picker and fill() alike, even while fill() holds back change reports.
    connect(colour->lineEdit(), &QLineEdit::textChanged, this, [this] { refreshSwatch(); });
    colorRow->addWidget(colour, 1);
    QPushButton *palette = account_ui::iconButton(host, char16_t(0xe40a), AppColors::primary(),
                                                  QStringLiteral("Select App Primary Color"), 22);
    palette->setObjectName(QStringLiteral("paletteButton"));
    connect(palette, &QPushButton::clicked, this, [this] { pickColor(); });
    colorRow->addWidget(palette);
    colorCol->addLayout(colorRow);
    col->addStretch(1);

    // Wires a picture field to the member that holds its address. The pointer refers to m_logoUrl
    // or m_appIconUrl, and the connections use this widget as context, so they end before those
    // members can go away.
    auto uploads = [this](PictureUploadField *upload, std::optional<QString> *url, const QString &message) {
        connect(upload, &PictureUploadField::uploadStarted, this, [this] {
            // Blocks Save and Cancel until the upload ends. A save made earlier would still send
            // the previous address, because the new one arrives with imageUploaded.
            m_isUploading = true;
            refreshBar();
        });
        connect(upload, &PictureUploadField::uploadEnded, this, [this] {
            m_isUploading = false;
            refreshBar();
        });
        connect(upload, &PictureUploadField::imageUploaded, this, [this, url, message](const QString &address) {
            *url = address;
            // The preview shows the app icon in both cases; after a logo upload it is merely given
            // the address it already has.
            if (m_appIconPreview)
                m_appIconPreview->setUrl(m_appIconUrl.value_or(QString()));
            checkForChanges();
            // An empty address still replaces the held one and counts in the change check, but
            // brings no success message.
            if (!address.isEmpty())
                account_ui::showAppSuccess(this, message);
        });
    };
    uploads(m_logoField, &m_logoUrl, QStringLiteral("Logo uploaded successfully!"));
    uploads(m_appIconField, &m_appIconUrl, QStringLiteral("App icon uploaded successfully!"));
}

// Switches between the cards and the form. On leaving edit mode the cards are rebuilt before the
// page is shown, since provider changes during editing did not touch them.
void OrganizationEditWidget::setEditing(bool editing)
{
    m_editing = editing;
    if (!editing)
        rebuildView();
    m_bar->setVisible(editing);
    refreshBody();
    refreshBar();
}

// Fetches the record and fills the form from it. The loading flag is set before the first
// co_await, so the loading page is chosen before the request can suspend. Retry runs the same
// method.
QCoro::Task<void> OrganizationEditWidget::load()
{
    // The widget can be destroyed while the request is pending. After a co_await no member may be
    // touched until this pointer has been checked.
    QPointer<OrganizationEditWidget> self(this);
    m_isLoading = true;
    refreshBody();
    try {
        co_await m_organization.loadOrganizationData();
        if (!self)
            co_return;
        // Retry never overwrites what is being edited.
        if (m_organization.organizationData() && !(m_editing && !m_loadedData.empty())) {
            // The first load fills the form even if edit mode is already on, because m_loadedData
            // is still empty then. The snapshot has to come second: it copies the picture
            // addresses that fill() has just set.
            fill(true);
            takeSnapshot();
        }
    } catch (...) {
        log::warning(QStringLiteral("Loading the organization failed: ")
                     + failure_text::textOf(std::current_exception()));
    }
    // A failed request arrives here through the catch block, where the widget was not checked, so
    // the check is needed again. The failure itself reaches the user through the provider's
    // error(), which refreshBody() shows when there is no record.
    if (!self)
        co_return;
    m_isLoading = false;
    rebuildView();
    refreshBody();
}

// Copies the record into the editors. It dereferences the provider's record without a check, so
// callers must first make sure that there is one. The argument decides whether a bill footer
// stored on the device goes before the one in the record.
void OrganizationEditWidget::fill(bool footerFromPreference)
{
    const Json &record = *m_organization.organizationData();
    // Holds back change reports while the form is half filled. Without it the footer's textChanged
    // signal, for one, would compare new values with the old snapshot and report edits that nobody
    // made.
    m_filling = true;
    for (const char *key : kTopKeys)
        m_fields[key]->setText(valueText(record, key).value_or(QString()));
    m_logoUrl = valueText(record, "logo");
    m_appIconUrl = valueText(record, "app_icon");
    m_logoField->setCurrentUrl(m_logoUrl.value_or(QString()));
    m_appIconField->setCurrentUrl(m_appIconUrl.value_or(QString()));
    m_appIconPreview->setUrl(m_appIconUrl.value_or(QString()));
    // A record with no config, or with something other than an object there, is treated as having
    // an empty one, so the lookups below fall back to their defaults.
    const Json config = record.contains("config") && record.at("config").is_object() ? record.at("config")
                                                                                       : Json::object();
    StorageManager &store = StorageManager::instance();
    // The UPI id stored on the device wins over the one in the record, and an empty text is the
    // last resort. save() must for this reason update the device before it calls fill() again.
    m_fields["upi_id"]->setText(store.getOrganizationUpiId().value_or(valueText(config, "upi_id").value_or(QString())));
    for (const char *key : kConfigTextKeys) {
        // The comparison goes through std::string because comparing two character pointers would
        // compare addresses. The UPI id is skipped since the line above has already set it.
        if (std::string(key) != "upi_id")
            m_fields[key]->setText(valueText(config, key).value_or(QString()));
    }
    m_taxText = valueText(config, "tax_included").value_or(QStringLiteral("false"));
    m_cashbackText = valueText(config, "is_cashback_enabled").value_or(QStringLiteral("false"));
    // Setting the index does not emit activated, so the strings above are assigned separately; the
    // box and its string must be kept in step by hand.
    auto choose = [](QComboBox *box, const QString &text) { box->setCurrentIndex(box->findData(text)); };
    choose(m_tax, m_taxText);
    choose(m_cashback, m_cashbackText);
    // With the argument false the stored footer is ignored and the record's text is used, as after
    // a save.
    std::optional<QString> footer = footerFromPreference ? store.getOrganizationBillFooter() : std::nullopt;
    m_footer->setPlainText(footer.value_or(valueText(config, "bill_footer").value_or(QString())));
    m_filling = false;
    refreshSwatch();
    refreshBody();
}

// Remembers the record and the picture addresses as the state without edits. Call it after fill(),
// when the address members match the record. It ends with a change check, since fill() itself
// reports none.
void OrganizationEditWidget::takeSnapshot()
{
    const Json &record = *m_organization.organizationData();
    m_loadedData = record;
    m_loadedConfig = record.contains("config") && record.at("config").is_object() ? record.at("config")
                                                                                  : Json::object();
    m_loadedLogo = m_logoUrl;
    m_loadedAppIcon = m_appIconUrl;
    checkForChanges();
}

// Gives the current text of an editor by record key, whichever kind of widget holds it. An unknown
// key gives an empty string instead of a new map entry, which is why find() is used here.
QString OrganizationEditWidget::fieldText(const std::string &key) const
{
    if (key == "tax_included")
        return m_taxText;
    if (key == "is_cashback_enabled")
        return m_cashbackText;
    if (key == "bill_footer")
        return m_footer->toPlainText();
    const auto it = m_fields.find(key);
    return it == m_fields.end() ? QString() : it->second->text();
}

// The counterpart of fieldText(). The yes/no branch updates string, box, page and change state
// itself because setting the index triggers no handler; the other branches rely on the editors'
// own change signals. An unknown key is ignored.
void OrganizationEditWidget::setFieldText(const std::string &key, const QString &text)
{
    if (key == "tax_included" || key == "is_cashback_enabled") {
        QComboBox *box = key == "tax_included" ? m_tax : m_cashback;
        (key == "tax_included" ? m_taxText : m_cashbackText) = text;
        box->setCurrentIndex(box->findData(text));
        refreshBody();
        checkForChanges();
    } else if (key == "bill_footer") {
        m_footer->setPlainText(text);
    } else if (const auto it = m_fields.find(key); it != m_fields.end()) {
        it->second->setText(text);
    }
}

// Compares the form with the snapshot, not with the provider's current record. Before the first
// snapshot there is nothing to compare with and the answer is no. Form text is trimmed first, so
// "Pune " against a stored "Pune" is no change.
bool OrganizationEditWidget::hasChanges() const
{
    if (m_loadedData.empty())
        return false;
    for (const char *key : kTopKeys) {
        if (fieldText(key).trimmed() != valueText(m_loadedData, key).value_or(QString()))
            return true;
    }
    if (m_logoUrl != m_loadedLogo || m_appIconUrl != m_loadedAppIcon)
        return true;
    return hasConfigChanges();
}

bool OrganizationEditWidget::hasConfigChanges() const
{
    if (m_loadedConfig.empty())
        return false;
    for (const char *key : kConfigTextKeys) {
        if (fieldText(key).trimmed() != valueText(m_loadedConfig, key).value_or(QString()))
            return true;
    }
    if (fieldText("bill_footer").trimmed() != valueText(m_loadedConfig, "bill_footer").value_or(QString()))
        return true;
    // A flag missing from the config counts as "false", so leaving the box on No is not an edit.
    // Case is ignored on both sides.
    for (const char *key : {"tax_included", "is_cashback_enabled"}) {
        if (fieldText(key).trimmed().toLower()
            != valueText(m_loadedConfig, key).value_or(QStringLiteral("false")).toLower())
            return true;
    }
    return false;
}

// Reports the current answer after an edit, including when it is the same as last time, so
// listeners must accept repeats. Silent while fill() runs.
void OrganizationEditWidget::checkForChanges()
{
    if (!m_filling)
        emit changesDetected(hasChanges());
}

// Ignores case and surrounding blanks, so " True " counts as on; any other text, also an empty
// one, is off.
bool OrganizationEditWidget::cashbackOn() const
{
    return m_cashbackText.trimmed().toLower() == QLatin1String("true");
}

// Validates the fields that have rules and returns the first refusal with the field's name in
// front, or nothing when the form may be sent. The list must be extended by hand for a new rule,
// and at() throws for a key without a field.
std::optional<QString> OrganizationEditWidget::validateAll()
{
    // The form's order, with the names the form shows for each field.
    static const std::pair<const char *, const char *> kChecked[] = {
        {"organization_name", "Organization Name"},
        {"pincode", "Pincode"},
        {"max_traffic", "Max Traffic"},
        {"gst_number", "GST Number"},
        {"pan_number", "PAN Number"},
        {"wallet_cashback_max_limit", "Max Cashback per Order"},
        {"wallet_cashback_percentage", "Cashback Rate"},
        {"wallet_cashback_min_order_value", "Minimum Order"},
        {"app_primary_color", "App Primary Color"},
    };
    std::optional<QString> first;
    ThemedFormField *firstField = nullptr;
    for (const auto &[key, name] : kChecked) {
        ThemedFormField *field = m_fields.at(key);
        // The prefix picks out the three cashback amounts, which share one switch.
        const bool cashback = std::string_view(key).starts_with("wallet_cashback_");
        if (cashback && !cashbackOn())
            continue;  // hidden with cashback off: never blocks a save
        // validate() runs before the test of "first", so later fields are checked even after a
        // refusal. If Pincode and PAN Number both fail, both are validated, but the returned text
        // and the scroll target belong to Pincode.
        if (const std::optional<QString> message = field->validate(); message && !first) {
            first = QString::fromLatin1(name) + QStringLiteral(": ") + *message;
            firstField = field;
        }
    }
    // Scrolling makes sense only while the form is the visible page. The margins leave 16 pixels
    // at the sides and 48 above and below the field.
    if (firstField && m_formScroll && m_editing)
        m_formScroll->ensureWidgetVisible(firstField, 16, 48);
    return first;
}

// Checks the form, sends it and stores the UPI id on the device. The result is true when the
// provider accepted the update, even if the widget was destroyed in the meantime; false covers a
// refusal, a failure and a call made while another save is running.
QCoro::Task<bool> OrganizationEditWidget::save()
{
    // No co_await lies between this test and the line that sets the flag, so two quick calls
    // cannot both get through.
    if (m_isSaving)
        co_return false;
    log::debug(QStringLiteral("Saving organization data..."));
    if (fieldText("organization_name").trimmed().isEmpty()) {
        if (SnackBarHost *host = SnackBarHost::of(this)) {
            SnackBar bar;
            bar.message = QStringLiteral("Organization name is required");
            bar.background = AppColors::error();
            // 24 hours, that is 86,400,000 ms, which in practice keeps the message up until it is
            // dismissed. A missing name is handled ahead of validateAll() to get this lasting
            // message.
            bar.durationMs = 24 * 60 * 60 * 1000;
            bar.actionLabel = QStringLiteral("Dismiss");
            host->show(bar);
        }
        m_fields["organization_name"]->validate();
        co_return false;
    }
    if (const std::optional<QString> refusal = validateAll()) {
        // Nothing is sent: say so, and what to correct.
        log::warning(QStringLiteral("Organization not saved: ") + *refusal);
        account_ui::showError(this, QStringLiteral("Not saved. ") + *refusal);
        co_return false;
    }

    QPointer<OrganizationEditWidget> self(this);
    // Set before the first co_await. The paths that return earlier leave the flag alone and need
    // no clean-up.
    m_isSaving = true;
    refreshBar();

    OrganizationProvider::Update update;
    auto text = [this](const char *key) { return fieldText(key).trimmed(); };
    update.organizationName = text("organization_name");
    update.tagline = text("tagline");
    update.logo = m_logoUrl;
    update.appIcon = m_appIconUrl;
    update.address = text("address");
    update.state = text("state");
    update.country = text("country");
    update.pincode = text("pincode");
    update.gstNumber = text("gst_number");
    update.panNumber = text("pan_number");
    update.maxTraffic = Rules::parseMaxTraffic(text("max_traffic"));
    // Starts from the stored config rather than from an empty object, so that settings without an
    // editor here go back unchanged. The lines below overwrite just the keys this form knows.
    Json config = Json::object();
    if (m_organization.organizationData()) {
        const Json &record = *m_organization.organizationData();
        if (record.contains("config") && record.at("config").is_object())
            config = record.at("config");
    }
    const QString upi = text("upi_id");
    // An emptied id is sent as a JSON null, not as an empty string. The colour below is handled
    // the same way when it does not yield a normalized code.
    config["upi_id"] = upi.isEmpty() ? Json() : Json(toStdString(upi));
    config["tax_included"] = Rules::flagValue(m_taxText);
    config["is_cashback_enabled"] = Rules::flagValue(m_cashbackText);
    const bool cashback = cashbackOn();
    for (const char *key : {"wallet_cashback_max_limit", "wallet_cashback_percentage", "wallet_cashback_min_order_value"}) {
        // With cashback off its values are hidden and unchecked: one that
        // would not pass keeps the stored value rather than being sent.
        const bool percentage = std::string_view(key) == "wallet_cashback_percentage";
        // An empty result from validateCashback() means that the text passed. Example: with
        // cashback off, a maximum that passes is still sent, while a refused percentage is skipped
        // and the config copied above keeps its old value.
        if (cashback || !Rules::validateCashback(text(key), percentage))
            config[key] = Rules::cashbackValue(text(key));
    }
    config["bill_footer"] = toStdString(text("bill_footer"));
    const auto colour = Rules::normalizePrimaryColor(text("app_primary_color"));
    config["app_primary_color"] = colour ? Json(toStdString(*colour)) : Json();
    update.config = std::move(config);

    // Keeps the outcome apart from the flow. After a failure control runs on to the shared end of
    // the method, which enables the buttons again; the form is not refilled, so the typed text
    // stays for another try.
    bool saved = false;
    try {
        co_await m_organization.updateOrganizationData(std::move(update));
        saved = true;
    } catch (...) {
        // The request may outlive the widget, and the message needs it as a parent.
        if (self)
            account_ui::showError(this, QStringLiteral("Failed to update organization data: ")
                                            + failure_text::textOf(std::current_exception()));
    }
    // This part runs even when the widget is gone, so it may use only the local id and the storage
    // singleton, no members. It must also come before fill(), which prefers the device's id and
    // would otherwise bring the previous one back.
    if (saved) {
        // Stored on the device only now that the back end accepted it; an
        // emptied UPI id no longer collects payments.
        StorageManager &store = StorageManager::instance();
        co_await store.initialize();
        if (upi.isEmpty())
            co_await store.removeKey(QStringLiteral("organization_upi_id"));
        else
            co_await store.saveOrganizationUpiId(upi);
    }
    if (!self)
        co_return saved;
    if (saved && m_organization.organizationData()) {
        // Refills from the record as it stands after the update, so the fields show the stored
        // form of the values. The new snapshot then makes them the state without edits, and the
        // owner is asked to leave edit mode.
        fill(false);
        takeSnapshot();
        emit editModeChangeRequested(false);
        checkForChanges();
        account_ui::showAppSuccess(this, QStringLiteral("Organization details updated successfully"));
    }
    // Reached after success and after failure alike; without it the guard at the top would refuse
    // further saves.
    m_isSaving = false;
    refreshBar();
    refreshBody();
    co_return saved;
}

// Chooses the visible page and the visibility of the cashback card from the current state. It
// changes nothing else, so it can be called as often as needed.
void OrganizationEditWidget::refreshBody()
{
    if (!m_stack)
        return;
    // Loading goes first, even when a record is already held. With a record present the error is
    // not turned into a page: a failed save during editing gives page 4, whereas a failed first
    // load gives page 1. The numbers follow the order in which the constructor added the pages.
    int page = 3;
    const bool hasRecord = m_organization.organizationData().has_value();
    if (m_isLoading)
        page = 0;
    else if (!hasRecord && m_organization.error())
        page = 1;  // only a failed load, never a failed save, replaces the form
    else if (!hasRecord)
        page = 2;
    else
        page = m_editing ? 4 : 3;
    if (m_organization.error())
        m_errorText->setText(*m_organization.error());
    m_stack->setCurrentIndex(page);
    if (m_cashbackCard)
        m_cashbackCard->setVisible(cashbackOn());
}

// Uploading and saving both block the two buttons, and the upload text wins if both flags are set.
// Call this after changing either flag.
void OrganizationEditWidget::refreshBar()
{
    m_save->setEnabled(!m_isSaving && !m_isUploading);
    m_cancel->setEnabled(!m_isSaving && !m_isUploading);
    m_save->setText(m_isUploading ? QStringLiteral("Uploading...")
                                  : (m_isSaving ? QStringLiteral("Saving...") : QStringLiteral("Save")));
}

void OrganizationEditWidget::refreshSwatch()
{
    if (!m_swatch)
        return;
    // The colour is computed now and captured by value, while the border colour is looked up
    // inside the function each time the style is built. The radius of 16 is half the label's 32
    // pixels, which makes the swatch round.
    const QColor c = Rules::swatchColor(fieldText("app_primary_color").trimmed());
    setThemedStyleSheet(m_swatch, [=] { return QStringLiteral("background: %1; border-radius: 16px; border: 1px solid %2;")
                                .arg(cssColor(c), cssColor(AppColors::getGlassBorderColor())); });
}

// Opens the help dialog of the card with this key, using the wording for the current mode. A key
// without a card opens nothing.
void OrganizationEditWidget::showInfo(const std::string &key)
{
    for (const ConfigCard &c : kCards) {
        if (c.key == key) {
            AppDialog::Spec spec;
            spec.title = QString::fromUtf8(c.dialogTitle);
            spec.text = infoText(key, m_editing);
            spec.buttons = {{QStringLiteral("Got it"), true, std::nullopt, false}};
            AppDialog::show(this, spec);
        }
    }
}

// Opens a colour picker in an overlay and returns at once; the choice arrives later in the
// callback. The result goes through setFieldText(), so the swatch and the change check react as
// they do to typing.
void OrganizationEditWidget::pickColor()
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("colorPickerPanel"));
    setThemedStyleSheet(panel, [=] { return QStringLiteral("QFrame#colorPickerPanel { background: %1; border-radius: 12px; }")
                             .arg(cssColor(AppColors::getSurfaceColor())); });
    auto *col = new QVBoxLayout(panel);
    col->addWidget(account_ui::textLabel(panel, QStringLiteral("Select App Primary Color"), 18,
                                         ThemeTextRole::Primary, true));
    auto *picker = new QColorDialog(Rules::swatchColor(fieldText("app_primary_color").trimmed()), panel);
    // The native dialog cannot be embedded as a child widget, so Qt's own is requested. Its
    // buttons are left out because the panel has Cancel and Select.
    picker->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel);
    // A dialog is a separate window by default; this flag makes it an ordinary child that the
    // panel's layout can place.
    picker->setWindowFlags(Qt::Widget);
    col->addWidget(picker);
    auto *code = account_ui::textLabel(panel, QString(), 14, ThemeTextRole::Primary, true);
    auto *hsl = account_ui::textLabel(panel, QString(), 12, ThemeTextRole::Secondary);
    auto showCode = [code, hsl](const QColor &c) {
        code->setText(Rules::colorCode(c));
        // Text turns black on a light background, white on a dark one. #FF5733 has lightness (255
        // + 51) / 2 = 153, above 140, and gets black text. The background is rebuilt from red,
        // green and blue so that a transparent choice is still shown solid.
        code->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 6px;")
                                .arg(c.lightness() > 140 ? QStringLiteral("black") : QStringLiteral("white"),
                                     cssColor(QColor(c.red(), c.green(), c.blue()))));
        // Greys have no hue and Qt reports -1 for them, which is shown as 0. #FF5733 gives "HSL
        // 10°, 100%, 60%".
        hsl->setText(QStringLiteral("HSL %1°, %2%, %3%")
                         .arg(qMax(0, c.hslHue()))
                         .arg(qRound(c.hslSaturationF() * 100))
                         .arg(qRound(c.lightnessF() * 100)));
    };
    // The signal fires on later changes only, so the starting colour has to be shown by hand.
    showCode(picker->currentColor());
    connect(picker, &QColorDialog::currentColorChanged, panel, showCode);
    col->addWidget(code);
    col->addWidget(hsl);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), panel);
    cancel->setProperty("kind", QStringLiteral("text"));
    auto *select = new QPushButton(QStringLiteral("Select"), panel);
    select->setObjectName(QStringLiteral("selectColorButton"));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(select);
    col->addLayout(buttons);
    ModalOverlay::Options options;
    options.maxContentWidth = 640;
    QPointer<OrganizationEditWidget> self(this);
    // The overlay can outlast this widget, hence the guarded pointer. Only a valid result is
    // written, so closing without a value leaves the field as it was.
    ModalOverlay *overlay = ModalOverlay::open(this, panel, options, [self](const QVariant &result) {
        if (self && result.isValid())
            self->setFieldText("app_primary_color", result.toString());
    });
    connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->close(); });
    connect(select, &QPushButton::clicked, overlay,
            [overlay, picker] { overlay->close(Rules::colorCode(picker->currentColor())); });
}

// Throws the read-only page away and builds it anew from the provider's record. Old cards are
// removed before the record is checked, so without a record the page is empty rather than out of
// date.
void OrganizationEditWidget::rebuildView()
{
    QLayout *old = m_viewHost->layout();
    // takeAt() hands the layout item to the caller, who must delete it. The widget is not owned by
    // the item and is released separately, with deleteLater(), so it survives until control is
    // back in the event loop.
    while (QLayoutItem *item = old->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The layout is reused because a widget can have just one; a second would be refused while the
    // first is installed.
    auto *col = static_cast<QVBoxLayout *>(old);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    if (!m_organization.organizationData())
        return;
    QWidget *host = m_viewHost;
    OrganizationProvider &org = m_organization;

    QFrame *header = account_ui::card(host);
    auto *headRow = new QHBoxLayout(header);
    auto *logo = new NetworkImage(header);
    logo->setFixedSize(80, 80);
    logo->setCornerRadius(10);
    logo->setObjectName(QStringLiteral("organizationLogo"));
    // Used both as the placeholder and for a failed picture, so the logo box looks the same in
    // either case. The offset of 20 is half the 40-pixel glyph.
    auto businessIcon = [](QPainter &p, const QRect &r) {
        p.drawPixmap(r.center() - QPoint(20, 20), AppIcons::pixmap(char16_t(0xe0af), 40, AppColors::primary()));
    };
    logo->setPlaceholderPainter(businessIcon);
    logo->setErrorPainter(businessIcon);
    logo->setUrl(m_logoUrl.value_or(QString()));
    headRow->addWidget(logo);
    auto *names = new QVBoxLayout;
    QLabel *name = account_ui::textLabel(header, org.organizationName(), 20, ThemeTextRole::Primary, true);
    name->setObjectName(QStringLiteral("organizationNameLabel"));
    names->addWidget(name);
    QLabel *tagline = account_ui::textLabel(header, org.getOrganizationField(QStringLiteral("tagline"))
                                                        .value_or(QStringLiteral("No tagline set")),
                                            14, ThemeTextRole::Secondary);
    tagline->setObjectName(QStringLiteral("taglineLabel"));
    names->addWidget(tagline);
    headRow->addLayout(names, 1);
    col->addWidget(header);

    QFrame *details = account_ui::card(host);
    auto *grid = new QGridLayout(details);
    grid->setHorizontalSpacing(24);
    // A label and its value take two grid rows, and row is moved on by 2 after each line: app icon
    // 0 and 1, address 2 and 3, state and country 4 and 5, pincode and traffic 6 and 7, the tax
    // numbers 8 and 9.
    int row = 0;
    const QString appIcon = org.getOrganizationField(QStringLiteral("app_icon")).value_or(QString());
    grid->addWidget(account_ui::textLabel(details, QStringLiteral("App Icon"), 12, ThemeTextRole::Secondary), row, 0);
    grid->addWidget(account_ui::textLabel(details, appIcon.isEmpty() ? QStringLiteral("No image") : QStringLiteral("Image uploaded"),
                                          14, ThemeTextRole::Primary),
                    row + 1, 0);
    if (!appIcon.isEmpty()) {
        auto *icon = new NetworkImage(details);
        icon->setFixedSize(40, 40);
        icon->setUrl(appIcon);
        // Spans the label row and the value row, so the picture stands beside both texts.
        grid->addWidget(icon, row, 1, 2, 1, Qt::AlignLeft);
    }
    row += 2;
    // Reads row by reference, so it uses the value at the time of the call. Two calls without a
    // step between them share a line, which is how State and Country end up side by side in
    // columns 0 and 1.
    auto value = [&](const QString &label, const char *key, int column) {
        grid->addWidget(account_ui::textLabel(details, label, 12, ThemeTextRole::Secondary), row, column);
        QLabel *v = account_ui::textLabel(details, org.getOrganizationField(QString::fromLatin1(key))
                                                        .value_or(QStringLiteral("Not set")),
                                          14, ThemeTextRole::Primary);
        v->setObjectName(QString::fromLatin1(key) + QStringLiteral("Value"));
        v->setWordWrap(true);
        grid->addWidget(v, row + 1, column);
    };
    value(QStringLiteral("Address"), "address", 0);
    row += 2;
    value(QStringLiteral("State"), "state", 0);
    value(QStringLiteral("Country"), "country", 1);
    row += 2;
    value(QStringLiteral("Pincode"), "pincode", 0);
    value(QStringLiteral("Max Traffic"), "max_traffic", 1);
    row += 2;
    value(QStringLiteral("GST Number"), "gst_number", 0);
    value(QStringLiteral("PAN Number"), "pan_number", 1);
    col->addWidget(details);

    col->addWidget(account_ui::textLabel(host, QStringLiteral("Organization Settings"), 18,
                                         ThemeTextRole::Primary, true));
    col->addWidget(account_ui::textLabel(host, QStringLiteral("Configure how your restaurant operates"), 13,
                                         ThemeTextRole::Secondary));

    // A record without config yields a JSON null here, and the cards then take their "not set"
    // texts from the lookups.
    const Json held = org.organizationData()->contains("config") ? org.organizationData()->at("config") : Json();
    for (const ConfigCard &c : kCards) {
        const std::string key = c.key;
        QString subtitle;
        QString status;
        QColor colour;
        char16_t icon = AppIcons::checkCircle;
        const std::optional<QString> text = valueText(held, c.key);
        // An empty text counts the same as a missing one for the UPI id, the footer and the
        // colour, so clearing a field brings back the "not set" wording.
        if (key == "upi_id" || key == "bill_footer") {
            subtitle = text && !text->isEmpty() ? *text
                                                : (key == "upi_id" ? QStringLiteral("No UPI ID set")
                                                                   : QStringLiteral("No custom message set"));
            const bool set = text && !text->isEmpty();
            status = set ? QStringLiteral("Configured") : QStringLiteral("Not set");
            colour = set ? green() : orange();
            icon = set ? AppIcons::checkCircle : AppIcons::warning;
        } else if (key == "app_primary_color") {
            subtitle = QStringLiteral("Primary color for your restaurant app");
            const bool set = text && !text->isEmpty();
            status = set ? QStringLiteral("Custom color set") : QStringLiteral("Default color");
            colour = set ? blue() : grey();
            icon = set ? char16_t(0xe40a) : char16_t(0xe3b7);
        } else {
            subtitle = key == "tax_included" ? QStringLiteral("Do your prices include tax?")
                                             : QStringLiteral("Enable cashback rewards for customers?");
            const Json flag = org.getConfigField(QString::fromLatin1(c.key));
            // Yes needs a real JSON boolean that is true. A missing flag, a number or a string is
            // shown as No.
            const bool yes = flag.is_boolean() && flag.get<bool>();
            status = yes ? QStringLiteral("Yes") : QStringLiteral("No");
            colour = yes ? green() : red();
            icon = yes ? AppIcons::checkCircle : char16_t(0xe5c9);
        }
        QFrame *card = account_ui::card(host);
        card->setObjectName(QStringLiteral("accountCard"));
        auto *cardRow = new QHBoxLayout(card);
        cardRow->addWidget(AppIcons::label(c.icon, 22, AppColors::primary(), card));
        auto *texts = new QVBoxLayout;
        texts->addWidget(account_ui::textLabel(card, QString::fromUtf8(c.title), 15, ThemeTextRole::Primary, true));
        QLabel *sub = account_ui::textLabel(card, subtitle, 12, ThemeTextRole::Secondary);
        sub->setWordWrap(true);
        texts->addWidget(sub);
        auto *statusRow = new QHBoxLayout;
        statusRow->addWidget(AppIcons::label(icon, 16, colour, card));
        QLabel *statusLabel = account_ui::textLabel(card, status, 13, colour, true);
        statusLabel->setObjectName(QString::fromStdString(key) + QStringLiteral("Status"));
        statusRow->addWidget(statusLabel, 1);
        texts->addLayout(statusRow);
        cardRow->addLayout(texts, 1);
        QPushButton *info = account_ui::iconButton(card, AppIcons::info, ThemeTextRole::Secondary,
                                                   QStringLiteral("More information"), 20);
        connect(info, &QPushButton::clicked, this, [this, key] { showInfo(key); });
        cardRow->addWidget(info);
        col->addWidget(card);

        // Handled inside the loop so that the amounts come straight after the cashback card and
        // before the footer card. They appear only while the flag is on, like the matching card in
        // the form.
        if (key == "is_cashback_enabled") {
            const Json enabled = org.getConfigField(QStringLiteral("is_cashback_enabled"));
            if (enabled.is_boolean() && enabled.get<bool>()) {
                QFrame *cb = account_ui::card(host);
                auto *cbCol = new QVBoxLayout(cb);
                cbCol->addWidget(account_ui::textLabel(cb, QStringLiteral("Cashback Settings"), 15, green(), true));
                auto item = [&](const QString &label, const QString &hint, const QString &v) {
                    auto *r = new QHBoxLayout;
                    auto *lc = new QVBoxLayout;
                    lc->addWidget(account_ui::textLabel(cb, label, 13, ThemeTextRole::Primary, true));
                    lc->addWidget(account_ui::textLabel(cb, hint, 12, ThemeTextRole::Secondary));
                    r->addLayout(lc, 1);
                    r->addWidget(account_ui::textLabel(cb, v, 14, green(), true));
                    cbCol->addLayout(r);
                };
                auto cfg = [&](const char *k) { return valueText(held, k).value_or(QStringLiteral("Not set")); };
                item(QStringLiteral("Max Cashback per Order"), QStringLiteral("Maximum amount"),
                     QStringLiteral("₹") + cfg("wallet_cashback_max_limit"));
                item(QStringLiteral("Cashback Rate"), QStringLiteral("Of order value"),
                     cfg("wallet_cashback_percentage") + QStringLiteral("%"));
                item(QStringLiteral("Minimum Order for Cashback"), QStringLiteral("Orders below this get no cashback"),
                     QStringLiteral("₹") + cfg("wallet_cashback_min_order_value"));
                col->addWidget(cb);
            }
        }
    }
    // Takes up the spare height, so that the cards stay at the top instead of being spread over
    // the page.
    col->addStretch(1);
}

}  // namespace quorvel
