// The recordset print preview (记录打印): one page of a listed source as it will print, on a
// page picture the size of the paper, at three zoom steps (a click on the page cycles full
// size, about 45 %, about 71 %), with scroll bars when the page is larger than the window. It
// draws nothing itself: the print designer, shown as a small window over it, draws the page
// it holds and does the paging and printing; closing the preview closes the designer. The
// designer has the keyboard when the preview opens; from the preview, Tab goes back to it and
// the designer's access keys (下一页 N, 上一页 V, 打印 P, 打印所有 A) press its buttons.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QScrollBar;

namespace qz::lists {

class RecordPages;
class RsPagePicture;
class fRsDesen;

class fRsPrv : public QWidget
{
    Q_OBJECT
public:
    // 打印全部 of the list viewer: "没有打印内容!" when there is nothing to print; otherwise
    // the preview over all records of `rFill`, maximised, owned by `mainWindow`, with the
    // designer laid out for `title`. Returns the preview, or null when none opened.
    static fRsPrv* PrintAll(std::shared_ptr<RecordPages> rFill, const QString& title, QWidget* viewer,
                            QWidget* mainWindow);

    explicit fRsPrv(QWidget* owner = nullptr);
    ~fRsPrv() override;

    // The opening steps: false (and the preview closed) when the designer's source is empty.
    bool Form_Load();
    void DoSetZoom(int ZoomSize);
    void Scroll();
    void DoResize();

    fRsDesen* designer() const { return m_designer; }
    int zoomStep() const { return m_zoom; }
    // Gives the designer the keyboard, showing it again where its close box hid it.
    void GoToDesigner();

    RsPagePicture* V;
    QScrollBar* vScr;
    QScrollBar* hScr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    QPointer<fRsDesen> m_designer;
    int m_zoom = 0;
};

} // namespace qz::lists
