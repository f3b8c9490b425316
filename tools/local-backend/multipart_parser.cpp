/*
 * Walks a multipart/form-data body from delimiter to delimiter, collecting the name, file name,
 * type and bytes of each part. The boundary comes from the content type through headerParam, which
 * also reads the parameters of a part's Content-Disposition. If the body ends without a closing
 * delimiter, the result is nullopt and the parts collected so far are dropped.
 */
#include "multipart_parser.h"

namespace quorvel::backend {

namespace {

// Value of a parameter (`name="x"` or `name=x`) inside a header value.
QByteArray headerParam(const QByteArray &value, const QByteArray &param)
{
    const QList<QByteArray> pieces = value.split(';');
    for (QByteArray piece : pieces) {
        piece = piece.trimmed();
        const int eq = piece.indexOf('=');
        if (eq <= 0) continue;
        // Only the header's side is lower-cased, so param must be passed in lower case.
        if (piece.left(eq).trimmed().toLower() != param) continue;
        QByteArray v = piece.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

}  // namespace

std::optional<std::vector<MultipartPart>> MultipartParser::parse(const QByteArray &contentType, const QByteArray &body)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data")) return std::nullopt;
    // Taken from the original value, not the lower-cased copy, because a boundary is
    // case-sensitive.
    const QByteArray boundary = headerParam(contentType, "boundary");
    if (boundary.isEmpty()) return std::nullopt;
    const QByteArray delimiter = "--" + boundary;

    std::vector<MultipartPart> parts;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0) return std::nullopt;
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--") return parts;  // closing delimiter
        if (body.mid(pos, 2) != "\r\n") return std::nullopt;
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0) return std::nullopt;
        MultipartPart part;
        for (const QByteArray &line : body.mid(pos, headersEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            const int colon = l.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = l.left(colon).trimmed().toLower();
            const QByteArray value = l.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = QString::fromUtf8(headerParam(value, "name"));
                part.fileName = QString::fromUtf8(headerParam(value, "filename"));
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headersEnd + 4;
        // The line break before a delimiter is not part of the data. With boundary X and data hi,
        // "\r\n--X" is found at dataStart + 2; for an empty part it is found at dataStart itself.
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0) return std::nullopt;
        part.data = body.mid(dataStart, next - dataStart);
        parts.push_back(std::move(part));
        // Leaves pos at the delimiter's first dash, where the top of the loop expects it.
        pos = next + 2;
    }
}

}  // namespace quorvel::backend
