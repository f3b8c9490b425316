#pragma once

#include <QStringList>

namespace quorvel {

// Lets the user choose image files. The application's picker opens the
// system's file dialog; tests give a fixed list.
class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    // The chosen files, in the dialog's order; empty when none was chosen.
    virtual QStringList pickImages() = 0;
};

// Opens a file dialog for several images (jpg, jpeg, png, bmp, webp, gif,
// tif, tiff, apng).
class FileDialogImagePicker final : public ImagePicker {
public:
    QStringList pickImages() override;
};

}  // namespace quorvel
