#pragma once
#include <QLineEdit>

#include "common/columnwidths.h"

// Holds an edit to the width of the varchar column it is saved into.
inline QLineEdit* FitToColumn(QLineEdit* edit, const char* table, const char* column)
{
    if (const int n = ColumnWidth(QLatin1String(table), QLatin1String(column)); n > 0)
        edit->setMaxLength(n);
    return edit;
}
