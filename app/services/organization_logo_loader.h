#pragma once

#include <QImage>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

class QNetworkAccessManager;

namespace quorvel {

// Downloads and decodes the organization's logo for a printed bill. Only http
// and https addresses are fetched, the transfer gives up after 10 s, and
// bodies or images beyond sane bounds are refused; every failure is logged
// ("Error loading logo: ...") and gives no logo, never an error.
class OrganizationLogoLoader {
public:
    static constexpr int kTimeoutMs = 10000;
    static constexpr qint64 kMaxBodyBytes = 16 * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 40'000'000;

    static QCoro::Task<std::optional<QImage>> load(QNetworkAccessManager &network, QString address);
    // The decoding step alone (also refuses images over kMaxPixels).
    static std::optional<QImage> decode(const QByteArray &body);
};

}  // namespace quorvel
