// The recordset print designer (打印记录集-设计): prints any listed source as a ruled table on
// A4 and lets the clerk shape it (printed fields, widths, centring, fonts, margins, rows per
// page, spacing, corners, boxes, border, rules, wrap, title, the line under it and the footer).
// It draws the current page into the preview's page picture, pages, prints the current page or
// every page from it, and keeps its layout under the product title, section "RecordPrint": the
// window and page settings for all lists, the fields, widths and alignments per list title, and
// which of those widths the clerk typed (the others the program works out again).
#pragma once

#include "lists/RsPrinter.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollBar;
class QFrame;
class QLabel;

namespace qz::lists {

class RecordPages;

// The preview's page picture: shows the page the designer last drew at the picture's size.
class RsPagePicture : public QWidget
{
    Q_OBJECT
public:
    explicit RsPagePicture(QWidget* parent = nullptr);
    void setPage(const QImage& page);
    const QImage& page() const { return m_page; }
    std::function<void()> needsDrawing; // asked when the picture's size no longer matches the page
signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QImage m_page;
};

class fRsDesen : public QWidget
{
    Q_OBJECT
public:
    explicit fRsDesen(QWidget* owner = nullptr);
    ~fRsDesen() override;

    // Set by the list viewer before the preview opens.
    std::shared_ptr<RecordPages> Res;
    QString sTitle;
    // Page shown, from 1; 0 while SetRecord runs.
    qint64 PageNumber = 0;
    // Preview scale divisor; 1 while printing.
    double Bi = 1;
    RsPagePicture* V = nullptr;
    bool bDraw = false;
    std::unique_ptr<RsPrinter> M;
    QString s1, s2, s3;
    QString sColWidStr;
    QString sColAlignStr;
    bool bPrintCur = false;

    // Builds the controls and restores the settings (the preview calls it before SetRecord).
    void Form_Load();
    void SetRecord();
    void Draw();
    void Lst_Click();
    void BuildColFiled();
    void ClassSetup();
    // Prints from the current page to the last (or the current page only with bPrintCur).
    void PrintPages();
    // Writes every setting and stops drawing (when the preview closes).
    void Unload();

    // The default width of a field in twips: factor × size by its type.
    static int DefaultWidth(dao::FieldType type, int size);
    // The default width of a text column in twips: its name's and its widest text's in the
    // content font of `points` on `base`, with the cell's margins. A text wider than a third of
    // an A4 page wraps within its row at that width instead, where each of `texts` wrapped so
    // takes no more than `lineRoom` twips of height (the room a row gives its text; 0: texts do
    // not wrap): a row too low for its lines would cut them.
    static int TextColumnWidth(const QFont& base, double points, const QString& name, const QStringList& texts,
                               double lineRoom = 0);
    // The width in twips a column needs to show each of `texts` whole on one line at the
    // smallest size a figure prints in (RsMinFigurePoints), with the cell's margins.
    static int FigureColumnWidth(const QFont& base, const QStringList& texts);
    // The number of the content font size box.
    double contentFontSize() const;

    // Controls, by their names.
    QPushButton *cmdNext, *cmdPrevious, *cmdPrint, *cmdPrintAll, *cmdMore, *cmdTitle, *cmdS, *cmdS2;
    QFrame* Frame1;
    QListWidget* lst;
    QLineEdit* txtWid;
    QCheckBox *cekCenter, *cekGrid, *cekBoarder, *cekWrap, *cekVerLines, *cekHorLines, *cekTitleP1;
    QComboBox* cboPrinter;
    QScrollBar *vsTitleSize, *vsFontSize, *vsRows, *hscTop, *hscLeft, *vsRowHei, *vsRow1, *vsCol1, *vsRect;
    QLineEdit *txtTitleSize, *txtFontSize, *txtRows, *txtTop, *txtLeft, *txtRowHei, *txtRow1, *txtCol1, *txtRect;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Scale {
        QScrollBar* bar;
        QLineEdit* box;
        const char* key;
    };
    void buildControls();
    void showError(int number, const QString& text, const QString& label);
    void runGuarded(const QString& label, const std::function<void()>& step);
    // Sets M's table layout (widths, spacing, corners, border, left margin) for `target`: a
    // printer's page as it prints, or the page picture at the preview's scale. Drawing a page and
    // measuring whether the table fits the paper both lay it out here.
    void layOut(const RsTarget& target);
    // Per field, the width in twips below which its figures, dates or yes/no values (and its
    // total) would print smaller than RsMinFigurePoints, as far as they have been read: the
    // figures once readFigureFloors has read them (a first layout reads them with every other
    // column), the total once the totals are known; 0 for a field that prints text.
    const QList<double>& figureFloors();
    // Reads the widest figures of every field that prints whole, one pass over the records, once
    // a list: true when it read them now (the widths may have changed), false when known already.
    bool readFigureFloors();
    // The room a row gives its text in twips, where texts wrap; 0 where they do not.
    double wrapRoom() const;
    // A text column's width is the program's unless the clerk typed it: the program's is worked
    // out again from the list's widest texts, the content size, 打印内容自动换行 and 行高, once
    // those texts are read. Until then it is the width stored with the layout.
    bool isTextColumn(int field) const;
    bool programWidth(int field) const { return isTextColumn(field) && !m_clerkWidths.value(field); }
    // Reads the widest texts of the text columns whose widths are the program's where they are
    // not read yet (one pass over the records, once a list) and works those widths out again:
    // true when it read them now (the widths may have changed).
    bool readTextWidths();
    void workOutTextWidths();
    // The width a column needs for its name and its widest texts as read (TextColumnWidth), a
    // text column's wrapped where its texts wrap.
    int neededWidth(int field) const;
    // Whether the page last drawn cut a text short in a column whose width is the program's.
    bool programTextCut() const;
    // A margin the clerk set (in screen pixels) in pixels of `target`.
    double marginPixels(const RsTarget& target, double margin) const;
    // Draws one page: on the page picture (printer false) or a printer page.
    void drawPage(QPainter& p, RsTarget& target, bool printer, double pageWidth, double pageHeight);
    void onScale(QScrollBar* bar);
    // The checked fields whose columns print past the right edge of the paper.
    QList<int> fieldsOffPaper();
    // Before printing: true when every checked column fits the paper, or the clerk agreed to
    // leave out those that do not (named in a question); false prints nothing.
    bool fitOnPaper();
    void applyWidthEdit();
    void applyCenter();
    void setCompact(bool compact);
    double num(const QLineEdit* box) const;
    QString settingsApp() const;

    QList<Scale> m_scales;
    QString m_listTitle; // the title the list came with, whatever the clerk makes of sTitle
    QHash<int, QStringList> m_widest; // per field, its widest texts as read for this list
    QList<double> m_floors;
    QList<int> m_wholeFields;         // the fields whose values print whole on one line
    QList<bool> m_clerkWidths;        // per field: its width is one the clerk typed
    bool m_floorsKnown = false;     // the fields that print whole are known
    bool m_figuresRead = false;     // their widest figures are read
    bool m_floorsTotalled = false;
    bool m_widEditing = false;
    bool m_centerByMouse = false;
    bool m_building = false;
    bool m_unloaded = false;
};

} // namespace qz::lists
