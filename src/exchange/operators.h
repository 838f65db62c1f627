// The rules of operators and their rights: who becomes an operator and with which password,
// which rows may be deleted, how a right is stored, and the change of operator at a seat.
// Plain functions over the data file, so the windows only read controls and show results.
#pragma once

#include <QString>
#include <QStringList>

namespace qz::dao {
class Database;
class Recordset;
}

namespace qz::exchange {

// What the columns `Users`.`PWD` (TEXT(20)) and `姓名` (TEXT(50)) hold: a password or name
// box takes no more, so a longer one is never typed only to be refused by the data file.
inline constexpr int PasswordLength = 20;
inline constexpr int OperatorNameLength = 50;

// The operator whose row can never be deleted and who alone manages operators.
inline constexpr const char* AdminName = "admin";

// True for "admin" in any letter case: the deletion refuses every spelling of it.
bool IsAdminName(const QString& name);

enum class AddOperatorResult {
    Added,
    EmptyName,         // empty, or the first character is a blank
    EmptyPassword,
    PasswordMismatch,  // the confirmation differs (letter case counts)
};

// Makes the person whose 姓名 is exactly `name` an operator (是操作员) with `password`. The
// password is stored only when the confirmation matches it. No row of that name is the
// engine's "no current record" (EngineError 3021), and nothing is written.
AddOperatorResult AddOperator(dao::Database& db, const QString& name, const QString& password,
                              const QString& confirmation);

enum class DeleteOperatorResult {
    Deleted,
    AdminRefused, // "admin" in any letter case
    NotFound,     // no row carries exactly this name
};

// Deletes the Users row whose 姓名 equals `name` exactly, letter case included. Never admin's.
DeleteOperatorResult DeleteOperator(dao::Database& db, const QString& name);

// The twelve Yes/No right columns of Users, in the rights window's order (left column top to
// bottom, then the right column).
const QStringList& RightColumns();

// Stores one right into the current row of `users` (a recordset over Users).
void SetRight(dao::Recordset& users, const QString& right, bool granted);

enum class ChangeOperatorResult {
    Changed,
    WindowsOpen,   // data windows are open: the change waits until they are closed
    NotFound,      // the person was deleted since the list was made
    WrongPassword, // a Null password refuses every entry, the empty one included
};

// Whether `name` still has a row in the shared UsersRs; its current row is left where it was.
bool OperatorStillExists(const QString& name);

// Switches the seat to the operator `name` when `password` is that operator's. On success the
// shared UsersRs stands on the new operator's row (so every rights check reads it),
// CurrentOperator and the status panel show the name, and this seat's NetUser row (the
// previous operator's at this computer) carries the new name, so that the sign-off at exit
// finds it. On any refusal the previous operator stays in force, UsersRs included.
ChangeOperatorResult ChangeOperator(const QString& name, const QString& password);

} // namespace qz::exchange
