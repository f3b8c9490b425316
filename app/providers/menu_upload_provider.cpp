/*
 * Sends photos to the back end batch by batch through MenuUploadService and publishes a progress
 * value, a status text and running totals, with changed() telling listeners to read them.
 * uploadImages drives a run from the first check to the final reset, while m_timer calls tick to
 * estimate progress between two answers from the batch fields. m_isUploading turns further calls
 * away until the run is reset or an error is recorded. After an await the coroutine checks a
 * QPointer before it touches members again, because the object may have been destroyed meanwhile.
 */
#include "app/providers/menu_upload_provider.h"
#include "app/utils/count_text.h"

#include "app/models/json_read.h"
#include "app/models/model_error.h"
#include "app/api/failure_text.h"
#include "app/providers/menu_provider.h"
#include "app/utils/clock.h"
#include "app/utils/log.h"

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <limits>

namespace quorvel {

namespace {

QCoro::Task<void> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// "products_created" / "categories_created": 0 when missing; anything but a
// JSON integer fails the batch.
int countOf(const Json &results, const char *key)
{
    const auto it = results.find(key);
    if (it == results.end() || it->is_null())
        return 0;
    // A float such as 3.0 is refused by the is_number_integer check whatever exactInteger makes of
    // it. The range check keeps the cast from changing the value, so 3000000000 throws instead of
    // wrapping.
    const auto exact = json_read::exactInteger(*it);
    if (!it->is_number_integer() || !exact || *exact < std::numeric_limits<int>::min() || *exact > std::numeric_limits<int>::max())
        throw ModelError(QStringLiteral("\"%1\" of the menu import answer is not an integer").arg(QLatin1String(key)));
    return static_cast<int>(*exact);
}

}  // namespace

MenuUploadProvider::MenuUploadProvider(QObject *parent)
    : MenuUploadProvider(std::make_unique<FileDialogImagePicker>(), parent)
{
}

// m_uploadService is built from m_menuService and *m_picker, so the header must keep both declared
// before it.
MenuUploadProvider::MenuUploadProvider(std::unique_ptr<ImagePicker> picker, QObject *parent)
    : QObject(parent), m_picker(std::move(picker)), m_uploadService(m_menuService, *m_picker)
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &MenuUploadProvider::tick);
}

MenuUploadProvider::~MenuUploadProvider() = default;

void MenuUploadProvider::dispose()
{
    // Ends only the progress ticks; a request already sent is not cancelled.
    stopTimer();
}

void MenuUploadProvider::stopTimer()
{
    m_timer.stop();
}

void MenuUploadProvider::tick()
{
    if (m_totalImages <= 0 || m_batchCount <= 0)
        return;
    // Progress is the photos of earlier batches plus an estimated share of this one, over all
    // photos. With 5 photos, the second batch of 2 and 40 s gone, the estimate is 80 s, the share
    // 0.5 and progress (2 + 1) / 5 = 0.6. The factor 2.0 is the size of a full batch and must
    // match kBatchSize.
    const int64_t elapsed = (Clock::current().now().micros() - m_batchStart.micros()) / 1000000;
    const double estimate = double(kSecondsPerImage) * m_batchCount;
    const double share = std::clamp(double(elapsed) / estimate, 0.0, kBatchShareCap);
    m_progress = std::clamp((2.0 * m_batchIndex + m_batchCount * share) / m_totalImages, 0.0, 1.0);
    m_statusMessage = QStringLiteral("Processing images...");
    emit changed();
    if (double(elapsed) > 2 * estimate)
        stopTimer();  // progress stays where it is until the answer arrives
}

void MenuUploadProvider::recordError(const QString &text)
{
    // The totals and the message stay readable after a failure; the next accepted uploadImages
    // call overwrites them.
    m_isUploading = false;
    m_progress = 0;
    m_statusMessage = text;
    stopTimer();
    emit changed();
}

void MenuUploadProvider::reset()
{
    m_isUploading = false;
    m_progress = 0;
    m_statusMessage.clear();
    m_productsCreated = 0;
    m_categoriesCreated = 0;
    m_totalImages = 0;
    stopTimer();
    emit changed();
}

QCoro::Task<void> MenuUploadProvider::uploadImages(QStringList images, MenuProvider *menuProvider, Callback onError,
                                                   Callback onSuccess, bool taxIncluded, double gstPercentage)
{
    if (m_isUploading || images.isEmpty())
        co_return;
    QPointer<MenuUploadProvider> self(this);
    QPointer<MenuProvider> menu(menuProvider);

    m_isUploading = true;
    m_progress = 0;
    m_statusMessage = QStringLiteral("Getting ready...");
    m_productsCreated = 0;
    m_categoriesCreated = 0;
    m_totalImages = int(images.size());
    emit changed();

    // The whole selection is checked before the first batch goes out, so a rejected photo cannot
    // leave a half-finished import.
    if (!MenuUploadService::validateImages(images)) {
        const QString text = QStringLiteral("Please select valid images (max 10MB each)");
        recordError(text);
        if (onError)
            onError(text);
        co_return;
    }

    int batchesDone = 0;
    std::exception_ptr failure;
    try {
        for (int start = 0, i = 0; start < images.size(); start += kBatchSize, ++i) {
            const QStringList batch = images.mid(start, kBatchSize);
            m_statusMessage = QStringLiteral("Processing images...");
            emit changed();
            // tick measures against these three fields, so they must describe the new batch before
            // the timer starts again.
            m_batchStart = Clock::current().now();
            m_batchIndex = i;
            m_batchCount = int(batch.size());
            auto upload = m_uploadService.uploadMenuImages(batch, taxIncluded, gstPercentage);
            m_timer.stop();
            m_timer.start();
            const Json answer = co_await std::move(upload);
            if (!self)
                co_return;
            stopTimer();
            if (answer.is_object() && answer.contains("results") && answer.at("results").is_object()) {
                const Json &results = answer.at("results");
                // Both counts are read before either total grows: if one is malformed, the throw
                // leaves the totals as the previous batch left them.
                const int products = countOf(results, "products_created");
                const int categories = countOf(results, "categories_created");
                m_productsCreated += products;
                m_categoriesCreated += categories;
                emit changed();
            }
            ++batchesDone;
        }

        m_statusMessage = QStringLiteral("Completing...");
        m_progress = 1;
        emit changed();
        co_await pause(kReloadPauseMs);
        if (!self)
            co_return;
        if (menu)
            co_await menu->loadProducts(true);
        if (!self)
            co_return;
        const QString text = QStringLiteral("Successfully processed ")
                             + CountText::of(m_totalImages, QStringLiteral("image"), QStringLiteral("images"))
                             + QStringLiteral("\nCreated ")
                             + CountText::of(m_productsCreated, QStringLiteral("product"), QStringLiteral("products"))
                             + QStringLiteral("\nCreated ")
                             + CountText::of(m_categoriesCreated, QStringLiteral("category"), QStringLiteral("categories"));
        if (onSuccess)
            onSuccess(text);
        // m_isUploading is still set during this pause, so a new upload is turned away until
        // reset() has cleared the message and totals.
        co_await pause(kResetPauseMs);
        if (!self)
            co_return;
        reset();
        co_return;
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the exception is kept and handled
        // below, where the menu can be reloaded.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const QString text = QStringLiteral("Upload failed: ") + failure_text::textOf(failure);
    log::error(text);
    recordError(text);
    if (onError)
        onError(text);
    // Earlier batches may already have created products on the back end:
    // show them rather than a menu that is now out of date.
    if (batchesDone > 0 && menu)
        co_await menu->loadProducts(true);
}

}  // namespace quorvel
