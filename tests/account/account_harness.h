#pragma once

// A window with the application's navigator, signed in to the shared local
// back end, with a private preference store, for the account screens.
#include "app/api/api_client.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/animations.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QResizeEvent>

#include <gtest/gtest.h>

namespace quorvel::test {

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Animations::setEnabled(false);
        ASSERT_TRUE(sharedBackend().isRunning()) << sharedBackend().startError().toStdString();
        signInClient();
        StorageManager::resetInstance(makeScratchDir(QStringLiteral("account-store")));
        await(StorageManager::instance().initialize());
        sharedBackend().clearFaults();
        sharedBackend().clearRequests();
        window.resize(1000, 760);
        nav = new Navigator(&window);
        window.central = nav;
        nav->setGeometry(window.rect());
        window.show();
        // A first screen, so that pages pushed by a test can be popped.
        nav->push(new QWidget);
        QObject::connect(nav->snackBars(), &SnackBarHost::shown, nav,
                         [this](const QString &message) { snacks << message; });
    }
    void TearDown() override { sharedBackend().clearFaults(); }

    struct Window : QWidget {
        void resizeEvent(QResizeEvent *) override
        {
            if (central)
                central->setGeometry(rect());
        }
        QWidget *central = nullptr;
    } window;

    // The top overlay's button labelled `label`, or nullptr.
    QAbstractButton *overlayButton(const QString &label)
    {
        const QList<ModalOverlay *> open = ModalOverlay::openOverlays(nav);
        if (open.isEmpty() || !open.last()->content())
            return nullptr;
        for (QAbstractButton *b : open.last()->content()->findChildren<QAbstractButton *>()) {
            if (b->text() == label && b->isVisible())
                return b;
        }
        return nullptr;
    }
    // Whether a bar starting with `text` was shown; bars still queued are
    // brought up one after the other to be seen.
    bool anySnack(const QString &text)
    {
        for (int guard = 0; guard < 50; ++guard) {
            for (const QString &s : snacks) {
                if (s.startsWith(text))
                    return true;
            }
            if (!nav->snackBars()->isShowing())
                return false;
            nav->snackBars()->hideCurrent();
        }
        return false;
    }
    int overlayCount() { return static_cast<int>(ModalOverlay::openOverlays(nav).size()); }

    Navigator *nav = nullptr;
    QStringList snacks;
};

}  // namespace quorvel::test
