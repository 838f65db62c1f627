#include "shell/core/optionglobals.h"

#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/readtext.h"
#include "platform/runtime/overflowerror.h"
#include "platform/runtime/rounding.h"
#include "shell/core/settingkeys.h"

#include <cmath>
#include <limits>
#include <optional>

namespace qz::shell {

namespace {

// A markup as a 32-bit float; nothing when it does not fit (the step is skipped).
std::optional<float> markup(const SettingKey& key)
{
    try {
        const double v = rt::LeadingNumber(ReadSetting(key));
        if (std::fabs(v) > double(std::numeric_limits<float>::max()))
            return std::nullopt;
        return float(v);
    } catch (const rt::OverflowError&) {
        return std::nullopt;
    }
}

// Only the exact value 1 is on; a text that is no number takes the first branch (on).
bool exactlyOneOrUnreadable(const SettingKey& key)
{
    const std::optional<double> n = rt::ReadAsExactNumber(ReadSetting(key));
    return !n || *n == 1;
}

} // namespace

OptionGlobals& Options()
{
    static OptionGlobals globals;
    return globals;
}

void DoGetSet()
{
    DoGetSet(Options());
}

void DoGetSet(OptionGlobals& o)
{
    o.DefaultStoreRoom = ReadSetting(keys::txtYF);

    o.PrintSetupAllowed = rt::ReadAsBoolean(ReadSetting(keys::PrintSetup)).value_or(true);

    o.ExpiryFormat = exactlyOneOrUnreadable(keys::cekPrintXiaoQi) ? QStringLiteral("yyyy-MM-dd")
                                                                   : QStringLiteral("yyyy-MM");

    if (const auto locked = rt::ReadAsBoolean(ReadSetting(keys::cekNoEditYF)))
        o.StoreRoomLocked = *locked;

    try {
        o.MinGridRows = rt::RoundToInt16(rt::LeadingNumber(ReadSetting(keys::GridRows)));
    } catch (const rt::OverflowError&) {
        // Each step stands alone: a row count beyond 16 bits leaves MinGridRows as it was.
    }

    if (const auto m = markup(keys::DefaulShuJia))
        o.DefaultMarkup = *m;
    if (const auto m = markup(keys::DefaulShuJia2))
        o.DefaultMarkup2 = *m;
    if (const auto m = markup(keys::DefaulLingShuJia))
        o.DefaultRetailMarkup = *m;

    if (const auto status = rt::ReadAsBoolean(ReadSetting(keys::cekStatus)))
        o.ShowDocumentStatus = *status;

    o.AllowNonStockInPrices = exactlyOneOrUnreadable(keys::cekHeJia);
    o.ForbidBelowCost = exactlyOneOrUnreadable(keys::cekDiYuJinJia);
}

} // namespace qz::shell
