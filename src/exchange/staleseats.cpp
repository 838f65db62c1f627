/*
 * Puts the stale seats to the user as a yes/no question and passes the list on only after Yes.
 */
#include "exchange/staleseats.h"

#include "data/seats.h"
#include "platform/ui/messagebox.h"

namespace qz::exchange {

QStringList ConfirmStaleSeats(const QStringList& stale, QWidget* owner)
{
    if (stale.isEmpty())
        return {};
    // No is the default button, so Enter alone returns an empty list.
    const ui::Answer answer = ui::MsgBox(data::StaleSeatsQuestion(stale), ui::YesNo | ui::Question | ui::DefaultButton2,
                                         QString(), owner);
    return answer == ui::Answer::Yes ? stale : QStringList();
}

} // namespace qz::exchange
