/*
 * Runs the dialog that renames export columns and sets the type and length of each. Selecting a
 * row loads that column's type, length and name into the controls, and edits travel back by row
 * number, so list rows, ExportTypes and ExportSizes must keep the same order. Type and length go
 * straight into the caller's ExportState, while names live in the list items until CmdOK_Click
 * copies them. An event filter together with nameMissing keeps the operator in the name box while
 * the selected column has no name.
 */
#include "exchange/FiledLst.h"

#include "widgets/inputhelpers.h"
#include "exchange/DataToOut.h"
#include "exchange/windowsize_p.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/overflowerror.h"
#include "platform/ui/twips.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include <climits>
#include <cmath>

namespace qz::exchange {

namespace {

struct OptionInfo {
    const char* label; // UTF-8
    int type;
    const char* tip; // UTF-8
};

// A row's position is the option number used for Opt, TypeOfOption and OptionOfType, so TextOption
// must go on pointing at the text row. For example, type 8 is found at option 7. Each tip starts
// with two spaces, which the constructor relies on when it cuts them off.
const OptionInfo Options[FiledLst::OptionCount] = {
    {"文本型", 10, "  文本型字段用于保存不用于计算的字符串，如人的姓名等。(注意：如果不设定字段的类型，将用文本型字段。)"},
    {"整数型", 3, "  整数型字段用于保存比较小的整数,如人的年龄。范围在 -32768 至 32768 之间。"},
    {"长整型", 4, "  长整型字段用于保存比整数型大的数,范围在 -2,147,483,648 至 2,147,483,647 之间。"},
    {"单精度型", 6,
     "  单精度型字段用于保存小数,范围: 负数时从 -3.402823E38 到 -1.401298E-45；正数时从 1.401298E-45 到 3.402823E38"},
    {"双精度型", 7,
     "  双精度型比单精度型范围更大: 负数时从 -1.79769313486232E308 到 -4.94065645841247E-324；正数时从4.94065645841247E-324 到 1.79769313486232E308"},
    {"货贝型", 5, "  货贝型字段一适用要求范围较大的货贝数字，从 -922,337,203,685,477.5808 到 922,337,203,685,477.5807"},
    {"是否型", 1, "  是否型字段保存是或否的数据，如一个人的年龄，可用'否'表示男，用'是'表示女"},
    {"日期时间型", 8,
     "  日期时间型字段用于保存日期时间值,如：2000/01/01 应用此类型保存。(注意：系统中的休息日期不是具体日期,不能用此类型，应选择文本型。)"},
};

constexpr int TextOption = 0;
constexpr int ShortTextLength = 8; // a text field this short or shorter becomes 50 long
constexpr int TextLength = 50;

// The length box's number, rounded half to even; out-of-range numbers are held at the ends of
// an int and refused by the export as lengths outside 1..255.
int LengthOf(const QString& text)
{
    double value = 0;
    try {
        value = rt::LeadingNumber(text);
    } catch (const rt::OverflowError&) {
        // The number itself is lost on overflow, so only a leading minus in the text tells which
        // end of the range to use.
        value = text.trimmed().startsWith(QLatin1Char('-')) ? double(INT_MIN) : double(INT_MAX);
    }
    value = std::nearbyint(value); // the default rounding mode: halves to even
    // Both bounds are tested before the cast, because converting a double that does not fit into
    // an int is undefined in C++.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

} // namespace

int FiledLst::TypeOfOption(int option)
{
    return option >= 0 && option < OptionCount ? Options[option].type : 10;
}

int FiledLst::OptionOfType(int type)
{
    for (int i = 0; i < OptionCount; ++i) {
        if (Options[i].type == type)
            return i;
    }
    // Lst_Click takes -1 as "no matching button" and leaves the marked option as it is.
    return -1;
}

QString FiledLst::TipOfOption(int option)
{
    return option >= 0 && option < OptionCount ? QString::fromUtf8(Options[option].tip) : QString();
}

// The state is kept by reference, so it must outlive the dialog.
FiledLst::FiledLst(ExportState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , m_state(state)
{
    setObjectName(QStringLiteral("FiledLst"));
    setWindowTitle(QStringLiteral("编辑字段名称"));
    detail::SetFixedDialogSize(this, 6090, 3810);
    // Light grey, the editor's own colour; the lists and boxes keep theirs.
    setStyleSheet(QStringLiteral("QDialog#FiledLst { background-color: #C0C0C0; }"));

    Lst = new QListWidget(this);
    Lst->setSelectionMode(QAbstractItemView::SingleSelection);
    txtField = new QLineEdit(this);
    Label1 = new QLabel(QStringLiteral("长度:"), this);
    TxtLong = new QLineEdit(QStringLiteral("50"), this);
    widgets::NumericKeyFilter::install(TxtLong);

    Frame1 = new QGroupBox(QStringLiteral("字段类型"), this);
    for (int i = 0; i < OptionCount; ++i) {
        Opt[i] = new QRadioButton(QString::fromUtf8(Options[i].label), Frame1);
        // The filter lets eventFilter swallow a press on an option while a name is missing.
        Opt[i]->installEventFilter(this);
        connect(Opt[i], &QRadioButton::clicked, this, [this, i] { Opt_Click(i); });
    }
    // setChecked does not emit clicked, so Opt_Click does not run and opening the dialog changes
    // no type. The checked button agrees with m_marked, which starts at 0.
    Opt[TextOption]->setChecked(true);

    LblTip = detail::NoteLabel(QLatin1Char(' ') + TipOfOption(TextOption).mid(2), this, true);
    LblTip->setFrameStyle(QFrame::Box | QFrame::Plain);

    CmdOK = new QPushButton(QStringLiteral("确定 &O"), this);
    CmdOK->setDefault(true);
    CmdCanCel = new QPushButton(QStringLiteral("取消 &C"), this);
    CmdCanCel->setAutoDefault(false);

    detail::Place(Lst, 120, 120, 2295, 2250);
    detail::Place(txtField, 120, 2460, 2295, 330);
    detail::Place(Label1, 120, 2910, 555, 300);
    detail::Place(TxtLong, 675, 2880, 1740, 330);
    detail::Place(Frame1, 2535, 60, 1695, 2310);
    // Tops are 255 twips apart inside Frame1: option 7 starts at 270 + 7 * 255 = 2055 and ends at
    // 2310, exactly the frame's height. Another option would need a taller frame.
    for (int i = 0; i < OptionCount; ++i)
        Opt[i]->setGeometry(ui::TwipsRect(this, 150, 270 + i * 255, 1440, 255));
    detail::Place(LblTip, 2535, 2460, 3315, 900);
    detail::Place(CmdOK, 4395, 180, 1455, 405);
    detail::Place(CmdCanCel, 4395, 690, 1455, 405);

    // Each opening starts from the state's names, nothing of an earlier opening.
    Lst->addItems(m_state.ExportNames);

    txtField->installEventFilter(this);
    // A list widget receives its mouse presses on the viewport, so the filter has to sit there.
    // CmdCanCel gets no filter, so its press is not swallowed and the dialog can be cancelled with
    // an empty name.
    Lst->viewport()->installEventFilter(this);
    CmdOK->installEventFilter(this);
    connect(Lst, &QListWidget::currentRowChanged, this, [this] { Lst_Click(); });
    // textEdited reports only the operator's typing, not setText. Loading a row into the boxes
    // therefore does not write back into the list or the state.
    connect(txtField, &QLineEdit::textEdited, this, [this](const QString& t) { txtField_Change(t); });
    connect(TxtLong, &QLineEdit::textEdited, this, [this](const QString& t) { TxtLong_Change(t); });
    connect(CmdOK, &QPushButton::clicked, this, [this] { CmdOK_Click(); });
    connect(CmdCanCel, &QPushButton::clicked, this, [this] { reject(); });
}

bool FiledLst::nameMissing() const
{
    return Lst->currentRow() >= 0 && txtField->text().isEmpty();
}

bool FiledLst::eventFilter(QObject* watched, QEvent* event)
{
    // An emptied name keeps the focus: the column must be named before anything else is done.
    if (watched == txtField && event->type() == QEvent::FocusOut && nameMissing()) {
        // The focus is still moving during FocusOut, so it is fetched back from the event loop
        // afterwards. The name is tested again because it may have been filled in the meantime.
        QTimer::singleShot(0, txtField, [this] {
            if (nameMissing())
                txtField->setFocus();
        });
        return false;
    }
    if (watched != txtField && event->type() == QEvent::MouseButtonPress && nameMissing()) {
        txtField->setFocus();
        // Returning true swallows the press, so no other row, option or OK takes effect until the
        // column has a name.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FiledLst::markOption(int option)
{
    const QSignalBlocker block(Opt[option]);
    Opt[option]->setChecked(true);
}

void FiledLst::Lst_Click()
{
    const int k = Lst->currentRow();
    if (k < 0 || k >= m_state.ExportTypes.size())
        return;
    const int option = OptionOfType(m_state.ExportTypes.at(k));
    // Opt_Click is run only when the option really changes; it moves the mark and the tip along
    // with the selection.
    if (option >= 0 && option != m_marked) {
        markOption(option);
        Opt_Click(option);
    }
    // Read after Opt_Click, which may just have changed the stored length.
    TxtLong->setText(QString::number(m_state.ExportSizes.at(k)));
    txtField->setText(Lst->item(k)->text());
}

void FiledLst::Opt_Click(int option)
{
    if (option < 0 || option >= OptionCount)
        return;
    markOption(option);
    m_marked = option;
    if (Lst->currentRow() < 0 && Lst->count() > 0) {
        // The first column takes the option chosen; its own type does not overrule the click.
        const QSignalBlocker block(Lst);
        Lst->setCurrentRow(0);
        txtField->setText(Lst->item(0)->text());
    }
    LblTip->setText(TipOfOption(option));
    const int k = Lst->currentRow();
    // With an empty list only the mark and the tip change; there is no column to store a type for.
    if (k < 0 || k >= m_state.ExportTypes.size())
        return;
    m_state.ExportTypes[k] = TypeOfOption(option);
    // Only a change to text touches the length: 8 becomes 50, while 9 or 100 stays.
    if (option == TextOption && m_state.ExportSizes.at(k) <= ShortTextLength)
        m_state.ExportSizes[k] = TextLength;
    TxtLong->setText(QString::number(m_state.ExportSizes.at(k)));
}

void FiledLst::txtField_Change(const QString& text)
{
    const int k = Lst->currentRow();
    // Only the list item changes here, which is why cancelling drops the new names.
    if (k >= 0)
        Lst->item(k)->setText(text);
}

void FiledLst::TxtLong_Change(const QString& text)
{
    const int k = Lst->currentRow();
    if (k < 0 || k >= m_state.ExportSizes.size())
        return;
    // Stored at every keystroke: typing 120 stores 1, then 12, then 120. The range is not checked
    // here.
    m_state.ExportSizes[k] = LengthOf(text);
}

void FiledLst::CmdOK_Click()
{
    // Enter can trigger this default button without a mouse press, which the event filter would
    // not see, so the name is tested again.
    if (nameMissing()) {
        txtField->setFocus();
        return;
    }
    QStringList names;
    for (int i = 0; i < Lst->count(); ++i)
        names << Lst->item(i)->text();
    // One name per list row in unchanged order, so the names still match the types and lengths by
    // index.
    m_state.ExportNames = names;
    accept();
}

} // namespace qz::exchange
