#pragma once

#include <QWidget>

namespace quorvel {

// A plain screen with a title, standing for a screen that is not built yet.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString &title, QWidget *parent = nullptr);
    QString title() const { return m_title; }

private:
    QString m_title;
};

}  // namespace quorvel
