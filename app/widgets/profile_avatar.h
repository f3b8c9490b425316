#pragma once

#include <QWidget>

namespace quorvel {

class NetworkImage;

// A round user picture: the picture from the network when there is an
// address, else (and when it cannot be loaded) the initials on the primary
// colour.
class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    ProfileAvatar(const QString &imageUrl, const QString &firstName, const QString &lastName, int size,
                  bool showBorder, QWidget *parent = nullptr);

    static QString initials(const QString &firstName, const QString &lastName);
    QString initials() const { return initials(m_first, m_last); }
    // True while the initials are what shows (no picture, or it failed).
    bool showsInitials() const;
    NetworkImage *image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_first;
    QString m_last;
    int m_size;
    bool m_border;
    NetworkImage *m_image = nullptr;
};

}  // namespace quorvel
