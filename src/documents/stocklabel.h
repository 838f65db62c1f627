// The 现库存 box of the item pickers: it shows the stock text ("130.285714285714盒(库房:01)") as it
// is, whole, on one line where its box holds it and otherwise on two, broken before "(库房:", so
// that the figure and its unit stand together on the first line. text() is the stock text
// unchanged, which the Enter walk reads its leading number from. Its box is laid out two lines
// high (ItemPicker::finishSetup).
#pragma once

#include <QLabel>
#include <QStringList>

class QFontMetrics;

namespace qz::documents {

class StockLabel : public QLabel {
public:
    explicit StockLabel(QWidget* parent = nullptr);

    // The lines text is shown on within width pixels of metrics' font: the whole text where it
    // fits, else broken before "(库房:"; a part that still does not fit is broken further where
    // the width ends, so that nothing is left out.
    static QStringList Lines(const QString& text, const QFontMetrics& metrics, int width);
    // The height of box that holds lines lines of its text, its frame and margins with them.
    static int HeightFor(const QLabel* box, int lines);

    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The font the text is drawn in: the label's own, or smaller where even the broken lines do
    // not fit its box (a figure of more digits than any stock has).
    QFont drawnFont() const;
    QRect textRoom() const;
};

} // namespace qz::documents
