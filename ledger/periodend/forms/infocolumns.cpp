#include "ledger/periodend/forms/infocolumns.h"

#include <QGuiApplication>
#include <QPalette>

InfoColumnsModel::InfoColumnsModel(int columns, QSet<int> infoColumns, QObject* parent)
    : GridModel(columns, parent), m_info(std::move(infoColumns))
{
}

QVariant InfoColumnsModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::BackgroundRole && index.isValid() && m_info.contains(index.column()))
        return QGuiApplication::palette().color(QPalette::ToolTipBase);
    return GridModel::data(index, role);
}
