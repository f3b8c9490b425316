#include "app/screens/catalogue/ai_menu_upload_screen.h"

namespace quorvel {

AiMenuUploadScreen::AiMenuUploadScreen(QWidget *parent)
    : PlaceholderScreen(QStringLiteral("Upload Menu Photos"), parent)
{
    setObjectName(QStringLiteral("AiMenuUploadScreen"));
}

}  // namespace quorvel
