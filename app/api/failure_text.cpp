#include "app/api/failure_text.h"

#include "app/models/model_error.h"
#include "app/utils/app_exception.h"
#include "app/utils/json.h"

namespace quorvel::failure_text {

Failure describe(std::exception_ptr failure)
{
    if (!failure)
        return {QString(), QString(), false};
    try {
        std::rethrow_exception(failure);
    } catch (const ModelError &e) {
        // An answer or record of the wrong shape: an error in the data.
        return {e.toString(), e.message(), false};
    } catch (const AppException &e) {
        // The application's own exceptions, the client's included.
        return {e.toString(), e.message(), true};
    } catch (const nlohmann::json::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        return {text, text, false};
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        return {text, text, false};
    } catch (...) {
        const QString text = QStringLiteral("Unknown failure");
        return {text, text, false};
    }
}

}  // namespace quorvel::failure_text
