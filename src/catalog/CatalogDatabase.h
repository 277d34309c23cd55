#pragma once

class Database;

// The catalogue file photocat.mdb in the per-user data directory (module CatalogServ).

// Creates the catalogue when no file is there; errors get the program-wide report.
void DoCatalogDBCheck();
// Creates the catalogue in one step: the table and its index are made in a file under a temporary
// name, which then takes the catalogue's name, so that no crash leaves a file without the table.
// When another instance was quicker, its file is kept. The new file stays open as the current
// catalogue handle. Errors get the program-wide report.
void DoDbCreate();

// The module's current catalogue handle (closed until a create or a run opened one).
Database& catalogHandle();
