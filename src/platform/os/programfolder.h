// Where the program finds its files and where it writes. Use ProgramFolder for what ships
// with the program (sounds, help) and WritableFolder for what the pharmacy's work creates:
// the data file, its backup, the GSP form folders, the proposed export folder.
#pragma once

#include <QString>

namespace qz::os {

// The executable's folder, without a trailing slash; tests point it elsewhere with
// SetProgramFolder (an empty path goes back to the executable's folder).
QString ProgramFolder();
void SetProgramFolder(const QString& folder);

// The program folder when the program may write there and it is not a build folder;
// otherwise (an installed program, or one run from its build, which a clean rebuild
// deletes) ~/.local/share/qzgsp, honouring XDG_DATA_HOME, created when missing.
QString WritableFolder();

// True when folder (or the folder above it, as for build/bin) is a CMake build folder.
bool IsBuildFolder(const QString& folder);

} // namespace qz::os
