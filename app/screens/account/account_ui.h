#pragma once

#include "app/theme/theme_follow.h"
#include "app/utils/json.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace quorvel {

// Small pieces shared by the account screens: the page bar, cards, chips,
// record reading and the snack bars of the page.
namespace account_ui {

struct PageBar {
    QFrame *bar = nullptr;
    QLabel *title = nullptr;
    QPushButton *back = nullptr;     // none without a back handler
    QHBoxLayout *actions = nullptr;  // trailing actions go here
};
// A page's top bar: a back arrow (when `onBack` is given), the bold title
// and room for actions.
PageBar pageBar(QWidget *parent, const QString &title, std::function<void()> onBack = {});

// The Cancel (outlined, "cancelButton") and save ("saveButton") buttons of an
// edit form, side by side at equal width in a bar named `objectName`.
struct ActionBar {
    QFrame *bar = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *save = nullptr;
};
ActionBar actionBar(QWidget *parent, const QString &objectName, const QString &saveText);
// A page with the busy ring in its centre.
QWidget *loadingPage(QWidget *parent);
// A frameless scroll area whose content takes its width; `content`, when
// given, is set as its widget.
QScrollArea *scrollArea(QWidget *parent, QWidget *content = nullptr);

// A rounded card in the surface colour.
QFrame *card(QWidget *parent);
// A flat button showing one icon glyph.
QPushButton *iconButton(QWidget *parent, char16_t glyph, const ThemeColor &color, const QString &tooltip, int size = 22);
// A tinted, outlined chip with the word in capitals.
QLabel *chip(QWidget *parent, const QString &word, const QColor &color);
// A shimmering placeholder bar of a fixed size, in the theme's shades.
QWidget *shimmerBar(QWidget *parent, int width, int height, int radius);
// A text in a colour (a theme colour follows theme changes).
QLabel *textLabel(QWidget *parent, const QString &text, int pixelSize, const ThemeColor &color, bool bold = false);

// The chip of a user's role, compared exactly ("admin" is staff).
struct RoleLook {
    QString word;
    QColor color;
};
RoleLook roleLook(const Json *role);

// A value's text form; nothing when it is absent or null.
std::optional<QString> valueText(const Json &record, const char *key);
// First and last name joined and trimmed; "Unknown User" when empty.
QString fullName(const std::optional<Json> &record);

// Snack bars in the standard green / red of the page below `anchor`.
void showSuccess(QWidget *anchor, const QString &text, int durationMs = 4000);
// The same message in the application's own green (0xFF27AE60).
void showAppSuccess(QWidget *anchor, const QString &text, int durationMs = 4000);
void showError(QWidget *anchor, const QString &text, int durationMs = 4000);

}  // namespace account_ui
}  // namespace quorvel
