/*
 * Takes a menu-photo import from choosing and preparing the pictures to handing them to
 * MenuService. Checking is a separate step: uploadMenuImages does not run validateImages, so a
 * caller that wants the check calls it first.
 */
#include "app/api/menu_upload_service.h"

#include "app/api/image_picker.h"
#include "app/api/menu_service.h"
#include "app/api/picked_image.h"

#include <QFileInfo>

namespace quorvel {

// Members are initialised in the order they are declared, so the owned pointers must be declared
// before the references bound to them.
MenuUploadService::MenuUploadService()
    : m_ownedMenu(std::make_unique<MenuService>()),
      m_ownedPicker(std::make_unique<FileDialogImagePicker>()),
      m_menu(*m_ownedMenu),
      m_picker(*m_ownedPicker)
{
}

// Both objects stay the caller's and must outlive this service.
MenuUploadService::MenuUploadService(MenuService &menuService, ImagePicker &picker) : m_menu(menuService), m_picker(picker)
{
}

MenuUploadService::~MenuUploadService() = default;

QStringList MenuUploadService::pickMultipleImages()
{
    // Picks beyond the limit are dropped without notice, before any is prepared.
    QStringList picked = m_picker.pickImages().mid(0, kMaxPickedImages);
    // As the picker hands them over: pictures only, at most 1920 by 1080.
    for (QString &path : picked)
        path = PickedImage::prepare(path);
    return picked;
}

bool MenuUploadService::validateImages(const QStringList &paths)
{
    if (paths.isEmpty())
        return false;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile() || info.size() > kMaxImageBytes)
            return false;
    }
    return true;
}

QCoro::Task<Json> MenuUploadService::uploadMenuImages(QStringList paths, bool taxIncluded, double gstPercentage)
{
    co_return co_await m_menu.uploadMenuImages(paths, taxIncluded, gstPercentage);
}

}  // namespace quorvel
