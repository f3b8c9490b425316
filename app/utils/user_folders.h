#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel {

// Where saved documents (table QR sheets, sales reports) go: the user's
// Downloads folder, else Documents, else the temporary folder; each is
// created with its parents when missing.
class UserFolders {
public:
    UserFolders() = delete;

    static QString savedDocumentsFolder();
    // Writes `bytes` as `fileName` in savedDocumentsFolder() (whole or not at
    // all) and answers its path; throws std::runtime_error when it cannot.
    static QString saveDocument(const QByteArray &bytes, const QString &fileName);

    // `text` made safe as part of a file name: path separators, characters
    // that file systems reserve ("\\/:*?\"<>|") and control characters become
    // "_", and a name made only of dots becomes underscores, so the result can
    // never leave its folder.
    static QString safeFileNamePart(const QString &text);
};

}  // namespace quorvel
