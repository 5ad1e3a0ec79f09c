#pragma once
#include <QSet>

#include "common/widgets/vgrid.h"

// Rows for a grid whose read-only columns are drawn in the info colour, as the
// period-end windows show what the user cannot type into.
class InfoColumnsModel : public GridModel {
    Q_OBJECT
public:
    InfoColumnsModel(int columns, QSet<int> infoColumns, QObject* parent);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QSet<int> m_info;
};
