/*
 * Opens a file dialog without a parent window and blocks until the user has chosen or cancelled.
 */
#include "app/api/image_picker.h"

#include <QFileDialog>

namespace quorvel {

QStringList FileDialogImagePicker::pickImages()
{
    return QFileDialog::getOpenFileNames(nullptr, QString(), QString(),
                                         QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.webp *.gif *.tif *.tiff *.apng)"));
}

}  // namespace quorvel
