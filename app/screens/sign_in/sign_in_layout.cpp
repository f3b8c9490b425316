/*
 * Builds the two parts of a sign-in step's frame, a fixed header and a scrolling page, as children
 * of the screen passed in. Neither is put in a layout here: the caller does that and fills the
 * page through the scroll area's widget().
 */
#include "app/screens/sign_in/sign_in_layout.h"

#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

namespace quorvel {

namespace {
constexpr char16_t kArrowBack = 0xe5c4;
}  // namespace

QWidget *SignInLayout::header(QWidget *screen, const QString &title, std::function<void()> onBack)
{
    auto *header = new QWidget(screen);
    header->setFixedHeight(56);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 0, 8, 0);
    auto *back = new QToolButton(header);
    back->setObjectName(QStringLiteral("backButton"));
    // The colour and the pixel ratio are read inside the lambda, so each run draws the arrow with
    // the current values.
    followTheme(back, QStringLiteral("icon"), [=] { back->setIcon(QIcon(AppIcons::pixmap(kArrowBack, 24, AppColors::getTextPrimaryColor(), screen->devicePixelRatioF()))); });
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(40, 40);
    back->setAutoRaise(true);
    back->setFocusPolicy(Qt::NoFocus);
    setThemedStyleSheet(back, [=] { return QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 20px; }"
                                       " QToolButton:hover { background: %1; }")
                            .arg(cssColor(AppColors::withOpacity(AppColors::getTextPrimaryColor(), 0.08))); });
    back->setCursor(Qt::PointingHandCursor);
    // With `screen` as the context object the connection ends when the screen is destroyed, so
    // `onBack` may capture the screen.
    QObject::connect(back, &QToolButton::clicked, screen, std::move(onBack));
    headerRow->addWidget(back);
    auto *headerTitle = new QLabel(title, header);
    headerTitle->setObjectName(QStringLiteral("headerTitle"));
    headerTitle->setAlignment(Qt::AlignCenter);
    setThemedStyleSheet(headerTitle, [=] { return QStringLiteral("color: %1; font-family: Inter; font-size: 18px; font-weight: 700;").arg(cssColor(AppColors::getTextPrimaryColor())); });
    headerRow->addWidget(headerTitle, 1);
    headerRow->addSpacing(40);  // balances the arrow so the title is centred
    return header;
}

QScrollArea *SignInLayout::scrollPage(QWidget *screen, const QString &pageName)
{
    auto *scroll = new QScrollArea(screen);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Created without a parent; setWidget() below makes the scroll area its owner.
    auto *page = new QWidget;
    page->setObjectName(pageName);
    // The selector names the page alone, so the widgets placed in it keep their own backgrounds.
    page->setStyleSheet(QStringLiteral("QWidget#%1 { background: transparent; }").arg(pageName));
    scroll->setWidget(page);
    return scroll;
}

}  // namespace quorvel
