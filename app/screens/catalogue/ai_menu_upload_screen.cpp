/*
 * Lays out a scrollable page around the photo upload panel: a bar with a back button, an
 * introduction, the panel itself and a list of tips. Both constructors end in build(), which takes
 * the upload state and an optional menu provider and hands them to the panel. The panel reports a
 * finished upload through a callback to onUploadComplete(), which reloads the products, shows a
 * message and, after a second, pops the page from its Navigator.
 */
#include "app/screens/catalogue/ai_menu_upload_screen.h"

#include "app/app_scope.h"
#include "app/providers/menu_provider.h"
#include "app/providers/menu_upload_provider.h"
#include "app/root_view.h"
#include "app/screens/catalogue/menu_upload_widget.h"
#include "app/theme/app_colors.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"
#include "app/widgets/snack_bar_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr char16_t kSparkle = 0xe65f;

QFrame *card(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QStringLiteral("uploadCard"));
    f->setAttribute(Qt::WA_StyledBackground);
    // The rule names the object because QLabel is itself a QFrame: a bare `QFrame` selector would
    // also draw the border round the labels inside the card. The colours are read inside the
    // lambda, so a later run of it picks up the current theme.
    setThemedStyleSheet(f, [=] { return QStringLiteral("QFrame#uploadCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                         .arg(AppColors::getSurfaceColor().name(), AppColors::getGlassBorderColor().name(QColor::HexArgb)); });
    return f;
}

QLabel *line(const QString &t, int px, bool bold, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

}  // namespace

AiMenuUploadScreen::AiMenuUploadScreen(QWidget *parent)
    : QWidget(parent)
{
    if (RootView *root = RootView::current()) {
        AppScope &scope = root->scope();
        build(scope.get<MenuUploadProvider>(), &scope.get<MenuProvider>());
        return;
    }
    // Shown outside the application's root (a screen under test): an upload
    // state of its own, and no catalogue to reload afterwards.
    m_ownUploads = std::make_unique<MenuUploadProvider>();
    build(*m_ownUploads, nullptr);
}

AiMenuUploadScreen::~AiMenuUploadScreen() = default;

// `menu` may be null, which leaves out the reload after an upload. A non-null one is kept as a raw
// pointer and has to outlive the screen.
AiMenuUploadScreen::AiMenuUploadScreen(MenuUploadProvider &uploads, MenuProvider *menu, QWidget *parent)
    : QWidget(parent)
{
    build(uploads, menu);
}

// Runs once per screen, from the constructor: it installs the top-level layout, and a QWidget
// accepts just one.
void AiMenuUploadScreen::build(MenuUploadProvider &uploads, MenuProvider *menu)
{
    setObjectName(QStringLiteral("AiMenuUploadScreen"));
    m_menu = menu;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(this);
    auto *brow = new QHBoxLayout(bar);
    brow->setContentsMargins(8, 8, 8, 8);
    auto *back = new QPushButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setProperty("kind", QStringLiteral("text"));
    followTheme(back, QStringLiteral("icon"), [=] { back->setIcon(QIcon(AppIcons::pixmap(AppIcons::chevronLeft, 24, AppColors::getTextPrimaryColor()))); });
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [this] {
        // Looked up at click time; without a Navigator the button does nothing.
        if (auto *nav = Navigator::of(this))
            nav->pop();
    });
    brow->addWidget(back);
    auto *title = line(QStringLiteral("AI Menu Upload"), 18, true, bar);
    title->setAlignment(Qt::AlignCenter);
    brow->addWidget(title, 1);
    // Matches the back button's width on the other side, so the centred title sits in the middle
    // of the bar and not of the space left over.
    brow->addSpacing(back->sizeHint().width());
    col->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    scroll->setWidget(body);
    auto *bcol = new QVBoxLayout(body);
    bcol->setContentsMargins(16, 8, 16, 24);
    bcol->setSpacing(16);
    auto *content = new QWidget(body);
    content->setMaximumWidth(720);
    auto *ccol = new QVBoxLayout(content);
    ccol->setContentsMargins(0, 0, 0, 0);
    ccol->setSpacing(16);

    QFrame *header = card(content);
    auto *hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(16, 14, 16, 14);
    hrow->addWidget(AppIcons::label(kSparkle, 32, AppColors::primary(), header), 0, Qt::AlignTop);
    auto *htext = new QVBoxLayout;
    htext->addWidget(line(QStringLiteral("AI-Powered Menu Upload"), 16, true, header));
    htext->addWidget(line(QStringLiteral("Upload photos of your menu and let AI automatically extract all items, prices, and "
                                         "categories. Perfect for quickly digitizing your restaurant menu."),
                          13, false, header));
    hrow->addLayout(htext, 1);
    ccol->addWidget(header);

    QFrame *panelCard = card(content);
    auto *pcol = new QVBoxLayout(panelCard);
    pcol->setContentsMargins(16, 16, 16, 16);
    m_panel = new MenuUploadWidget(uploads, menu, [this] { onUploadComplete(); }, panelCard);
    pcol->addWidget(m_panel);
    ccol->addWidget(panelCard);

    QFrame *tips = card(content);
    auto *tcol = new QVBoxLayout(tips);
    tcol->setContentsMargins(16, 14, 16, 14);
    tcol->addWidget(line(QStringLiteral("Tips for Best Results"), 15, true, tips));
    const char *const rows[][3] = {
        {"📸", "Clear Photos", "Take photos in good lighting with clear, readable text"},
        {"📏", "Straight Angle", "Keep your phone parallel to the menu for better accuracy"},
        {"🔍", "High Resolution", "Use high-quality images for better text recognition"},
        {"📋", "Complete Menu", "Upload all pages of your menu for complete coverage"},
    };
    for (const auto &r : rows) {
        auto *tip = new QHBoxLayout;
        // The columns are emoji, title and text, kept as UTF-8 bytes, hence fromUtf8().
        tip->addWidget(line(QString::fromUtf8(r[0]), 20, false, tips), 0, Qt::AlignTop);
        auto *tt = new QVBoxLayout;
        tt->setSpacing(0);
        tt->addWidget(line(QString::fromUtf8(r[1]), 13, true, tips));
        tt->addWidget(line(QString::fromUtf8(r[2]), 12, false, tips));
        tip->addLayout(tt, 1);
        tcol->addLayout(tip);
    }
    ccol->addWidget(tips);
    // Centred between stretches rather than by alignment: an aligned item
    // gets only its plain size hint as width while its height is asked for
    // the whole row's width, so its wrapped texts were squeezed.
    auto *centred = new QHBoxLayout;
    // The weights 1:100:1 give the content nearly the full width until its 720 px maximum, after
    // which the side stretches take the rest. In a 408 px row it gets about 400 px and each side
    // 4; in a 1200 px row it stops at 720 and each side gets 240.
    centred->addStretch(1);
    centred->addWidget(content, 100);
    centred->addStretch(1);
    bcol->addLayout(centred);
    bcol->addStretch(1);
    col->addWidget(scroll, 1);
}

void AiMenuUploadScreen::onUploadComplete()
{
    if (m_menu)
        m_menu->loadProducts(true);
    if (SnackBarHost *host = SnackBarHost::of(this)) {
        SnackBar bar;
        bar.message = QStringLiteral("Menu uploaded successfully!");
        bar.background = AppColors::success();
        bar.durationMs = 2000;
        host->show(bar);
    }
    QPointer<AiMenuUploadScreen> self(this);
    QTimer::singleShot(1000, this, [self] {
        // A screen that is no longer visible has been left or covered meanwhile. pop() takes no
        // page argument, so calling it then could close a different page.
        if (!self || !self->isVisible())
            return;
        if (auto *nav = Navigator::of(self))
            nav->pop();
    });
}

}  // namespace quorvel
