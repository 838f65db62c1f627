#pragma once

// The total of a column of numbers as a printout shows them: each value added as the figure it
// displays (a single-precision value as its shortest text, a double to its 15 significant
// digits), with a compensated sum, so that a million shown figures add up to what they show.
// The recordset printer's totals row and the engine's qz_shownsum (dao) both add through it, so
// a total read in SQL and one added row by row are the same figure.
//
// Example: three single-precision 0.1 total 0.3, not 0.30000000447034836.

namespace qz::rt {

class ShownSum
{
public:
    void add(double value, bool single);
    double total() const { return double(m_sum + m_carry); }

private:
    long double m_sum = 0;
    long double m_carry = 0; // Neumaier's compensation
};

} // namespace qz::rt
