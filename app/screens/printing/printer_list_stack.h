#pragma once

#include <QStackedWidget>

class QLabel;
class QVBoxLayout;

namespace quorvel {

struct TextStyle;

// The three faces of a list of found printers, shared by the printer
// settings page and the printer choice sheet: a turning ring over a line of
// text while printers are searched for, the printers' rows in a scrolling
// column, and a crossed-out printer over "No printers found" followed by
// whatever the owner adds below it.
class PrinterListStack : public QStackedWidget {
    Q_OBJECT
public:
    enum class Face { Busy = 0, List = 1, Empty = 2 };

    // `emptyIconSize`: the crossed-out printer's size; `rowSpacing`: the
    // space between rows.
    PrinterListStack(int emptyIconSize, int rowSpacing, QWidget *parent = nullptr);

    void showFace(Face face) { setCurrentIndex(static_cast<int>(face)); }
    Face face() const { return static_cast<Face>(currentIndex()); }

    // The line under the ring.
    QLabel *busyText() const { return m_busyText; }
    // Deletes every row of the list.
    void clearRows();
    // Adds a row below the others; the list takes it over.
    void appendRow(QWidget *row);
    // Below "No printers found": the owner's message, hint or button.
    QVBoxLayout *emptyExtras() const { return m_emptyExtras; }
    // Adds a centred line of text below "No printers found" and returns it.
    QLabel *addEmptyText(const QString &objectName, const QString &text, const TextStyle &style);

private:
    QLabel *m_busyText = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QVBoxLayout *m_emptyExtras = nullptr;
};

}  // namespace quorvel
