/*
 * Opens an AppDialog with a title and a single Close button, and runs the optional `onClosed` from
 * its result callback, whatever the result value.
 */
#include "app/screens/printing/preview_placeholder.h"

#include "app/widgets/app_dialog.h"

namespace quorvel {

ModalOverlay *openPreviewPlaceholder(QWidget *anchor, const QString &title, std::function<void()> onClosed)
{
    AppDialog::Spec spec;
    spec.title = title;
    spec.buttons.push_back({QStringLiteral("Close"), QVariant(true), std::nullopt, false});
    return AppDialog::show(anchor, spec, [onClosed = std::move(onClosed)](const QVariant &) {
        if (onClosed)
            onClosed();
    });
}

}  // namespace quorvel
