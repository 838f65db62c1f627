// Where the program finds its files and where it writes. Use ProgramFolder for what ships
// with the program (the data file, sounds, help, the form folders) and WritableFolder for
// what the program creates itself.
#pragma once

#include <QString>

namespace qz::os {

// The executable's folder, without a trailing slash; tests point it elsewhere with
// SetProgramFolder (an empty path goes back to the executable's folder).
QString ProgramFolder();
void SetProgramFolder(const QString& folder);

// The program folder when the program may write there; otherwise (an installed program)
// ~/.local/share/qzgsp, honouring XDG_DATA_HOME, created when missing.
QString WritableFolder();

} // namespace qz::os
