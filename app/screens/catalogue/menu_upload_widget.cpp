/*
 * Shows one of three bodies under a fixed header: a pick area, the chosen pictures with pricing
 * and buttons, or the progress of a running import. The body follows from two things, the upload
 * holder's running flag and the local list of picked files, so methods change that state and then
 * build the body again. Starting an import hands copies of the choices to the holder, whose change
 * signal then drives the display. Progress steps are written into the existing widgets, which are
 * found by object name, so the names set in the build methods are part of the logic.
 */
#include "app/screens/catalogue/menu_upload_widget.h"
#include "app/utils/count_text.h"

#include "app/providers/menu_provider.h"
#include "app/providers/menu_upload_provider.h"
#include "app/screens/reports/report_widgets.h"
#include "app/theme/app_colors.h"
#include "app/theme/theme_follow.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/snack_bar.h"
#include "app/widgets/snack_bar_host.h"
#include "app/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel {

namespace {

constexpr char16_t kCloudUpload = 0xe2c3;
constexpr char16_t kSparkle = 0xe65f;  // auto_awesome

// The size is in pixels. Without a valid colour the label gets no style sheet of its own and keeps
// the inherited text colour.
QLabel *text(const QString &t, int px, bool bold, QWidget *parent, const QColor &color = QColor())
{
    auto *l = new QLabel(t, parent);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    // HexArgb keeps the alpha part, so a half-transparent secondary colour is not drawn opaque.
    if (color.isValid())
        l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

// The font is read back from the label before the italic flag is set, so the 12 pixel size chosen
// by text() is kept.
QLabel *italic(const QString &t, QWidget *parent)
{
    QLabel *l = text(t, 12, false, parent, AppColors::getTextSecondaryColor());
    QFont f = l->font();
    f.setItalic(true);
    l->setFont(f);
    return l;
}

}  // namespace

// The header is built once and stays. Only the inner layout m_body is emptied and filled by
// rebuild(), so it must exist before the first rebuild() and before a change signal can arrive.
MenuUploadWidget::MenuUploadWidget(MenuUploadProvider &uploads, MenuProvider *menu, std::function<void()> onUploadComplete,
                                   QWidget *parent)
    : QWidget(parent)
    , m_uploads(uploads)
    , m_menu(menu)
    , m_onUploadComplete(std::move(onUploadComplete))
{
    setObjectName(QStringLiteral("menuUploadWidget"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    col->addWidget(buildHeader());
    m_body = new QVBoxLayout;
    m_body->setSpacing(14);
    col->addLayout(m_body);
    col->addStretch(1);
    // Passing this as the context ends the connection with the widget, so an import that goes on
    // after the screen is closed does not call into a deleted object.
    connect(&m_uploads, &MenuUploadProvider::changed, this, [this] {
        // The holder notifies on every progress step: the faces are built
        // again only when the face changes, the progress is updated in place.
        if (face() != m_shownFace) {
            rebuild();
            return;
        }
        // The bar exists only in the importing face. In the other faces the lookup gives null and
        // the signal needs no work here.
        if (auto *bar = findChild<QProgressBar *>(QStringLiteral("uploadProgress"))) {
            const double p = m_uploads.progress();
            // A range of 0 to 0 makes Qt show a moving busy bar. Once progress is above zero the
            // scale is 1000 steps, so 0.25 becomes 250.
            bar->setRange(0, p > 0 ? 1000 : 0);
            bar->setValue(int(p * 1000));
            // The percent and status labels are used without a null check because buildProgress()
            // makes them together with the bar. Renaming or dropping one of them there would crash
            // here.
            findChild<QLabel *>(QStringLiteral("uploadPercent"))->setText(percentText(p));
            const QString status = m_uploads.statusMessage();
            findChild<QLabel *>(QStringLiteral("uploadStatus"))->setText(status.isEmpty() ? QStringLiteral("Please wait") : status);
            // The counts box is not built while both counts are zero. The first created product or
            // category therefore needs one full rebuild, and later steps only change the texts in
            // the box.
            if ((m_uploads.productsCreated() > 0 || m_uploads.categoriesCreated() > 0)
                && !findChild<QWidget *>(QStringLiteral("uploadCounts")))
                rebuild();
            else if (auto *counts = findChild<QWidget *>(QStringLiteral("uploadCounts")))
                updateCounts(counts);
        }
    });
    rebuild();
    // An import started earlier may still run: show it after the first frame.
    QTimer::singleShot(0, this, [this] {
        if (m_uploads.isUploading())
            rebuild();
    });
}

// Expects the box made by buildProgress(), with its layout and the products label already in
// place, since neither is checked for null.
void MenuUploadWidget::updateCounts(QWidget *counts)
{
    counts->findChild<QLabel *>(QStringLiteral("productsCreated"))
        ->setText(CountText::of(m_uploads.productsCreated(), QStringLiteral("product"), QStringLiteral("products")) + QStringLiteral(" created"));
    // The categories line joins the box once the first category is made.
    auto *categories = counts->findChild<QLabel *>(QStringLiteral("categoriesCreated"));
    // The label is made at most once per box, because the next call finds it by name. With no
    // categories the box holds the products line alone.
    if (!categories && m_uploads.categoriesCreated() > 0) {
        categories = text(QString(), 13, false, counts);
        categories->setObjectName(QStringLiteral("categoriesCreated"));
        counts->layout()->addWidget(categories);
    }
    if (categories)
        categories->setText(CountText::of(m_uploads.categoriesCreated(), QStringLiteral("category"), QStringLiteral("categories")) + QStringLiteral(" created"));
}

// A running import wins over the selection. The picked files stay in m_selection meanwhile, so
// after a failed import the selected face comes back with the same pictures and the user can start
// again.
MenuUploadWidget::Face MenuUploadWidget::face() const
{
    if (m_uploads.isUploading())
        return Face::Importing;
    return m_selection.isEmpty() ? Face::Empty : Face::Selected;
}

// The plural ending starts at two: one file gives "1 Image Selected" and three give "3 Images
// Selected".
QString MenuUploadWidget::countLine() const
{
    return QStringLiteral("%1 Image%2 Selected").arg(m_selection.size()).arg(m_selection.size() >= 2 ? QStringLiteral("s") : QString());
}

// Rounding to one decimal is for display only: 2.58 is shown as 2.6% while m_gst keeps 2.58 for
// the import.
QString MenuUploadWidget::currentGstLine() const
{
    return QStringLiteral("Current GST: %1%").arg(QString::number(m_gst, 'f', 1));
}

// Rounds down, so 0.999 reads 99% and 100% is not shown before the progress really reaches 1.
QString MenuUploadWidget::percentText(double progress)
{
    return QString::number(int(std::floor(progress * 100))) + QLatin1Char('%');
}

// Runs on each edit of the field. Text that is empty, not a number or outside 0 to 100 leaves the
// last good value in force: typing "150" passes through 1 and 15, then 150 is refused and 15
// stays. The line below the field shows the value in force, not the typed text. Parsing uses the C
// locale, so the decimal sign is a point.
void MenuUploadWidget::setGstText(const QString &t)
{
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok && v >= 0 && v <= 100 && std::isfinite(v))
        m_gst = v;
    // The line exists only while the selected face is shown; rebuild() sets the pointer to null
    // before the old label goes.
    if (m_gstLine)
        m_gstLine->setText(currentGstLine());
}

// The picker may throw; the error then becomes a message and the selection is left as it was.
void MenuUploadWidget::selectImages()
{
    QStringList picked;
    try {
        picked = m_uploads.service().pickMultipleImages();
    } catch (const std::exception &e) {
        showMessage(QStringLiteral("Failed to select images: ") + QString::fromUtf8(e.what()), false);
        return;
    }
    // An empty pick must not reach the assignment below, or it would wipe the pictures already
    // chosen.
    if (picked.isEmpty())
        return;
    m_selection = picked;
    rebuild();
}

// An index outside the list is ignored. The rebuild is needed to renumber the cards, because each
// remove button holds the index it was built with. Removing the last remaining picture leads back
// to the empty face.
void MenuUploadWidget::removeImage(int index)
{
    if (index < 0 || index >= m_selection.size())
        return;
    m_selection.removeAt(index);
    rebuild();
}

// Only the pictures are dropped. The tax choice and the GST value are kept for the next selection.
void MenuUploadWidget::clearImages()
{
    m_selection.clear();
    rebuild();
}

// A coroutine that may outlive the widget: it can be destroyed during any co_await. Members may be
// used after a wait only once self has been checked. Nothing happens without pictures or while
// another import runs.
QCoro::Task<void> MenuUploadWidget::uploadImages()
{
    if (m_selection.isEmpty() || m_uploads.isUploading())
        co_return;
    QPointer<MenuUploadWidget> self(this);
    // Read once before the first wait, so the value stored as the preference and the one sent with
    // the import are the same even if the switch is moved in between.
    const bool taxIncluded = m_taxIncluded;
    // The app-wide preference is stored first; a failure is ignored.
    try {
        co_await StorageManager::instance().initialize();
        co_await StorageManager::instance().saveTaxIncluded(taxIncluded);
    } catch (...) {
    }
    // The storage calls above may have let the widget be destroyed, and the code below reads its
    // members.
    if (!self)
        co_return;
    // The callbacks hold the guarded pointer and not this, since the holder may call them after
    // the widget is gone.
    MenuUploadProvider::Callback onError = [self](const QString &error) {
        if (self && self->isVisible())
            self->showMessage(error, false);
    };
    // The selection is emptied before the rebuild so that the body is not built from pictures
    // already imported. The owner's callback comes last, when this widget has finished its own
    // changes.
    MenuUploadProvider::Callback onSuccess = [self](const QString &message) {
        if (!self || !self->isVisible())
            return;
        self->showMessage(message, true);
        self->m_selection.clear();
        self->rebuild();
        if (self->m_onUploadComplete)
            self->m_onUploadComplete();
    };
    // Local copies live in the coroutine's own frame. The success callback clears m_selection
    // during the import, which must not change the list handed to the holder.
    const QStringList selection = m_selection;
    const double gst = m_gst;
    // The guarded pointer yields null if the menu provider has been destroyed, so the holder is
    // not given a dangling pointer.
    MenuProvider *menu = m_menu.data();
    co_await m_uploads.uploadImages(selection, menu, onError, onSuccess, taxIncluded, gst);
}

// Without a visible widget or a snack bar host the message is dropped silently.
void MenuUploadWidget::showMessage(const QString &t, bool success)
{
    if (!isVisible())
        return;
    SnackBarHost *host = SnackBarHost::of(this);
    if (!host)
        return;
    SnackBar bar;
    bar.message = t;
    bar.background = success ? AppColors::success() : AppColors::error();
    bar.durationMs = 3000;
    host->show(bar);
}

void MenuUploadWidget::rebuild()
{
    // The label belongs to the body about to be discarded; a pointer left over would let
    // setGstText() write to a deleted label.
    m_gstLine = nullptr;
    // The widgets may be the sender of the signal being handled: they leave
    // the tree now and are deleted afterwards.
    ReportWidgets::discardAll(m_body);
    // Recorded before building, because the change handler compares against it to choose between a
    // full rebuild and an update in place.
    m_shownFace = face();
    switch (m_shownFace) {
    case Face::Empty:
        m_body->addWidget(buildSelectionArea());
        break;
    case Face::Selected:
        m_body->addWidget(buildSelectedPreview());
        m_body->addWidget(buildPricingOptions());
        m_body->addWidget(buildActionButtons());
        break;
    case Face::Importing:
        m_body->addWidget(buildProgress());
        break;
    }
}

QWidget *MenuUploadWidget::buildHeader()
{
    auto *box = new QWidget(this);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    // The column takes the box's whole width (its texts are centred one by
    // one): a column aligned as a whole gets only its plain size hint, and
    // its wrapped texts would be squeezed under their own height.
    col->addWidget(AppIcons::label(kSparkle, 44, AppColors::primary(), box), 0, Qt::AlignHCenter);
    auto *badge = text(QStringLiteral("Quorvel AI"), 11, true, box, Qt::white);
    badge->setWordWrap(false);
    // The fixed policy and the switched-off wrapping keep the coloured background as small as the
    // text instead of stretching it across the column.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Setting a sheet replaces the one text() has set, so the white colour has to be repeated
    // here.
    badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 2px 8px;")
                             .arg(AppColors::primary().name()));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    auto *title = text(QStringLiteral("AI Menu Upload"), 20, true, box);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *subtitle = text(QStringLiteral("Upload your menu in seconds \nwithout typing"), 14, false, box,
                          AppColors::getTextSecondaryColor());
    subtitle->setAlignment(Qt::AlignCenter);
    col->addWidget(subtitle);
    auto *info = text(QStringLiteral("Take photos of your menu & AI will add all items"), 12, false, box, AppColors::primary());
    info->setAlignment(Qt::AlignCenter);
    col->addWidget(info);
    return box;
}

QWidget *MenuUploadWidget::buildSelectionArea()
{
    auto *area = new QPushButton;
    area->setObjectName(QStringLiteral("selectImagesArea"));
    area->setProperty("kind", QStringLiteral("outlined"));
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it, so without this height the labels would not fit.
    area->setMinimumHeight(190);
    auto *col = new QVBoxLayout(area);
    col->setAlignment(Qt::AlignCenter);
    for (QWidget *w : std::initializer_list<QWidget *>{
             AppIcons::label(kCloudUpload, 44, AppColors::primary(), area),
             text(QStringLiteral("Upload Menu Images"), 16, true, area),
             text(QStringLiteral("Up to 10 images • JPEG, PNG"), 12, false, area, AppColors::getTextSecondaryColor()),
             text(QStringLiteral("Auto creates: Product names, prices & categories"), 12, false, area, AppColors::success())}) {
        // The labels lie on top of the button and let mouse events through, so a click on a text
        // or the icon still presses the button.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (auto *l = qobject_cast<QLabel *>(w)) {
            l->setAlignment(Qt::AlignCenter);
            l->setWordWrap(false);
        }
        col->addWidget(w, 0, Qt::AlignHCenter);
    }
    connect(area, &QPushButton::clicked, this, &MenuUploadWidget::selectImages);
    return area;
}

