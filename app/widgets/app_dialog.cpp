/*
 * Builds a dialog as a column of title row, wrapped text, custom content and buttons, and opens it
 * in a ModalOverlay. show() makes the card first, with buttons that reach the overlay through a
 * shared holder, and fills that holder once the overlay is open. A click then runs from the button
 * through the holder to close(), which carries the button's result. Cards from buildCard() and
 * emptyCard() start without a parent, so a caller that uses them directly has to give them an
 * owner.
 */
#include "app/widgets/app_dialog.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/button_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {
// The dialog's card asks for the width its message needs on one line (the
// overlay still keeps it within the window): a wrapped label alone would ask
// for a quarter of that and leave a last word on a line of its own.
class DialogCard final : public QFrame {
public:
    // Full card width in pixels, margins included; 0 leaves the frame's own hint unchanged.
    int preferredWidth = 0;
    QSize sizeHint() const override
    {
        QSize s = QFrame::sizeHint();
        s.setWidth(qMax(s.width(), preferredWidth));
        return s;
    }
};
}  // namespace

namespace {
void styleCard(QFrame *card)
{
    // The name has to match the selector below. It limits the background to the card; a bare
    // QFrame rule would also reach the labels inside, since QLabel is a QFrame.
    card->setObjectName(QStringLiteral("dialogCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    setThemedStyleSheet(card, [=] { return QStringLiteral("QFrame#dialogCard { background: %1; border-radius: 16px; }")
                            .arg(cssColor(AppColors::getSurfaceColor())); });
}
}  // namespace

QFrame *AppDialog::emptyCard()
{
    auto *card = new QFrame;
    styleCard(card);
    return card;
}

QWidget *AppDialog::buildCard(const Spec &spec, std::function<void(const QVariant &)> onButton)
{
    auto *card = new DialogCard;
    styleCard(card);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(24, 24, 24, 16);
    col->setSpacing(16);
    if (!spec.title.isEmpty()) {
        auto *title = new QLabel(spec.title, card);
        title->setObjectName(QStringLiteral("dialogTitle"));
        title->setFont(AppFonts::heading5().font());
        setThemedStyleSheet(title, [=] { return QStringLiteral("color: %1;").arg(cssColor(AppColors::getTextPrimaryColor())); });
        if (spec.titleIcon) {
            auto *titleRow = new QHBoxLayout;
            titleRow->setSpacing(8);
            titleRow->addWidget(AppIcons::label(spec.titleIcon->glyph, 24, spec.titleIcon->color, card));
            titleRow->addWidget(title, 1);
            col->addLayout(titleRow);
        } else {
            col->addWidget(title);
        }
    }
    if (!spec.text.isEmpty()) {
        auto *text = new QLabel(spec.text, card);
        text->setObjectName(QStringLiteral("dialogText"));
        text->setWordWrap(true);
        text->setFont(AppFonts::bodyMedium().font());
        setThemedStyleSheet(text, [=] { return QStringLiteral("color: %1;").arg(cssColor(AppColors::getTextSecondaryColor())); });
        col->addWidget(text);
        const QMargins m = col->contentsMargins();
        // Margins are read back from the layout so the sum follows them: a text 300 wide asks for
        // 300 + 24 + 24 + 8 = 356, the last 8 being slack against an early wrap.
        card->preferredWidth = text->fontMetrics().horizontalAdvance(spec.text) + m.left() + m.right() + 8;
    }
    if (spec.content)
        col->addWidget(spec.content);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (const Button &b : spec.buttons) {
        auto *button = new QPushButton(literalButtonText(b.label), card);
        button->setObjectName(QStringLiteral("dialogButton"));
        if (!b.filled)
            button->setProperty("kind", QStringLiteral("text"));
        // A colour given in the spec is written into the style sheet once, so unlike the title and
        // text it doesn't follow a theme change.
        if (b.color) {
            button->setStyleSheet(b.filled ? QStringLiteral("QPushButton { background: %1; color: white; }").arg(cssColor(*b.color))
                                           : QStringLiteral("QPushButton { color: %1; }").arg(cssColor(*b.color)));
        }
        // Copied because the spec is only a reference here and may be gone by the time the button
        // is clicked.
        const QVariant result = b.result;
        QObject::connect(button, &QPushButton::clicked, card, [onButton, result] {
            if (onButton)
                onButton(result);
        });
        row->addWidget(button);
    }
    col->addLayout(row);
    return card;
}

ModalOverlay *AppDialog::show(QWidget *anchor, const Spec &spec, std::function<void(const QVariant &)> onClosed)
{
    ModalOverlay::Options options;
    options.barrierDismissible = spec.barrierDismissible;
    options.escapeDismissible = spec.escapeDismissible;
    // The buttons need the overlay, but the overlay can only be opened with a finished card. The
    // shared pointer lets the handlers see the overlay assigned later, and its QPointer turns null
    // if the overlay is deleted first.
    auto holder = std::make_shared<QPointer<ModalOverlay>>();
    QWidget *card = buildCard(spec, [holder](const QVariant &result) {
        // A button without a result passes a string variant instead, so close() never gets an
        // invalid QVariant from a click.
        if (*holder)
            (*holder)->close(result.isValid() ? result : QVariant(QString()));
    });
    ModalOverlay *overlay = ModalOverlay::open(anchor, card, options, std::move(onClosed));
    *holder = overlay;
    // No overlay took the card, so it is deleted here, together with any spec.content already
    // placed in it. The caller gets null and mustn't use that content again.
    if (!overlay)
        delete card;
    return overlay;
}

}  // namespace quorvel
