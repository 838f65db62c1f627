#include "platform/ui/shownprice.h"

#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>

#include <exception>

namespace qz::ui {

namespace {

constexpr const char* ExactProperty = "qzPrice";
constexpr const char* ShownProperty = "qzPriceShown";
constexpr const char* WatchedProperty = "qzPriceWatched";

QString TextOf(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    return {};
}

void Show(QWidget* w, const QString& shown, const QString& exact)
{
    auto* e = qobject_cast<QLineEdit*>(w);
    auto* l = qobject_cast<QLabel*>(w);
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (!e && !l && !b)
        return;
    // Behind the text before it is set: what follows a change of the text reads the price.
    w->setProperty(ExactProperty, exact);
    w->setProperty(ShownProperty, shown);
    if (e) {
        if (!e->property(WatchedProperty).toBool()) {
            e->setProperty(WatchedProperty, true);
            // Typing is the clerk's price, even where it ends on the digits shown.
            QObject::connect(e, &QLineEdit::textEdited, e, [e] {
                e->setProperty(ExactProperty, QVariant());
                e->setProperty(ShownProperty, QVariant());
            });
        }
        e->setText(shown);
        // A box too narrow for its text scrolls to the caret: it stays before the first digit.
        e->setCursorPosition(0);
    } else if (l) {
        l->setWordWrap(false);
        l->setText(shown);
    } else {
        b->setText(shown);
    }
}

} // namespace

QString ShownPriceText(const QString& price, int minDecimals)
{
    try {
        return rt::Format(price, rt::PricePattern(minDecimals));
    } catch (const std::exception&) {
        return price; // beyond any number: the text as it stands
    }
}

void ShowPrice(QWidget* control, const QString& price, int minDecimals)
{
    if (control)
        Show(control, ShownPriceText(price, minDecimals), price);
}

void CopyPrice(QWidget* to, const QWidget* from)
{
    if (to && from)
        Show(to, TextOf(from), PriceTextOf(from));
}

QString PriceTextOf(const QWidget* control)
{
    if (!control)
        return {};
    const QString text = TextOf(control);
    const QVariant shown = control->property(ShownProperty);
    if (shown.isValid() && shown.toString() == text)
        return control->property(ExactProperty).toString();
    return text;
}

} // namespace qz::ui
