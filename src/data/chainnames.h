// The names of a chain's shops in `Chain_Store` (the head office's and its branches'), checked
// before the branch window stores one or writes a branch's data file. A name keeps the rules of
// every name the record windows take (no control or invisible character, within its column), and
// is no look-alike of another shop's: names compare as the clerk reads them.
#pragma once

#include <QString>

namespace qz::dao { class Database; }

namespace qz::data {

// A shop's name as names compare: full-width forms as their ASCII characters, ASCII letters
// without regard to case (as the column compares them), blanks at either end and characters
// nobody sees (control and invisible ones, in a name stored before the rules) left out.
QString ChainNameKey(const QString& name);

// Why branch may not be written as a branch of the head office headOffice, in the system's words
// ending "请重新输入！": empty, breaking the rules of a name, a look-alike of headOffice or of a
// shop `Chain_Store` of db already lists. Empty when it may. Engine errors throw.
QString BranchNameRefusal(dao::Database& db, const QString& branch, const QString& headOffice);

// Why name may not become the head office's name in place of current (its name now, empty when
// the file names no shop yet): breaking the rules of a name, or a look-alike of a branch
// `Chain_Store` of db lists. Empty when it may. Engine errors throw.
QString HeadOfficeNameRefusal(dao::Database& db, const QString& name, const QString& current);

} // namespace qz::data
