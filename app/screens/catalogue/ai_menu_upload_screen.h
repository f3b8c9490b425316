#pragma once

#include <QWidget>

#include <functional>

namespace quorvel {

class MenuProvider;
class MenuUploadProvider;
class MenuUploadWidget;

// Upload Menu Photos: the menu-photo import as a full page (pushed without
// arguments by the menu screen and the dashboard; back returns). After a
// successful import the catalogue reloads and the page closes a second later.
class AiMenuUploadScreen : public QWidget {
    Q_OBJECT
public:
    explicit AiMenuUploadScreen(QWidget *parent = nullptr);
    // With the holders given (tests).
    AiMenuUploadScreen(MenuUploadProvider &uploads, MenuProvider *menu, QWidget *parent = nullptr);

    MenuUploadWidget *panel() const { return m_panel; }

private:
    void build(MenuUploadProvider &uploads, MenuProvider *menu);
    void onUploadComplete();

    MenuProvider *m_menu = nullptr;
    MenuUploadWidget *m_panel = nullptr;
};

}  // namespace quorvel
