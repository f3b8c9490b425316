#pragma once

#include "app/utils/json.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace quorvel {

class ImagePicker;
class MenuService;

// Picking, checking and sending the photos of a printed menu.
class MenuUploadService {
public:
    static constexpr int kMaxPickedImages = 10;
    static constexpr qint64 kMaxImageBytes = 10 * 1024 * 1024;  // 10 MiB, inclusive

    // With its own MenuService and the system's file dialog.
    MenuUploadService();
    // With the given ones (not owned).
    MenuUploadService(MenuService &menuService, ImagePicker &picker);
    ~MenuUploadService();

    // The first ten chosen images, each made ready to send (PickedImage:
    // scaled to at most 1920 by 1080); empty when none was chosen. Throws,
    // naming the file, when one is not a picture.
    QStringList pickMultipleImages();
    // False for an empty list, a missing file or one above 10 MiB.
    static bool validateImages(const QStringList &paths);
    QCoro::Task<Json> uploadMenuImages(QStringList paths, bool taxIncluded, double gstPercentage);

private:
    std::unique_ptr<MenuService> m_ownedMenu;
    std::unique_ptr<ImagePicker> m_ownedPicker;
    MenuService &m_menu;
    ImagePicker &m_picker;
};

}  // namespace quorvel
