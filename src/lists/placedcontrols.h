// The controls of the designed dialogs (query designer, column chooser): each made with its
// name (the system's control name, by which tests find it), its tip and its place in the design.
#pragma once

#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

namespace qz::lists {

template <class W>
W* PlacedControl(QWidget* parent, const char* name, const QString& caption, const QString& tip, const QRect& place)
{
    auto* w = new W(caption, parent);
    w->setObjectName(QLatin1String(name));
    w->setToolTip(tip);
    w->setGeometry(place);
    return w;
}

// A button that Enter presses only while it has the focus: the dialogs' default is their own.
inline QPushButton* PlacedButton(QWidget* parent, const char* name, const QString& caption, const QString& tip,
                                 const QRect& place)
{
    auto* b = PlacedControl<QPushButton>(parent, name, caption, tip, place);
    b->setAutoDefault(false);
    return b;
}

} // namespace qz::lists
