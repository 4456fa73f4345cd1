#pragma once

// Libraries load from the program folder and the system only, never from
// the current folder or the search path, where anyone may leave a file of a
// library's name. Called first at start-up, before anything loads one.
void RestrictLibrarySearch();
