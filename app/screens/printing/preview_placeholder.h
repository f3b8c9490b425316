#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace quorvel {

class ModalOverlay;

// A plain dialog with a title and a Close button, standing in for a preview
// that is not built yet.
ModalOverlay *openPreviewPlaceholder(QWidget *anchor, const QString &title, std::function<void()> onClosed);

}  // namespace quorvel
