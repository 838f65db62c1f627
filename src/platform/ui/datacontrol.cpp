/*
 * Steps a recordset's cursor from four buttons or, once takeKeys() has been called, from the
 * keyboard. Both ways end in move(), which brings the cursor back onto a row if it ran off either
 * end and then emits reposition(). Setting a recordset emits the same signal without moving
 * anything.
 */
#include "platform/ui/datacontrol.h"

#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

namespace qz::ui {

namespace {

QToolButton* navigationButton(QWidget* parent, Qt::ArrowType arrow, const QString& text, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setText(text);
    // The arrow buttons come with an empty text and show only their arrow; the first and last
    // buttons have no arrow type and show their text.
    button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    button->setAutoRaise(false);
    // Without a focus policy the buttons leave the keyboard where it was when they are clicked.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

DataControl::DataControl(QWidget* parent)
    : QWidget(parent)
    , m_caption(new QLabel(this))
    , m_first(navigationButton(this, Qt::NoArrow, QStringLiteral("|◀"), QStringLiteral("first")))
    , m_previous(navigationButton(this, Qt::LeftArrow, QString(), QStringLiteral("previous")))
    , m_next(navigationButton(this, Qt::RightArrow, QString(), QStringLiteral("next")))
    , m_last(navigationButton(this, Qt::NoArrow, QStringLiteral("▶|"), QStringLiteral("last")))
{
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_caption->setMinimumWidth(60);
    m_caption->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // A label does not fill its background by default; without this the background roles set by
    // showFocus() would not be painted.
    m_caption->setAutoFillBackground(true);
    m_caption->setBackgroundRole(QPalette::Base);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_first);
    layout->addWidget(m_previous);
    layout->addWidget(m_caption, 1);
    layout->addWidget(m_next);
    layout->addWidget(m_last);

    connect(m_first, &QToolButton::clicked, this, [this] { move(Move::First); });
    connect(m_previous, &QToolButton::clicked, this, [this] { move(Move::Previous); });
    connect(m_next, &QToolButton::clicked, this, [this] { move(Move::Next); });
    connect(m_last, &QToolButton::clicked, this, [this] { move(Move::Last); });
}

void DataControl::setRecordset(dao::Recordset* recordset)
{
    // Null is accepted and leaves move() with nothing to do. The signal goes out either way, so a
    // listener must be ready for recordset() to be null.
    m_recordset = recordset;
    emit reposition();
}

QString DataControl::caption() const
{
    return m_caption->text();
}

void DataControl::setCaption(const QString& caption)
{
    m_caption->setText(caption);
}

void DataControl::takeKeys()
{
    setFocusPolicy(Qt::StrongFocus);
}

void DataControl::keyPressEvent(QKeyEvent* event)
{
    // Keypad arrows carry KeypadModifier, so it is masked out. Any other modifier, as in
    // Ctrl+Home, passes the key to the base class instead of moving.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Home: move(Move::First); break;
    case Qt::Key_End: move(Move::Last); break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp: move(Move::Previous); break;
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown: move(Move::Next); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void DataControl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    showFocus(true);
}

void DataControl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    showFocus(false);
}

// The status line is drawn as selected while the navigator has the keyboard, so the clerk sees
// where the arrows go.
void DataControl::showFocus(bool focused)
{
    m_caption->setBackgroundRole(focused ? QPalette::Highlight : QPalette::Base);
    m_caption->setForegroundRole(focused ? QPalette::HighlightedText : QPalette::WindowText);
}

void DataControl::move(Move how)
{
    if (!m_recordset)
        return;
    // Like the classic control: previous on the first row stays there, next on the last too,
    // so the window always keeps a document on screen.
    try {
        if (m_recordset->bof() && m_recordset->eof())
            return; // an empty list
        switch (how) {
        case Move::First:
            m_recordset->moveFirst();
            break;
        case Move::Previous:
            // On the first of three rows movePrevious() goes before the first, bof() turns true
            // and moveFirst() returns to row one. Next does the same at the other end.
            m_recordset->movePrevious();
            if (m_recordset->bof())
                m_recordset->moveFirst();
            break;
        case Move::Next:
            m_recordset->moveNext();
            if (m_recordset->eof())
                m_recordset->moveLast();
            break;
        case Move::Last:
            m_recordset->moveLast();
            break;
        }
    } catch (const dao::EngineError&) {
        return; // a closed list: nothing to move to
    }
    // Emitted outside the try, so an EngineError thrown by a listener is not mistaken for a closed
    // list. It also goes out when the cursor ended on the row it started from.
    emit reposition();
}

} // namespace qz::ui
