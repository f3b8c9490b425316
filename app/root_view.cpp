#include "app/root_view.h"

#include "engine/engine_api.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace quorvel {

int startApplication(EngineApi &api)
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("rootView"));
    auto *layout = new QVBoxLayout(root);
    auto *title = new QLabel(api.productName(), root);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    api.mountRoot(root);
    return 0;
}

}  // namespace quorvel
