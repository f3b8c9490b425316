#pragma once

#include "http_exchange.h"

#include <optional>

namespace quorvel::backend {

// Splits a multipart/form-data body (RFC 7578) into its parts. Returns
// nothing when the content type has no boundary or the body is malformed.
class MultipartParser
{
public:
    static std::optional<std::vector<MultipartPart>> parse(const QByteArray &contentType, const QByteArray &body);
};

}  // namespace quorvel::backend