QWidget *MenuUploadWidget::buildSelectedPreview()
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    auto *count = text(countLine(), 15, true, box);
    count->setObjectName(QStringLiteral("selectedCount"));
    head->addWidget(count, 1);
    auto *more = new QPushButton(QStringLiteral("Add More"), box);
    more->setObjectName(QStringLiteral("addMoreButton"));
    more->setProperty("kind", QStringLiteral("text"));
    connect(more, &QPushButton::clicked, this, &MenuUploadWidget::selectImages);
    head->addWidget(more);
    col->addLayout(head);
    auto *strip = new QScrollArea(box);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setFixedHeight(112);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *row = new QWidget(strip);
    auto *rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < m_selection.size(); ++i) {
        auto *card = new QLabel(row);
        card->setObjectName(QStringLiteral("imagePreviewCard"));
        card->setFixedSize(100, 100);
        QImageReader reader(m_selection[i]);
        // Applies the orientation stored in the photo, so pictures taken with a turned phone
        // appear upright.
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // The image is scaled while it is read, which avoids holding a full-size photo in memory
        // for a small card. Expanding keeps the shorter side at 200: 4000 x 3000 is read as 266 x
        // 200. If the size can't be told beforehand, the photo is read in full.
        if (size.isValid())
            reader.setScaledSize(size.scaled(QSize(200, 200), Qt::KeepAspectRatioByExpanding));
        const QImage image = reader.read();
        // The second scaling makes the shorter side 100 and the copy cuts the rest off at the
        // right or bottom: 266 x 200 becomes 133 x 100, of which the left 100 columns stay. A file
        // that can't be read still gets a card, so it can be removed.
        if (!image.isNull())
            card->setPixmap(QPixmap::fromImage(image.scaled(QSize(100, 100), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                                   .copy(0, 0, 100, 100)));
        else
            card->setText(QStringLiteral("?"));
        card->setAlignment(Qt::AlignCenter);
        setThemedStyleSheet(card, [=] { return QStringLiteral("border-radius: 8px; background: %1;").arg(AppColors::getSurfaceVariantColor().name()); });
        auto *remove = new QPushButton(card);
        remove->setObjectName(QStringLiteral("removeImageButton"));
        remove->setIcon(QIcon(AppIcons::pixmap(AppIcons::close, 14, Qt::white)));
        remove->setFixedSize(22, 22);
        remove->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;").arg(AppColors::error().name()));
        // Placed by hand on the card: 74 plus the button's width of 22 leaves a margin of 4 pixels
        // at the right, the same as at the top.
        remove->move(74, 4);
        // The index is captured by value and stays right because each change of the selection
        // builds the cards anew.
        connect(remove, &QPushButton::clicked, this, [this, i] { removeImage(i); });
        auto *number = new QLabel(QString::number(i + 1), card);
        number->setStyleSheet(QStringLiteral("color: white; background: rgba(0,0,0,150); border-radius: 4px; padding: 0 4px;"));
        number->move(4, 78);
        rl->addWidget(card);
    }
    rl->addStretch(1);
    strip->setWidget(row);
    strip->setWidgetResizable(true);
    col->addWidget(strip);
    return box;
}

