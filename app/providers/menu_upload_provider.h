#pragma once

#include "app/api/image_picker.h"
#include "app/api/menu_service.h"
#include "app/api/menu_upload_service.h"
#include "app/models/request_limits.h"
#include "app/utils/timestamp.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace quorvel {

class MenuProvider;

// Runs a menu import from photos of a printed menu: the photos go to the
// back end two at a time, an estimated progress runs while each pair is
// processed, and the menu is reloaded at the end.
class MenuUploadProvider : public QObject {
    Q_OBJECT
public:
    static constexpr int kBatchSize = kMenuPhotosPerRequest;
    static constexpr int kSecondsPerImage = 40;
    static constexpr int kTickMs = 100;
    static constexpr double kBatchShareCap = 0.99;
    static constexpr int kReloadPauseMs = 500;
    static constexpr int kResetPauseMs = 2000;

    using Callback = std::function<void(const QString &)>;

    explicit MenuUploadProvider(QObject *parent = nullptr);
    // For tests: a picker that does not open a dialog.
    MenuUploadProvider(std::unique_ptr<ImagePicker> picker, QObject *parent = nullptr);
    ~MenuUploadProvider() override;

    bool isUploading() const { return m_isUploading; }
    double progress() const { return m_progress; }
    const QString &statusMessage() const { return m_statusMessage; }
    int productsCreated() const { return m_productsCreated; }
    int categoriesCreated() const { return m_categoriesCreated; }
    int totalImages() const { return m_totalImages; }
    bool isTicking() const { return m_timer.isActive(); }

    MenuUploadService &service() { return m_uploadService; }

    // Never raises; returns when the upload has ended. A call while an upload
    // runs, or with no photos, returns at once without calling back.
    QCoro::Task<void> uploadImages(QStringList images, MenuProvider *menuProvider, Callback onError,
                                   Callback onSuccess, bool taxIncluded, double gstPercentage);
    void dispose();

    // One progress step (the timer calls it every 100 ms).
    void tick();

signals:
    void changed();

private:
    void recordError(const QString &text);
    void reset();
    void stopTimer();

    std::unique_ptr<ImagePicker> m_picker;
    MenuService m_menuService;
    MenuUploadService m_uploadService;
    QTimer m_timer;

    bool m_isUploading = false;
    double m_progress = 0;
    QString m_statusMessage;
    int m_productsCreated = 0;
    int m_categoriesCreated = 0;
    int m_totalImages = 0;

    // The batch being processed.
    Timestamp m_batchStart;
    int m_batchIndex = 0;
    int m_batchCount = 0;
};

}  // namespace quorvel
