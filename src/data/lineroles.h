// The part a column of a document's line grid plays (`LineRole`) and where a kind's grid keeps
// each part (`LineColumns`). A kind's window declares the roles with its columns; what fills or
// prints a line (the pickers, the slips) names a cell by its role, so a column that moves in one
// kind's grid moves for all of them at once.
#pragma once

#include <array>
#include <cstddef>

namespace qz::data {

enum class LineRole {
    None,
    Code,
    Name,
    Spec,
    Origin,
    Unit,
    Quantity,
    Cost,             // the purchase price of the line's unit
    Sale,             // the sale price (the sales window's 单价)
    Sale2,
    Retail,
    CostAmount,
    SaleAmount,       // the sales window's 金额
    Margin,
    Batch,
    BatchKey,         // the key of the batch row the line names, kept behind the batch cell
    Expiry,
    Approval,
    Maker,
    Form,
    Packing,
    BeforeCount,      // stock-taking: the book quantity before the count
    Count,            // stock-taking: the counted quantity
    CountDifference,
    CountAmount,      // stock-taking: the difference valued at the purchase price
    Count_            // the number of roles, not a role
};

// The grid column of each role a kind's grid has.
class LineColumns {
public:
    LineColumns() { m_cols.fill(-1); }
    // The column of role; -1 when the grid has no such column.
    int operator[](LineRole role) const { return m_cols[index(role)]; }
    bool has(LineRole role) const { return (*this)[role] >= 0; }
    void set(LineRole role, int col)
    {
        if (role != LineRole::None)
            m_cols[index(role)] = col;
    }

private:
    static std::size_t index(LineRole role) { return static_cast<std::size_t>(role); }
    std::array<int, static_cast<std::size_t>(LineRole::Count_)> m_cols{};
};

} // namespace qz::data