QWidget *MenuUploadWidget::buildPricingOptions()
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("pricingOptions"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(text(QStringLiteral("Pricing Options"), 15, true, box));
    auto *row = new QHBoxLayout;
    row->addWidget(text(QStringLiteral("Tax included in menu prices"), 13, false, box), 1);
    auto *toggle = new ToggleSwitch(box);
    toggle->setObjectName(QStringLiteral("taxIncludedSwitch"));
    toggle->setCheckable(true);
    // Set before the toggled signal is connected below, so restoring the stored choice does not
    // run the handler.
    toggle->setChecked(m_taxIncluded);
    row->addWidget(toggle);
    col->addLayout(row);
    QLabel *taxLine = italic(m_taxIncluded ? QStringLiteral("Menu prices already include tax (GST)")
                                           : QStringLiteral("Tax will be added to menu prices"),
                             box);
    taxLine->setObjectName(QStringLiteral("taxLine"));
    col->addWidget(taxLine);
    // Changes the line in place. A rebuild would also replace the GST field and lose what was
    // typed there. The captured label shares its parent box with the switch, so the two go
    // together.
    connect(toggle, &QAbstractButton::toggled, this, [this, taxLine](bool on) {
        m_taxIncluded = on;
        taxLine->setText(on ? QStringLiteral("Menu prices already include tax (GST)") : QStringLiteral("Tax will be added to menu prices"));
    });
    col->addWidget(text(QStringLiteral("GST Percentage"), 14, true, box));
    auto *gstRow = new QHBoxLayout;
    gstRow->addWidget(text(QStringLiteral("Set GST percentage for tax calculation"), 12, false, box,
                           AppColors::getTextSecondaryColor()), 1);
    // The field starts empty after each rebuild, while m_gst keeps its value; the line below tells
    // which percentage applies.
    auto *field = new QLineEdit(box);
    field->setObjectName(QStringLiteral("gstField"));
    field->setPlaceholderText(QStringLiteral("0.0"));
    field->setFixedWidth(80);
    // Only a hint for on-screen keyboards. Other text can still be entered and is refused by
    // setGstText().
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(field, &QLineEdit::textChanged, this, &MenuUploadWidget::setGstText);
    gstRow->addWidget(field);
    gstRow->addWidget(text(QStringLiteral("%"), 13, false, box));
    col->addLayout(gstRow);
    m_gstLine = italic(currentGstLine(), box);
    m_gstLine->setObjectName(QStringLiteral("currentGst"));
    col->addWidget(m_gstLine);
    return box;
}

