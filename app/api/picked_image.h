#pragma once

#include <QString>

namespace quorvel {

// A picture picked for upload, made ready to send as the image picker hands
// it over: read whole to be sure it is a picture, and, when it is larger
// than 1920 by 1080 pixels, scaled down to fit (its shape kept) and written
// at quality 85 (JPEG; PNG when it has transparency) into a private
// temporary folder that lives as long as the application.
class PickedImage {
public:
    PickedImage() = delete;

    static constexpr int kMaxWidth = 1920;
    static constexpr int kMaxHeight = 1080;
    static constexpr int kQuality = 85;

    // The file to send: `path` itself when it is a picture within the
    // bounds, else its scaled copy. Throws AppException naming the file
    // when it cannot be read as a picture, or when the copy cannot be
    // written.
    static QString prepare(const QString &path);
};

}  // namespace quorvel
