#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace quorvel {

class MenuProvider;
class MenuUploadProvider;

// Fills the catalogue from photos of a printed menu: pick up to ten photos,
// say whether the prices include tax and which GST applies, start the import
// and follow its progress (the upload holder runs it).
class MenuUploadWidget : public QWidget {
    Q_OBJECT
public:
    MenuUploadWidget(MenuUploadProvider &uploads, MenuProvider *menu, std::function<void()> onUploadComplete,
                     QWidget *parent = nullptr);

    enum class Face { Empty, Selected, Importing };
    Face face() const;
    const QStringList &selection() const { return m_selection; }
    bool taxIncluded() const { return m_taxIncluded; }
    double gstPercentage() const { return m_gst; }
    QString countLine() const;
    QString currentGstLine() const;
    // The progress as shown: truncated whole percent.
    static QString percentText(double progress);

    void selectImages();
    void removeImage(int index);
    void clearImages();
    QCoro::Task<void> uploadImages();
    void setGstText(const QString &text);

private:
    void rebuild();
    // The lines of the created products and categories, set in place.
    void updateCounts(QWidget *counts);
    void showMessage(const QString &text, bool success);
    QWidget *buildHeader();
    QWidget *buildSelectionArea();
    QWidget *buildSelectedPreview();
    QWidget *buildPricingOptions();
    QWidget *buildActionButtons();
    QWidget *buildProgress();

    MenuUploadProvider &m_uploads;
    QPointer<MenuProvider> m_menu;
    std::function<void()> m_onUploadComplete;
    QStringList m_selection;
    bool m_taxIncluded = true;
    double m_gst = 0;
    QVBoxLayout *m_body = nullptr;
    QLabel *m_gstLine = nullptr;
    Face m_shownFace = Face::Empty;
};

}  // namespace quorvel