QWidget *MenuUploadWidget::buildActionButtons()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *clear = new QPushButton(QStringLiteral("Clear"), box);
    clear->setObjectName(QStringLiteral("clearButton"));
    clear->setProperty("kind", QStringLiteral("outlined"));
    clear->setMinimumHeight(44);
    connect(clear, &QPushButton::clicked, this, &MenuUploadWidget::clearImages);
    auto *start = new QPushButton(QStringLiteral("Start AI Sync"), box);
    start->setObjectName(QStringLiteral("startSyncButton"));
    start->setMinimumHeight(44);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(start, &QPushButton::clicked, this, [this] { uploadImages(); });
    row->addWidget(clear, 1);
    // With stretches of 1 and 2 the start button takes about two thirds of the row.
    row->addWidget(start, 2);
    return box;
}

// Reads the holder's present values, so an import that was already running when the screen opened
// appears with its true state and not from zero.
QWidget *MenuUploadWidget::buildProgress()
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("uploadingIndicator"));
    auto *col = new QVBoxLayout(box);
    auto *spinner = new BusyIndicator(box, 48, 4);
    spinner->setColor(AppColors::primary());
    col->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *title = text(QStringLiteral("AI is reading your menu..."), 16, true, box);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    const QString status = m_uploads.statusMessage();
    auto *statusLabel = text(status.isEmpty() ? QStringLiteral("Please wait") : status, 13, false, box,
                             AppColors::getTextSecondaryColor());
    statusLabel->setObjectName(QStringLiteral("uploadStatus"));
    statusLabel->setAlignment(Qt::AlignCenter);
    col->addWidget(statusLabel);
    auto *bar = new QProgressBar(box);
    bar->setObjectName(QStringLiteral("uploadProgress"));
    bar->setTextVisible(false);
    const double p = m_uploads.progress();
    bar->setRange(0, p > 0 ? 1000 : 0);  // no set value while nothing is known
    bar->setValue(int(p * 1000));
    col->addWidget(bar);
    auto *percent = text(percentText(p), 13, true, box);
    percent->setObjectName(QStringLiteral("uploadPercent"));
    percent->setAlignment(Qt::AlignCenter);
    col->addWidget(percent);
    if (m_uploads.productsCreated() > 0 || m_uploads.categoriesCreated() > 0) {
        auto *counts = new QFrame(box);
        counts->setObjectName(QStringLiteral("uploadCounts"));
        auto *cl = new QVBoxLayout(counts);
        auto *products = text(CountText::of(m_uploads.productsCreated(), QStringLiteral("product"), QStringLiteral("products")) + QStringLiteral(" created"), 13, true, counts,
                              AppColors::success());
        products->setObjectName(QStringLiteral("productsCreated"));
        cl->addWidget(products);
        col->addWidget(counts);
        // Called after the products label has been added, since it looks that label up, and it
        // adds the categories line when there is one to show.
        updateCounts(counts);
    }
    return box;
}

}  // namespace quorvel
