// SQLite's own file layer made to go through the door of shared folders (os::OpenInPlace). SQLite opens a
// database, its journal and the folder it syncs by name, and before that turns every link in the name into
// the path it leads to; in a team folder another member may swap a folder of that name for his link at any
// moment. With the door, every file SQLite opens, looks at or removes is reached by a walk that follows a
// link only when it is this user's or root's, and no file it makes takes a set-id, sticky or execute bit.
// Internal to platform/sql.
#pragma once

namespace sql {

// Puts the door under SQLite's unix file layer, once per process (the first call does it, whichever thread
// makes it); every later call returns at once. Called before any database file is touched. False when the
// file layer of the SQLite in use does not let it, in which case no database file may be touched.
bool UseFileDoor();

}  // namespace sql
