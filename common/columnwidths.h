#pragma once
#include <QString>

// The width n of a varchar(n) column of the system or account-set schema, as
// the schema files create it; 0 for a column that is not a varchar (or does
// not exist). An edit that stores into a column holds no more than this, so a
// long text is stopped while typing instead of failing at the server.
int ColumnWidth(const QString& table, const QString& column);
