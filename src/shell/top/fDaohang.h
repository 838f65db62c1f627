// The navigation view `fDaohang` ("导航视图"): a child window of the main window offering the
// most used menu commands as a picture board. Six group labels on the left, one page per group
// on the right; hovering a group brings its page to the front, hovering a link marks it and
// describes it in the status panel, clicking a link runs the main window's own command (with
// its rights checks). The main window shows it at start and through 导航视图 &H.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

class QFrame;
class QLabel;

namespace qz::shell {

class fMain;

// One link of the board: where it stands (twips, on its page), what it runs and what the
// status panel says while it is marked.
struct NavigationLink {
    const char* caption;    // UTF-8
    int page;
    int left, top, width;   // twips; every link is 300 high
    void (fMain::*command)(); // nullptr: the restore window (link 19)
    const char* statusText; // UTF-8; "" keeps the status panel as it is
};

class fDaohang : public QWidget {
    Q_OBJECT
public:
    static constexpr int GroupCount = 6;  // lblClick(0..5); 5 (财务管理) is disabled, no page
    static constexpr int PageCount = 5;   // pic(0..4)
    static constexpr int LinkCount = 33;  // lblFont(0..32)
    static constexpr int IconCount = 7;   // ImgZiLiao(0..6)

    explicit fDaohang(fMain& main, QWidget* parent = nullptr);
    ~fDaohang() override;

    static const std::array<NavigationLink, LinkCount>& Links();
    // The status text of link k while it is marked; "" for links 21 to 32.
    static QString LinkStatusText(int k);

    std::array<QLabel*, GroupCount> lblClick{};
    std::array<QFrame*, PageCount> pic{};
    QFrame* Picture1 = nullptr;
    std::array<QLabel*, IconCount> ImgZiLiao{};
    std::array<QLabel*, PageCount> Img{}; // Img[0] stays null: page 0 has the small pictures
    std::array<QLabel*, LinkCount> lblFont{};

    int currentGroup() const { return m_group; }
    int markedLink() const { return m_marked; }
    // The page in front.
    int frontPage() const;

    // The board's handlers, also reached through the mouse.
    void lblClick_MouseMove(int g);
    void lblClick_Click(int g);
    void lblFont_MouseMove(int k);
    void lblFont_Click(int k);
    void pic_MouseMove();

protected:
    // The short click of every change of the hovered group or link.
    virtual void PlayClickSound();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setStatus(const QString& text);
    void styleLabel(QLabel* label, const QColor& text, const QColor& background, bool underline);

    QPointer<fMain> m_main;
    int m_group = 0;
    int m_marked = -1;
};

} // namespace qz::shell
