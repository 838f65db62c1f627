// qz_cur(x) and qz_cursum(x): money in SQL the way a window adds it.
//
// A window totals a document by turning each line amount into Currency (ten-thousandths,
// rounded from its 15 significant digits, halves to even) and adding the counts. A
// report that SUMs the doubles instead drifts from that total in the fourth place (4 ×
// 0.50124 is 2.0049600000000001 as a double sum, 2.0050 as Currency counts). These two
// functions let one statement add the way the window does:
//   qz_cur(x)    the count of one value: Currency(x).tenThousandths(); Null gives Null.
//   qz_cursum(x) the exact 64-bit sum of qz_cur over the rows; Nulls add nothing, no rows
//                give 0. A count or sum beyond the Currency range fails the statement.
// Both return whole ten-thousandths: Currency::fromTenThousandths turns them back.
// qz_shownsum(x, single) is the same for a column of plain numbers: the total a printout's
// totals row shows (rt::ShownSum), as a double; a value that is no number (text, a blob) fails
// the statement, so the caller can add that column row by row instead.
// They are registered on every connection and never named in the schema, so other
// tools can still read the file.

#include "connection_p.h"

#include "platform/runtime/currency.h"
#include "platform/runtime/overflowerror.h"
#include "platform/runtime/shownsum.h"

#include <cmath>

namespace qz::dao::detail {

namespace {

const char OverflowText[] = "溢出";
const char MismatchText[] = "类型不匹配";

// The count of ten-thousandths of a double, exactly as Currency(double) gives it.
// Most amounts are far from a rounding tie: then the nearest whole count of the scaled
// double is the answer, and the digit-by-digit conversion is only needed near a tie
// (below 1e9 the 15 significant digits hold at least five decimals, which move the
// scaled value by less than 0.05, so anything closer than 0.4 to a whole count rounds
// to it whatever the tie rule).
bool countOf(double value, qint64 &count)
{
    if (std::isfinite(value) && std::fabs(value) < 1e9) {
        const double scaled = value * 10000.0;
        const double whole = std::nearbyint(scaled);
        if (std::fabs(scaled - whole) < 0.4) {
            count = qint64(whole);
            return true;
        }
    }
    try {
        count = rt::Currency(value).tenThousandths();
        return true;
    } catch (const rt::OverflowError &) {
        return false;
    }
}

enum class Read { Null, Ok, Overflow, Mismatch };

Read readCount(sqlite3_value *v, qint64 &count)
{
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_NULL:
        return Read::Null;
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        // Whole amounts beyond 2^53 are beyond the Currency range anyway.
        return countOf(double(i), count) ? Read::Ok : Read::Overflow;
    }
    case SQLITE_FLOAT:
        return countOf(sqlite3_value_double(v), count) ? Read::Ok : Read::Overflow;
    default:
        return Read::Mismatch; // text that is no number, or a blob: CCur refuses it too
    }
}

void reportRead(sqlite3_context *ctx, Read r)
{
    if (r == Read::Overflow)
        sqlite3_result_error(ctx, OverflowText, -1);
    else
        sqlite3_result_error(ctx, MismatchText, -1);
}

void curFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    qint64 count = 0;
    const Read r = readCount(argv[0], count);
    if (r == Read::Null)
        sqlite3_result_null(ctx);
    else if (r == Read::Ok)
        sqlite3_result_int64(ctx, count);
    else
        reportRead(ctx, r);
}

struct SumState
{
    qint64 sum;
    int failure; // a Read value other than Ok once a row failed
};

void cursumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *state = static_cast<SumState *>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (!state) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (state->failure)
        return;
    qint64 count = 0;
    const Read r = readCount(argv[0], count);
    if (r == Read::Null)
        return;
    if (r != Read::Ok) {
        state->failure = int(r);
        return;
    }
    qint64 sum = 0;
    if (__builtin_add_overflow(state->sum, count, &sum))
        state->failure = int(Read::Overflow);
    else
        state->sum = sum;
}

void cursumFinal(sqlite3_context *ctx)
{
    // Zero-filled on first use; null when no row came, which sums to 0.
    auto *state = static_cast<SumState *>(sqlite3_aggregate_context(ctx, 0));
    if (state && state->failure)
        reportRead(ctx, Read(state->failure));
    else
        sqlite3_result_int64(ctx, state ? state->sum : 0);
}

struct ShownState
{
    rt::ShownSum sum;
    bool failed;
};

void shownsumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *state = static_cast<ShownState *>(sqlite3_aggregate_context(ctx, sizeof(ShownState)));
    if (!state) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL || state->failed)
        return;
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
        state->failed = true;
    else
        state->sum.add(sqlite3_value_double(argv[0]), sqlite3_value_int(argv[1]) != 0);
}

void shownsumFinal(sqlite3_context *ctx)
{
    auto *state = static_cast<ShownState *>(sqlite3_aggregate_context(ctx, 0));
    if (state && state->failed)
        sqlite3_result_error(ctx, MismatchText, -1);
    else
        sqlite3_result_double(ctx, state ? state->sum.total() : 0.0);
}

} // namespace

void registerCurrencyFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function_v2(db, "qz_cur", 1, flags, nullptr, curFunction, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "qz_cursum", 1, flags, nullptr, nullptr, cursumStep, cursumFinal,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "qz_shownsum", 2, flags, nullptr, nullptr, shownsumStep, shownsumFinal,
                                        nullptr);
    if (rc != SQLITE_OK)
        throwEngine(db, rc, nullptr);
}

} // namespace qz::dao::detail
